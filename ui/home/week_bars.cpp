/*
 * Draws a bar for each day under a header that holds a title and the sum, with weekday letters
 * below. setDays takes new data, works out the height each bar starts from, then runs one clock
 * whose value, m_elapsed, is the milliseconds since the growth began. paintEvent turns that clock
 * into bar heights, so the animation stores no heights of its own. The helpers for slots, baseline
 * and header boxes serve painting, partial repaints and tooltips alike, so a change of layout
 * belongs in them.
 */
#include "ui/home/week_bars.h"

#include "core/format.h"
#include "core/theme.h"
#include "ui/frame/motion.h"

#include <QHelpEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPaintEvent>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

QColor rgb(QRgb v) { return QColor::fromRgba(v); }

// Cubic ease-out: fast at first, slow at the end, for example 0.5 gives 1 - 0.125 = 0.875. The
// clamp holds a bar at its full height once its own time is over while later bars still grow.
qreal easeOut(qreal t)
{
    t = std::clamp<qreal>(t, 0, 1);
    return 1 - (1 - t) * (1 - t) * (1 - t);
}

} // namespace

// ---- WeekBars ----------------------------------------------------------------------

WeekBars::WeekBars(const Days &days, bool overruns, bool electronic, QWidget *parent)
    : QWidget(parent)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("WeekBars"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The default easing is linear, so the value running from 0 to 1120 over 1120 ms is simply the
    // elapsed time. 1120 is 700 + 70 × 6, the moment the seventh bar finishes; a longer growth per
    // bar or more bars needs a larger figure here.
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1120.0);
    m_anim->setDuration(1120);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_elapsed = v.toReal();
        update();
    });
    // Comes after the connect, so the growth started in here already reaches m_elapsed.
    setDays(days, overruns, electronic);
}

void WeekBars::setDays(const Days &days, bool overruns, bool electronic)
{
    // The bars grow from where they stand: 5 at first, the shown height on a
    // reload, so an unchanged day does not move. Unchanged days altogether
    // leave the bars (and a growth under way) as they are.
    if (!m_days.isEmpty() && days == m_days && overruns == m_overruns && electronic == m_electronic)
        return;
    // Has to be filled before m_days is replaced, because heights() reads m_days.
    QList<qreal> from;
    if (m_days.isEmpty()) {
        from = QList<qreal>(days.size(), 5);
    } else {
        const QList<qreal> old = heights();
        for (int i = 0; i < days.size(); ++i) {
            // Same timing and formula as in paintEvent, so a reload in the middle of a growth goes
            // on from the height reached. Bar 0 growing from 5 to 85 stands at 5 + 80 × 0.875 = 75
            // after 350 ms, and 75 becomes its new start. Entries beyond the old list start at 5.
            const qreal t = easeOut(m_elapsed / (700 + 70 * i));
            const qreal start = i < m_from.size() ? m_from[i] : 5;
            from << (i < old.size() ? start + (old[i] - start) * t : 5);
        }
    }
    // Compares the modes and the dates but not the amounts: true means that the letters and
    // colours stay as they are and a partial repaint is enough.
    bool sameDays = days.size() == m_days.size() && overruns == m_overruns && electronic == m_electronic;
    for (int i = 0; sameDays && i < days.size(); ++i)
        sameDays = days[i].first == m_days[i].first;
    // Taken while m_days still holds the old amounts; it is compared with the new sum further
    // down.
    const QString oldSum = sumText();
    m_days = days;
    m_overruns = overruns;
    m_electronic = electronic;
    m_from = from;
    // A growth still running would otherwise go on writing m_elapsed after it is set below.
    m_anim->stop();
    if (reducedMotion()) {
        // The end of the clock: with up to seven entries each bar is drawn at its full height at
        // once.
        m_elapsed = 1120;
        if (!sameDays || m_from.size() != m_days.size()) {
            update();
            return;
        }
        // Only the sum and the bars that moved are painted again: today's
        // amount changing below the week's highest moves only its bar.
        const QList<qreal> now = heights();
        // Must be the font paintEvent uses for the sum, or the repainted box would not fit the
        // text. The wider of the old and new sums sets the box, so no rest of a longer old sum
        // stays behind.
        const QFontMetricsF sumMetrics(theme::current().font(13, QFont::ExtraBold));
        const int headH = int(std::ceil(sumMetrics.height()));
        // The bar's room only: its day's letter below stays.
        const int base = int(std::ceil(barsBase()));
        QRegion dirty;
        const QString newSum = sumText();
        if (newSum != oldSum)
            dirty += headerBox(qMax(sumMetrics.horizontalAdvance(oldSum), sumMetrics.horizontalAdvance(newSum)), headH,
                               true);
        // m_from holds the heights shown until now, so equal values mean nothing to repaint. With
        // a highest amount of 200, today going from 50 to 100 moves its bar from 25 to 45 and
        // leaves the others; a new highest amount changes the scale and so the other non-zero bars
        // as well.
        for (int i = 0; i < now.size(); ++i)
            if (now[i] != m_from[i]) {
                const QRect s = slot(i).toAlignedRect();
                dirty += QRect(s.left(), headH, s.width(), base - headH);
            }
        update(dirty);
        return;
    }
    // At 0 the bars are drawn at m_from, so the new growth starts without a jump.
    m_elapsed = 0;
    m_anim->start();
}

