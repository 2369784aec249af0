#pragma once

#include "data/cloud/cloud.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QAction;
class QScrollArea;

namespace ui {

// The sign-in screen, shown while no account is stored. It never navigates:
// a successful sign-in stores the account and the root picks the home.
class LoginPage : public QWidget
{
    Q_OBJECT

public:
    explicit LoginPage(QWidget *parent = nullptr);

    // The actions of the button, the Enter key and the bootstrap button.
    QCoro::Task<> signIn();
    QCoro::Task<> makeAdmin();

    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    std::optional<bool> adminExists() const { return m_adminExists; }
    bool codeHidden() const { return m_codeHidden; }
    // "" unless the secure store cannot be reached: then nothing is
    // remembered on this device, and this says so under the check box.
    QString storeNote() const;
    void setCodeHidden(bool hidden);
    // Width of the card in a wide window.
    static constexpr int cardWidth = 420;

Q_SIGNALS:
    // The answers the screen waits for at opening have arrived (tests).
    void adminAnswered();
    void savedLoginRead();
    void credentialsClosed();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> askAdmin();
    QCoro::Task<> readSaved();
    void setBusy(bool busy);
    void setError(const QString &error);
    void refresh();
    void restyle();

    QLineEdit *m_user = nullptr;
    QLineEdit *m_code = nullptr;
    QAction *m_eye = nullptr;
    QCheckBox *m_remember = nullptr;
    QLabel *m_errorLabel = nullptr;
    QLabel *m_storeNote = nullptr;
    QPushButton *m_signIn = nullptr;
    QWidget *m_bootstrap = nullptr;
    QPushButton *m_makeAdmin = nullptr;
    QWidget *m_spinner = nullptr;
    QAction *m_userIcon = nullptr;
    QAction *m_codeIcon = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_card = nullptr;
    bool m_focused = false;

    bool m_busy = false;
    bool m_codeHidden = true;
    QString m_error;
    std::optional<bool> m_adminExists;
};

namespace login_page {
// The way back in for a device whose session is gone: the stored account's
// code in a form, then Cloud::signInAgain (the books stay, what waits goes
// up). The code is filled when the remembered sign-in is this account's.
// True once signed in.
QCoro::Task<bool> signInAgain(QWidget *context);
} // namespace login_page

} // namespace ui
