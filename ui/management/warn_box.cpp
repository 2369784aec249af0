/*
 * Works out how far a late branch's warning has got and shows it as a box with an icon and a text,
 * which acts on a tap only while it offers to send. viewOf() derives a View from the notices, the
 * pending days and the calendar; setView() stores it, and the text, colour and icon are read from
 * it when painting. A tap calls the given callback but doesn't change the view, so the box's user
 * must pass the next state to setView().
 */
#include "ui/management/warn_box.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/records/standings.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/motion.h"
#include "ui/frame/widgets.h"
#include "ui/management/late_legend.h"
#include "ui/management/shared.h"
#include "ui/management/branch_page.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_chip.h"
#include "ui/management/gov_select.h"
#include "ui/management/holidays.h"
#include "ui/management/oversight_parts.h"
#include "ui/management/tint_chip.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

using namespace models;

namespace ui {

// Decides in order: a send under way wins over everything, no warning or one no longer in force
// gives offer, a notice that follows the warning gives summoned, and what remains is sent with its
// due day.
WarnBox::View WarnBox::viewOf(const QList<Notice> &notices, const QList<PendingDay> &pending,
                              const WorkCalendar &calendar, bool sending)
{
    if (sending)
        return {Kind::sending, {}};
    const Notice *warning = nullptr;
    // With the newest notice first, the first warning met is the latest, and older ones play no
    // part.
    for (const Notice &n : notices)
        if (n.kind == NoticeKind::warning) {
            warning = &n;
            break;
        }
    if (!warning)
        return {Kind::offer, {}};
    // In force while money that was waiting on the warning's day still waits.
    const QString sentDay = format::dayKey(warning->createdAt);
    // Days are compared as text, which needs keys that sort by date, as ISO dates do. For a
    // warning sent on 2024-03-10, a pending 2024-03-09 keeps it in force; 2024-03-11 alone, or no
    // pending day, brings back the offer.
    const bool inForce =
        std::any_of(pending.begin(), pending.end(), [&](const PendingDay &d) { return d.day <= sentDay; });
    if (!inForce)
        return {Kind::offer, {}};
    // The link by id alone makes a notice the summons; its kind isn't tested.
    for (const Notice &n : notices)
        if (n.follows && *n.follows == warning->id)
            return {Kind::summoned, {}};
    return {Kind::sent, calendar.dueAfter(warning->createdAt)};
}

QString WarnBox::textOf(const View &view)
{
    switch (view.kind) {
    case Kind::summoned:
        return QStringLiteral("استُدعي أمين الصندوق لتقديم أسباب التأخير");
    case Kind::sent:
        return QStringLiteral("أُرسل التحذير — المهلة لغاية ") + format::dayLabel(view.due.toString(Qt::ISODate));
    // Both fall to the shared text below, so a send under way differs by its icon and cursor, not
    // by its words.
    case Kind::offer:
    case Kind::sending:
        break;
    }
    return QStringLiteral("تحذير — يرجى الترحيل");
}

WarnBox::WarnBox(View view, std::function<void()> onSend, QWidget *parent)
    : QWidget(parent)
    , m_view(view)
    , m_onSend(std::move(onSend))
{
    setObjectName(QStringLiteral("WarnBox"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setView(view);
    // Installed once for all states: tap() checks the state itself, so setView() has no handler to
    // add or remove.
    tapWith(
        this, [this] { tap(); }, {}, TapOption::KeepReleases);
}

// Only an offer shows the hand and takes keyboard focus. The new text may wrap to another number
// of lines, so the layout is asked to measure again.
void WarnBox::setView(View view)
{
    m_view = view;
    const bool offer = view.kind == Kind::offer;
    setCursor(offer ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(offer ? Qt::StrongFocus : Qt::NoFocus);
    setAccessibleName(text());
    updateGeometry();
    update();
}

// The state is read at the moment of the tap, so once the view is sending a second tap does
// nothing. An empty callback is skipped.
void WarnBox::tap()
{
    if (m_view.kind == Kind::offer && m_onSend)
        m_onSend();
}

QColor WarnBox::color() const
{
    return m_view.kind == Kind::summoned ? PaletteOf::pal().danger : PaletteOf::orange();
}

QString WarnBox::icon() const
{
    switch (m_view.kind) {
    case Kind::summoned:
        return QStringLiteral("gavel");
    case Kind::sent:
        return QStringLiteral("hourglass_top");
    case Kind::sending:
        return QStringLiteral("more_horiz");
    case Kind::offer:
        break;
    }
    return QStringLiteral("send");
}

// The width for one line: margin 12, icon 18, gap 8, the text, margin 12. heightForWidth() and
// paintEvent() repeat these numbers, so they must change together.
QSize WarnBox::sizeHint() const
{
    const QFontMetrics fm(sized(13, 800));
    return {12 + 18 + 8 + fm.horizontalAdvance(text()) + 12, qMax(40, fm.height() + 20)};
}

// A fixed small size, so a layout may squeeze the box and let the text wrap.
QSize WarnBox::minimumSizeHint() const
{
    return {120, 40};
}

int WarnBox::heightForWidth(int w) const
{
    const QFontMetrics fm(sized(13, 800));
    // At a width of 250 the text gets 200. The floor of 40 keeps the measuring rectangle usable
    // when the box is very narrow.
    const int room = qMax(40, w - 12 - 18 - 8 - 12);
    const QRect r = fm.boundingRect(QRect(0, 0, room, 1000), Qt::TextWordWrap, text());
    return qMax(40, r.height() + 20);
}

void WarnBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = color();
    const bool filled = m_view.kind == Kind::sent || m_view.kind == Kind::summoned;
    const QRectF r = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
    const qreal radius = theme::rr(10);
    p.setPen(QPen(theme::alpha(c, hasFocus() ? 1.0 : 0.7), hasFocus() ? 2 : 1.2));
    p.setBrush(filled ? theme::alpha(c, 0.12) : QColor(Qt::transparent));
    p.drawRoundedRect(r, radius, radius);
    // Painter coordinates aren't mirrored, so right to left is worked out by hand: at a width of
    // 250 the icon starts at 220 and the text runs from 12 to 212, leaving the gap of 8.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF iconBox = rtl ? QRectF(width() - 12 - 18, 0, 18, height()) : QRectF(12, 0, 18, height());
    icons::draw(p, iconBox, icon(), c, 18);
    p.setPen(c);
    p.setFont(sized(13, 800));
    const QRectF textBox = rtl ? QRectF(12, 0, width() - 12 - 18 - 8 - 12, height())
                               : QRectF(12 + 18 + 8, 0, width() - 12 - 18 - 8 - 12, height());
    // AlignAbsolute stops Qt from swapping left and right by direction, since the side is already
    // chosen here.
    p.drawText(textBox,
               Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextWordWrap | (rtl ? Qt::AlignRight : Qt::AlignLeft),
               text());
}

} // namespace ui