// Scales to the largest amount, which gets 85; the base of 5 keeps a day without collection
// visible. When the largest is 0 the division is skipped and the bars are all 5 high.
QList<qreal> WeekBars::heights() const
{
    qint64 max = 0;
    for (const auto &d : m_days)
        max = qMax(max, d.second);
    QList<qreal> out;
    for (const auto &d : m_days)
        out << (max == 0 ? 5.0 : 5 + 80.0 * qreal(d.second) / qreal(max));
    return out;
}

// Returns the bottom colour first, then the top. The last entry counts as today and gets the
// strong pair. If both flags are set, electronic wins because it is tested first.
QPair<QColor, QColor> WeekBars::colours(int i) const
{
    const Palette &p = PaletteOf::pal();
    const bool today = i == m_days.size() - 1;
    if (m_electronic) {
        if (today)
            return {rgb(0xFF2E5A90), rgb(0xFF7FB2EC)};
        return {theme::alpha(PaletteOf::electronic(), 0.22), theme::alpha(PaletteOf::electronic(), 0.55)};
    }
    if (m_overruns) {
        if (today)
            return {rgb(0xFFB3261E), rgb(0xFFFF6B6F)};
        return {theme::alpha(p.danger, 0.22), theme::alpha(p.danger, 0.55)};
    }
    if (today)
        return {p.accent, rgb(0xFF3FB5FF)};
    return {p.soft, theme::alpha(p.accent2, 0.8)};
}

// Takes QDate's numbering, 1 for Monday to 7 for Sunday. An invalid date has weekday 0, which asks
// for index -1, and value() answers that with an empty string instead of failing.
QString WeekBars::letter(int weekday)
{
    static const QStringList letters = {QStringLiteral("ن"), QStringLiteral("ث"), QStringLiteral("ر"),
                                        QStringLiteral("خ"), QStringLiteral("ج"), QStringLiteral("س"),
                                        QStringLiteral("ح")};
    return letters.value(weekday - 1);
}

QString WeekBars::tip(int i) const
{
    const QDate d = QDate::fromString(m_days.value(i).first, QStringLiteral("yyyy-MM-dd"));
    return format::weekdayName(d.dayOfWeek()) + QLatin1Char(' ') + format::ymd(d, QStringLiteral("/"))
           + QLatin1Char('\n') + format::money(m_days.value(i).second) + QStringLiteral(" د.ع");
}

QString WeekBars::sumText() const
{
    qint64 sum = 0;
    for (const auto &d : m_days)
        sum += d.second;
    return format::money(sum);
}

QRect WeekBars::headerBox(qreal textWidth, int headH, bool atEnd) const
{
    // A text's room at one side of the header (the title at the start, the
    // sum at the end), with space for the glyphs' overhang.
    const int w = qMin(width(), int(std::ceil(textWidth)) + 6);
    // The end is the left side only in right to left, the start only in left to right, so
    // comparing the two flags covers all four cases.
    const bool left = atEnd == (layoutDirection() == Qt::RightToLeft);
    return left ? QRect(0, 0, w, headH) : QRect(width() - w, 0, w, headH);
}

// The 6 is the gap between bars and letters; paintEvent adds it again to place the letters.
qreal WeekBars::barsBase() const
{
    // Above the letters of the days.
    return height() - QFontMetricsF(theme::current().font(11)).height() - 6;
}

