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
    void setCodeHidden(bool hidden);

Q_SIGNALS:
    // The answers the screen waits for at opening have arrived (tests).
    void adminAnswered();
    void savedLoginRead();
    void credentialsClosed();

private:
    QCoro::Task<> askAdmin();
    QCoro::Task<> readSaved();
    QCoro::Task<> showCredentials(Credentials c);
    void setBusy(bool busy);
    void setError(const QString &error);
    void refresh();

    QLineEdit *m_user = nullptr;
    QLineEdit *m_code = nullptr;
    QAction *m_eye = nullptr;
    QCheckBox *m_remember = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_signIn = nullptr;
    QWidget *m_bootstrap = nullptr;
    QPushButton *m_makeAdmin = nullptr;
    QPointer<QWidget> m_credentials;

    bool m_busy = false;
    bool m_codeHidden = true;
    QString m_error;
    std::optional<bool> m_adminExists;
};

} // namespace ui
