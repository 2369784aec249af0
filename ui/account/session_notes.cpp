/*
 * Shows up to two warnings, the lost session with its sign-in button and the failing session
 * store, as a plain block in the settings or a tinted band on a page. The constructor builds all
 * the widgets whatever the place, and follow() then decides from Cloud's state which are visible,
 * at once and on each changed signal. Nothing is cached here, so Cloud stays the single source of
 * both warnings.
 */
#include "ui/account/session_notes.h"

#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "ui/account/login_page.h"
#include "ui/frame/session_notice.h"
#include "ui/frame/widgets.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

SessionNotes::SessionNotes(QWidget *parent)
    : SessionNotes(Place::settings, parent)
{
}

void SessionNotes::placeOnPages()
{
    // Only a maker is registered, so each page gets a band of its own, owned by the parent it
    // passes in.
    session_notice::setMaker([](QWidget *parent) -> QWidget * { return new SessionNotes(Place::band, parent); });
}

SessionNotes::SessionNotes(Place place, QWidget *parent)
    : QWidget(parent)
    , m_place(place)
{
    setObjectName(place == Place::band ? QStringLiteral("SessionBand") : QStringLiteral("SessionNotes"));
    auto *col = new QVBoxLayout(this);
    if (place == Place::band) {
        // A tinted band across the page's top (paintEvent), its text at the
        // page's margins.
        col->setContentsMargins(18, 12, 18, 12);
    } else {
        col->setContentsMargins(0, 0, 0, 0);
    }
    col->setSpacing(8);
    m_lost = new QLabel(this);
    m_lost->setObjectName(QStringLiteral("sessionLost"));
    m_lost->setWordWrap(true);
    m_lost->setFont(sized(14, QFont::DemiBold));
    tone(m_lost, "danger");
    col->addWidget(m_lost);
    m_again = new QPushButton(QStringLiteral("تسجيل الدخول من جديد"), this);
    m_again->setObjectName(QStringLiteral("signInAgain"));
    m_again->setCursor(Qt::PointingHandCursor);
    m_again->setMinimumHeight(42);
    // The returned task is dropped; this widget changes only through Cloud's changed signal, not
    // through the sign-in's result.
    connect(m_again, &QPushButton::clicked, this, [this] { login_page::signInAgain(this); });
    col->addWidget(m_again, 0, Qt::AlignLeading);
    m_storeNote = new QLabel(QStringLiteral("خزنة كلمات المرور في النظام غير متاحة، فلا تُحفظ جلسة الدخول على هذا "
                                            "الجهاز: بعد إعادة تشغيل البرنامج يلزم الدخول من جديد بالرمز."),
                             this);
    m_storeNote->setObjectName(QStringLiteral("storeNote"));
    m_storeNote->setWordWrap(true);
    m_storeNote->setFont(sized(13, QFont::DemiBold));
    tone(m_storeNote, "warn");
    col->addWidget(m_storeNote);
    connect(&Cloud::instance(), &Cloud::changed, this, &SessionNotes::follow);
    follow();
}

void SessionNotes::follow()
{
    const Cloud &cloud = Cloud::instance();
    const QString why = cloud.sessionLostWhy();
    m_lost->setText(why);
    m_lost->setVisible(!why.isEmpty());
    m_again->setVisible(!why.isEmpty());
    // The band says what stops the work; the keyring's note is the settings'.
    const bool store = m_place == Place::settings && cloud.sessionStoreFailed();
    m_storeNote->setVisible(store);
    // Hiding the whole widget when neither line applies frees its space in the parent layout and
    // keeps an empty band from being painted.
    setVisible(!why.isEmpty() || store);
}

void SessionNotes::paintEvent(QPaintEvent *)
{
    if (m_place != Place::band)
        return;
    const QColor danger = PaletteOf::pal().danger;
    QPainter p(this);
    p.fillRect(rect(), theme::alpha(danger, 0.10));
    // A stronger line one pixel high closes the band at its lower edge; at a height of 60 it is
    // drawn at y = 59.
    p.fillRect(QRect(0, height() - 1, width(), 1), theme::alpha(danger, 0.35));
}

// isHidden() looks at the label's own flag, which follow() sets, so the answer is right even
// before the page is on screen. isVisible() would be false until then.
QString SessionNotes::lostText() const { return m_lost->isHidden() ? QString() : m_lost->text(); }

QString SessionNotes::storeNote() const { return m_storeNote->isHidden() ? QString() : m_storeNote->text(); }

} // namespace ui