QRectF WeekBars::slot(int i) const
{
    // At least 1, so an empty list does not divide by zero. A width of 280 with seven days gives
    // slots of 40; in right to left entry 0 covers 240 to 280.
    const int n = qMax(1, int(m_days.size()));
    const qreal w = qreal(width()) / n;
    // Reading order: in right to left the first entry stands at the right.
    const qreal x = layoutDirection() == Qt::RightToLeft ? width() - (i + 1) * w : i * w;
    return QRectF(x, 0, w, height());
}

void WeekBars::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme &t = theme::current();
    const QFont head = t.font(12.5);
    const QFont sum = t.font(13, QFont::ExtraBold);
    const QFont letterFont = t.font(11);
    const qreal headH = QFontMetricsF(sum).height();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Left and right are already chosen for the direction here; AlignAbsolute keeps Qt from
    // mirroring them a second time.
    const int start = Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    const int end = Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute;
    // The texts are laid out once (the week's letters change once a day) and
    // drawn only where exposed.
    const QRegion exposed = event->region();
    const QRectF header(0, 0, width(), headH);
    if (exposed.intersects(header.toAlignedRect())) {
        // A save changes the sum: the title at the other end is not drawn
        // again unless it is exposed too.
        const QString title = QStringLiteral("آخر 7 أيام");
        const int headPx = int(std::ceil(headH));
        if (exposed.intersects(headerBox(m_headText.advance(head, layoutDirection(), title), headPx, false))) {
            p.setFont(head);
            p.setPen(t.pal.muted);
            m_headText.draw(p, header, start, title);
        }
        const QString sumNow = sumText();
        if (exposed.intersects(headerBox(m_sumText.advance(sum, layoutDirection(), sumNow), headPx, true))) {
            p.setFont(sum);
            p.setPen(t.pal.accent);
            m_sumText.draw(p, header, end, sumNow);
        }
    }

    const qreal letterH = QFontMetricsF(letterFont).height();
    const qreal base = barsBase();
    const QList<qreal> full = heights();
    for (int i = 0; i < m_days.size(); ++i) {
        const QRectF s = slot(i);
        if (!exposed.intersects(s.toAlignedRect()))
            continue;
        // Each bar takes 70 ms longer than the one before. At 700 ms bar 0 is done, while bar 6 is
        // at 700 / 1120 = 0.625 of its time and about 95 % of its way.
        const qreal grow = easeOut(m_elapsed / (700 + 70 * i));
        const qreal from = i < m_from.size() ? m_from[i] : 5;
        // The cap keeps a bar 6 below the header when the widget is too low for the full 85. It
        // also keeps bars inside the area that setDays marks for repainting.
        const qreal h = qMin(from + (full[i] - from) * grow, base - headH - 6);
        const QRectF bar(s.left() + 4, base - h, s.width() - 8, h);
        const auto [bottom, top] = colours(i);
        QLinearGradient g(bar.bottomLeft(), bar.topLeft());
        g.setColorAt(0, bottom);
        g.setColorAt(1, top);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        // At most half the shorter side: a bar 5 high gets a radius of no more than 2.5.
        const qreal r = qMin(theme::rr(7), qMin(bar.width(), bar.height()) / 2);
        p.drawRoundedRect(bar, r, r);
    }
    // One kept text per day, so that a letter's layout is not shared between days.
    if (m_letters.size() != size_t(m_days.size()))
        m_letters.resize(m_days.size());
    for (int i = 0; i < m_days.size(); ++i) {
        const QRectF s = slot(i);
        const QRectF letterBox(s.left(), base + 6, s.width(), letterH);
        if (!exposed.intersects(letterBox.toAlignedRect()))
            continue;
        const QDate d = QDate::fromString(m_days[i].first, Qt::ISODate); // yyyy-MM-dd keys: the ISO reader is the quick one
        p.setFont(letterFont);
        p.setPen(t.pal.muted);
        m_letters[i].draw(p, letterBox, Qt::AlignCenter, letter(d.dayOfWeek()));
    }
}

// A day's slot spans the whole height, so its tip also shows above a short bar and over its
// letter. The event counts as handled even where no slot is hit; an old tip is then hidden.
bool WeekBars::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QPoint at = static_cast<QHelpEvent *>(event)->pos();
        for (int i = 0; i < m_days.size(); ++i)
            if (slot(i).contains(at)) {
                QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip(i), this);
                return true;
            }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

} // namespace ui
