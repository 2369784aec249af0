/*
 * Shows one month as a grid of day cells and lets the user choose a day within a fixed range by
 * mouse or keys. The choice (m_selected) and the page (m_month) are separate: the month buttons
 * turn the page and leave the choice, while the keys move the choice and turn the page to it. Taps
 * and movement keys both end in select(), which emits picked; Enter emits confirmed, which pickDay
 * takes as the answer. Cells never change their state, so a new month or choice goes through
 * rebuild(), which makes the grid anew.
 */
#include "ui/frame/day_calendar.h"

#include "ui/frame/dialogs.h"
#include "ui/frame/amounts.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo_error.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/motion.h"

#include <QCoro/QCoroSignal>

#include <QAccessible>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cstdio>

namespace ui {

namespace {

// The narrow weekday letters, Saturday first.
const QStringList &narrowWeekdays()
{
    // The index is the grid column, so this order must agree with column() in rebuild().
    static const QStringList l = {QStringLiteral("س"), QStringLiteral("ح"), QStringLiteral("ن"),
                                  QStringLiteral("ث"), QStringLiteral("ر"), QStringLiteral("خ"),
                                  QStringLiteral("ج")};
    return l;
}

class DayCell : public QWidget
{
public:
    DayCell(const QDate &d, bool enabled, bool selected, bool today, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , m_day(d)
        , m_enabled(enabled)
        , m_selected(selected)
        , m_today(today)
        , m_onTap(std::move(onTap))
    {
        setFixedSize(40, 40);
        // The ISO date makes the name unique within the grid, such as day-2025-03-01.
        setObjectName(QStringLiteral("day-%1").arg(d.toString(Qt::ISODate)));
        if (enabled)
            setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Palette &pal = PaletteOf::pal();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
        const qreal k = theme::rr(18);
        if (m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(pal.accent);
            p.drawRoundedRect(r, k, k);
        } else if (m_enabled && underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme::alpha(pal.accent, 0.1));
            p.drawRoundedRect(r, k, k);
        }
        if (m_today && !m_selected) {
            p.setPen(QPen(pal.accent, 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r, k, k);
        }
        QColor fg = m_selected ? (theme::current().dark() ? QColor(0x0F, 0x16, 0x1E) : QColor(Qt::white)) : pal.ink;
        // This comes after the choice of the selected colour and overrides it: a selected day
        // outside the range is still drawn faded.
        if (!m_enabled)
            fg = theme::alpha(pal.ink, 0.3);
        p.setPen(fg);
        p.setFont(theme::current().font(14, m_selected ? QFont::Bold : QFont::Normal));
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_day.day()));
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The tap counts on release and only inside the cell, so sliding off before letting go
        // cancels it.
        if (m_enabled && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            m_onTap();
    }

private:
    QDate m_day;
    bool m_enabled, m_selected, m_today;
    std::function<void()> m_onTap;
};

} // namespace

DayCalendar::DayCalendar(const DayRange &range, const QDate &initial, QWidget *parent)
    : QWidget(parent)
    , m_range(range)
    , m_selected(initial)
{
    setObjectName(QStringLiteral("DayCalendar"));
    markPressable(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto *head = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("CalendarMonth"));
    m_title->setFont(theme::current().font(16, QFont::Bold));
    // Right to left: the previous month lies to the right.
    m_prev = iconButton(QStringLiteral("chevron_right"), 24, this);
    m_next = iconButton(QStringLiteral("chevron_left"), 24, this);
    m_prev->setToolTip(QStringLiteral("الشهر السابق"));
    m_next->setToolTip(QStringLiteral("الشهر التالي"));
    m_prev->setObjectName(QStringLiteral("PrevMonth"));
    m_next->setObjectName(QStringLiteral("NextMonth"));
    head->addWidget(m_title, 1);
    head->addWidget(m_prev);
    head->addWidget(m_next);
    col->addLayout(head);
    m_grid = new QWidget(this);
    col->addWidget(m_grid);
    connect(m_prev, &QPushButton::clicked, this, [this] { showMonth(m_month.addMonths(-1)); });
    connect(m_next, &QPushButton::clicked, this, [this] { showMonth(m_month.addMonths(1)); });
    setFocusPolicy(Qt::StrongFocus);
    // Only the page is moved into the range here. m_selected keeps the initial day even when it is
    // invalid or outside, so a reader of selected() has to ask selectable() first, as pickDay's OK
    // button does.
    QDate start = initial.isValid() ? initial : format::localNow().date();
    if (start < range.first)
        start = range.first;
    if (start > range.last)
        start = range.last;
    // This fills the grid for the first time, so the title, both buttons and m_grid must exist by
    // now.
    showMonth(QDate(start.year(), start.month(), 1));
}

// Both ends of the range can be chosen; an invalid date cannot.
bool DayCalendar::selectable(const QDate &d) const
{
    return d.isValid() && d >= m_range.first && d <= m_range.last;
}

// Takes a date anywhere in the month and keeps m_month on a first of month within the range. With
// a range ending on 30 April 2025, asking for 1 May 2025 shows April. A month that is only partly
// in the range is still shown, with its outside days disabled.
void DayCalendar::showMonth(const QDate &firstOfMonth)
{
    const QDate minMonth(m_range.first.year(), m_range.first.month(), 1);
    const QDate maxMonth(m_range.last.year(), m_range.last.month(), 1);
    QDate m(firstOfMonth.year(), firstOfMonth.month(), 1);
    if (m < minMonth)
        m = minMonth;
    if (m > maxMonth)
        m = maxMonth;
    m_month = m;
    rebuild();
}

// A day outside the range is ignored without a signal. The page is not turned here: a tapped day
// is already on it, and moveTo() sets m_month beforehand.
void DayCalendar::select(const QDate &d)
{
    if (!selectable(d))
        return;
    m_selected = d;
    rebuild();
    Q_EMIT picked(d);
}

void DayCalendar::moveTo(const QDate &d)
{
    QDate to = d;
    if (to < m_range.first)
        to = m_range.first;
    if (to > m_range.last)
        to = m_range.last;
    // Set directly rather than through showMonth(), because select() rebuilds the grid anyway.
    m_month = QDate(to.year(), to.month(), 1);
    select(to);
}

void DayCalendar::keyPressEvent(QKeyEvent *e)
{
    // Movement starts from the selected day, even when the buttons have paged away from it. With
    // no selectable choice it starts from the first of the shown month.
    const QDate from = selectable(m_selected) ? m_selected : m_month;
    // The grid runs right to left: the next day lies to the left.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    switch (e->key()) {
    case Qt::Key_Left:
        moveTo(from.addDays(rtl ? 1 : -1));
        return;
    case Qt::Key_Right:
        moveTo(from.addDays(rtl ? -1 : 1));
        return;
    case Qt::Key_Up:
        moveTo(from.addDays(-7));
        return;
    case Qt::Key_Down:
        moveTo(from.addDays(7));
        return;
    case Qt::Key_PageUp:
        // addMonths() shortens the day to fit the month: from 31 March 2025 this gives 28
        // February, and Page Down then leads to 28 March, not back to the 31st.
        moveTo(from.addMonths(-1));
        return;
    case Qt::Key_PageDown:
        moveTo(from.addMonths(1));
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Without a selectable day Enter does nothing, yet the key is still consumed here and does
        // not reach the parent.
        if (selectable(m_selected))
            Q_EMIT confirmed(m_selected);
        return;
    default:
        // The base class ignores keys it does not use, which lets them travel on to the parent
        // widget.
        QWidget::keyPressEvent(e);
    }
}

