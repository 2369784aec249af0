#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace ui {

// What a settings page says about the account's session, for every role:
// that the session ended and why, with "تسجيل الدخول من جديد" beside it,
// and that the desktop's keyring keeps no session. Each line shows only
// while it is true and goes when it is not (the keyring answering again).
class SessionNotes : public QWidget
{
    Q_OBJECT

public:
    explicit SessionNotes(QWidget *parent = nullptr);
    // The texts on show, empty when hidden.
    QString lostText() const;
    QString storeNote() const;
    QPushButton *signInAgainButton() const { return m_again; }

private:
    void follow();
    QLabel *m_lost;
    QPushButton *m_again;
    QLabel *m_storeNote;
};

} // namespace ui
