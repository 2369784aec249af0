#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace ui {

// What a settings page says about the account's session, for every role:
// that the session ended and why, with "تسجيل الدخول من جديد" beside it,
// and that the desktop's keyring keeps no session. Each line shows only
// while it is true and goes when it is not (the keyring answering again).
// On the pages of a syncing role's work (its home, the reader's collection)
// the same notes stand at the top as a band: the session's end and the way
// back in only, where the eye is (the settings lie below the fold).
class SessionNotes : public QWidget
{
    Q_OBJECT

public:
    enum class Place { settings, band };
    explicit SessionNotes(QWidget *parent = nullptr);
    SessionNotes(Place place, QWidget *parent);
    // Hands the band down to the pages that place it (ui::session_notice);
    // the syncing roles' shells call it.
    static void placeOnPages();
    // The texts on show, empty when hidden.
    QString lostText() const;
    QString storeNote() const;
    QPushButton *signInAgainButton() const { return m_again; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();
    Place m_place = Place::settings;
    QLabel *m_lost;
    QPushButton *m_again;
    QLabel *m_storeNote;
};

} // namespace ui