// No focus handler is needed for the ring: QWidget repaints itself when a widget that accepts
// focus gains or loses it.
void DayCalendar::paintEvent(QPaintEvent *)
{
    if (!hasFocus())
        return;
    // The keyboard's place: a ring round the grid while it has the focus.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(PaletteOf::pal().accent, 2));
    const qreal k = theme::rr(10);
    p.drawRoundedRect(QRectF(m_grid->geometry()).adjusted(-3, -3, 3, 3), k, k);
}

void DayCalendar::rebuild()
{
    m_title->setText(format::monthName(m_month.month()) + QLatin1Char(' ') + QString::number(m_month.year()));
    // m_month is a first of month, so comparing it with the first of the range's end months
    // disables each button exactly on the last page it could reach.
    m_prev->setEnabled(m_month > QDate(m_range.first.year(), m_range.first.month(), 1));
    m_next->setEnabled(m_month < QDate(m_range.last.year(), m_range.last.month(), 1));
    // A widget takes only one layout, so the old one must go before the new grid is set. Deleting
    // a layout leaves its widgets alive, which is why the children are deleted separately.
    delete m_grid->layout();
    qDeleteAll(m_grid->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
    auto *grid = new QGridLayout(m_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    const Palette &pal = PaletteOf::pal();
    for (int c = 0; c < 7; ++c) {
        auto *h = new QLabel(narrowWeekdays()[c], m_grid);
        h->setAlignment(Qt::AlignCenter);
        h->setFont(theme::current().font(13, QFont::Bold));
        h->setStyleSheet(QStringLiteral("color: %1;").arg(pal.muted.name()));
        h->setFixedSize(40, 28);
        grid->addWidget(h, 0, c);
    }
    // Column of a weekday with Saturday first: Qt's 1 (Monday) .. 7 (Sunday).
    auto column = [](const QDate &d) { return (d.dayOfWeek() + 1) % 7; };
    const QDate today = format::localNow().date();
    // Row 0 holds the weekday letters.
    int row = 1;
    for (QDate d = m_month; d.month() == m_month.month(); d = d.addDays(1)) {
        // Saturday is 6 in Qt, so (6 + 1) % 7 gives column 0; Sunday, 7, gives 1 and Friday, 5,
        // gives 6.
        const int c = column(d);
        auto *cell = new DayCell(d, selectable(d), d == m_selected, d == today, [this, d] { select(d); }, m_grid);
        grid->addWidget(cell, row, c);
        // Friday closes a row. 1 August 2025 is a Friday, so it stands alone in row 1 and the 2nd
        // opens row 2.
        if (c == 6)
            ++row;
    }
    for (int r = row + 1; r <= 6; ++r)
        grid->setRowMinimumHeight(r, 40);
}

} // namespace ui
