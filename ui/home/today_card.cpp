/*
 * Shows the day's takings for one home mode on a dark card, with chips for other books, a figure
 * for untransferred sheets and animated bars of the week. The mode is fixed at construction and
 * decides the gradient, the title and which amount is the large one. The constructor builds the
 * widgets with zeros and ends in setData(), which later refreshes call too. Taps on the card and
 * on the pending figure both end in tap().
 */
#include "ui/home/today_card.h"

#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/count_up.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/labels.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include "ui/home/dark_card.h"
#include "ui/home/mode_card_parts.h"
#include "ui/home/pending_figure.h"
#include "ui/home/week_bars.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace ui {

using models::HomeMode;
using mode_cards::rgb;

namespace {

QList<QColor> todayGradient(HomeMode mode)
{
    switch (mode) {
    case HomeMode::overruns:
        return {rgb(0xFFB3261E), rgb(0xFF4A0D0A), rgb(0xFF8C1D18)};
    case HomeMode::electronic:
        return {rgb(0xFF4677B0), rgb(0xFF1F3F68), rgb(0xFF3B6BA3)};
    case HomeMode::ordinary:
        // Leaves the switch for the return below, which also serves any value outside the named
        // modes.
        break;
    }
    return dark_card::ordinaryCard;
}

qreal easeOut(qreal t)
{
    // The clamp holds a bar at its end once its own time is over, since the shared clock runs on
    // for the slower bars. Halfway through, the cubic curve is already at 1 - 0.5³ = 0.875.
    t = std::clamp<qreal>(t, 0, 1);
    return 1 - (1 - t) * (1 - t) * (1 - t);
}

// Returns the box for the layout and hands its counter back through `value`, so setData() can
// change the amount later; the counter is a child of the box and goes with it.
QWidget *chip(const QString &text, qint64 amount, bool red, CountUp **value, QWidget *parent)
{
    const theme::Theme &t = theme::current();
    auto *box = new QWidget(parent);
    // The style sheet selects by this name, so the fill and radius stay on the box and don't reach
    // the label inside.
    box->setObjectName(red ? QStringLiteral("chip-red") : QStringLiteral("chip"));
    const QColor fill = red ? theme::alpha(rgb(0xFFFF6B6F), 0.16) : theme::alpha(Qt::white, 0.08);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: %3px; }")
                           .arg(box->objectName(), fill.name(QColor::HexArgb))
                           .arg(theme::formalLook() ? 3 : 12));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 5, 10, 5);
    row->setSpacing(0);
    row->addWidget(label(text + QStringLiteral("  "), t.font(11.5),
                         red ? rgb(0xFFFF9A9C) : theme::alpha(Qt::white, 0.72), box, LabelFit::elide));
    *value = new CountUp(amount, t.font(12, QFont::Bold), red ? rgb(0xFFFFB3B4) : QColor(Qt::white), {}, box);
    row->addWidget(*value);
    return box;
}

} // namespace

// ---- TodayCard ---------------------------------------------------------------------

class TodayCard::Bars : public QWidget
{
public:
    explicit Bars(QWidget *parent)
        : QWidget(parent)
        , m_anim(new QVariantAnimation(this))
    {
        // 70 for the bars, a gap of 6 and 16 for the day letters, the same numbers paintEvent()
        // draws with.
        setFixedHeight(70 + 6 + 16);
        m_anim->setStartValue(0.0);
        // The value runs from 0 to 1180 in 1180 ms, so it is the elapsed time itself. That is when
        // the seventh bar ends, 700 + 80 * 6; more days would need a longer run.
        m_anim->setEndValue(1180.0);
        m_anim->setDuration(1180);
        connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_elapsed = v.toReal();
            update();
        });
    }
    void setWeek(const WeekDays &week)
    {
        // Grow from what is drawn, so an unchanged day stays put on a reload.
        QList<qreal> from;
        for (int i = 0; i < week.size(); ++i)
            from << (i < m_to.size() ? shownValue(i) : 0.0);
        // Only now may the old state go: shownValue() above read m_from, m_to and m_elapsed as
        // they were for the last drawing.
        m_week = week;
        m_from = from;
        m_to.clear();
        qint64 max = 0;
        for (const auto &d : week)
            max = qMax(max, d.second);
        // Each day becomes a share of the highest: 50 and 200 give 0.25 and 1. A week of zeros
        // gives 0 throughout and avoids dividing by 0.
        for (const auto &d : week)
            m_to << (max > 0 ? qreal(d.second) / qreal(max) : 0.0);
        m_anim->stop();
        if (reducedMotion()) {
            // Jumps to the end of the clock, where the seven bars have all reached their targets.
            m_elapsed = 1180;
            update();
            return;
        }
        m_elapsed = 0;
        m_anim->start();
    }
    qreal shownValue(int i) const
    {
        // Each bar takes 80 ms longer than the one before. At 350 ms the first is half through its
        // time and 0.875 of its way, the seventh about 0.65.
        const qreal t = easeOut(m_elapsed / (700 + 80 * i));
        // value() gives 0 for an index outside the list, so a missing day doesn't fail.
        const qreal from = m_from.value(i);
        return from + (m_to.value(i) - from) * t;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // At least 1, so an empty week doesn't divide the width by 0.
        const int n = qMax(1, int(m_week.size()));
        const qreal w = qreal(width()) / n;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QFont letter = theme::current().font(11);
        for (int i = 0; i < m_week.size(); ++i) {
            // The oldest day stands at the start edge (the right).
            const qreal x = rtl ? width() - (i + 1) * w : i * w;
            // From 4, so a day without takings still shows a stub, up to 46. The top is at 70 - h,
            // which keeps every foot at 70. barHeights() repeats this formula and must change with
            // it.
            const qreal h = 4 + 42 * shownValue(i);
            const QRectF bar(x + 6, 70 - h, w - 12, h);
            // Set again for each bar, because the letter drawn at the end of the loop leaves a pen
            // behind.
            p.setPen(Qt::NoPen);
            p.setBrush(i == m_week.size() - 1 ? rgb(0xFF3FB5FF) : theme::alpha(Qt::white, 0.18));
            // Never more than half the shorter side: a stub 4 high gets at most 2.
            const qreal r = qMin(theme::rr(8), qMin(bar.width(), bar.height()) / 2);
            p.drawRoundedRect(bar, r, r);
            const QDate d = QDate::fromString(m_week[i].first, QStringLiteral("yyyy-MM-dd"));
            p.setFont(letter);
            p.setPen(theme::alpha(Qt::white, 0.72));
            p.drawText(QRectF(x, 76, w, 16), Qt::AlignHCenter | Qt::AlignTop, WeekBars::letter(d.dayOfWeek()));
        }
    }

private:
    WeekDays m_week;
    // Shares of the highest day, where the growth starts and where it ends.
    QList<qreal> m_from, m_to;
    qreal m_elapsed = 0;
    QVariantAnimation *m_anim;
};

TodayCard::TodayCard(const models::HomeStats &stats, const Repo::Untransferred &pending, HomeMode mode,
                     const WeekDays &week, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_tap(std::move(onTap))
{
    setObjectName(QStringLiteral("TodayCard"));
    tapWith(this, [this] { tap(); });
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    const theme::Theme &t = theme::current();
    auto *logo = new LiveLogo(0.15, this);
    logo->setObjectName(QStringLiteral("TodayLogo"));
    // Left out of the layout, so it needs its own size here and its place from paintEvent().
    logo->setFixedSize(220, 220);
    // Lets a tap on the logo reach the card beneath it.
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    logo->lower();

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 18, 20, 16);
    col->setSpacing(0);
    m_title = label(title(), t.font(13.5), theme::alpha(Qt::white, 0.72), this, LabelFit::elide);
    col->addWidget(m_title);
    col->addSpacing(4);
    QFont big = t.font(32, QFont::ExtraBold);
    big.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    m_amount = new CountUp(0, big, Qt::white, QStringLiteral(" د.ع"), this);
    col->addWidget(m_amount, 0, Qt::AlignLeading);
    col->addSpacing(12);
    auto *chips = new QWidget(this);
    auto *flow = new FlowLayout(chips, 8, 8);
    CountUp *a = nullptr, *b = nullptr;
    if (mode == HomeMode::electronic)
        flow->addWidget(chip(QStringLiteral("النقدية"), 0, false, &a, chips));
    else
        flow->addWidget(chip(QStringLiteral("الإلكترونية"), 0, false, &a, chips));
    flow->addWidget(chip(QStringLiteral("التجاوزات"), 0, true, &b, chips));
    // Position 0 is the other book, cash in electronic mode and electronic otherwise; position 1
    // is the overruns. The labels above and the values in setData() must agree on this.
    m_chips = {a, b};
    col->addWidget(chips);
    col->addSpacing(16);
    // Holds the place above the bars for a figure that setData() may only create later.
    m_pendingBox = new QVBoxLayout;
    m_pendingBox->setContentsMargins(0, 0, 0, 0);
    col->addLayout(m_pendingBox);
    m_bars = new Bars(this);
    col->addWidget(m_bars);
    // Comes last, since it writes to the amount, the chips, the pending box and the bars.
    setData(stats, pending, week);
}

void TodayCard::setData(const models::HomeStats &stats, const Repo::Untransferred &pending, const WeekDays &week)
{
    switch (m_mode) {
    case HomeMode::overruns:
        m_amount->setValue(stats.todayOverruns);
        m_chips[0]->setValue(stats.todayElectronic);
        break;
    case HomeMode::electronic:
        m_amount->setValue(stats.todayElectronic);
        m_chips[0]->setValue(stats.todayCash);
        break;
    case HomeMode::ordinary:
        m_amount->setValue(stats.todayCash);
        m_chips[0]->setValue(stats.todayElectronic);
        break;
    }
    m_chips[1]->setValue(stats.todayOverruns);
    // The figure is made the first time there are pending sheets, then hidden and shown again as
    // the count falls to 0 and rises, so its spacing is added once.
    if (pending.sheets > 0) {
        if (!m_pending) {
            m_pendingBox->addSpacing(12);
            m_pending = new PendingFigure(pending, true, this);
            m_pending->setOnTap([this] { tap(); });
            m_pendingBox->addWidget(m_pending);
            m_pendingBox->addSpacing(8);
        } else {
            m_pending->setSummary(pending);
            m_pending->show();
        }
    } else if (m_pending) {
        m_pending->hide();
    }
    // An unchanged week is skipped, so a plain refresh doesn't start the animation again.
    if (week != m_week) {
        m_week = week;
        m_bars->setWeek(week);
    }
}

// Gives the heights the bars have once grown, without needing a widget: 50 and 200 give 14.5 and
// 46, and a week of zeros gives 4 for each day.
QList<qreal> TodayCard::barHeights(const WeekDays &week)
{
    qint64 max = 0;
    for (const auto &d : week)
        max = qMax(max, d.second);
    QList<qreal> out;
    for (const auto &d : week)
        out << 4 + 42 * (max > 0 ? qreal(d.second) / qreal(max) : 0.0);
    return out;
}

QString TodayCard::title() const
{
    switch (m_mode) {
    case HomeMode::overruns:
        return QStringLiteral("التجاوزات اليوم");
    case HomeMode::electronic:
        return QStringLiteral("الجباية الإلكترونية اليوم");
    case HomeMode::ordinary:
        break;
    }
    return QStringLiteral("جباية اليوم");
}

void TodayCard::tap()
{
    // Calling an empty std::function throws, so a card made without a handler ignores the tap.
    if (m_tap)
        m_tap();
}

void TodayCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    dark_card::paintDarkCard(this, p, todayGradient(m_mode), 26, 0.35, 14, 30);
    // The logo sits 54 above the top edge and 46 beyond the end edge.
    if (QWidget *logo = findChild<QWidget *>(QStringLiteral("TodayLogo"))) {
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Placed while painting because the left-to-right position depends on the current width:
        // at 400 wide x is 226, so the 220 logo ends 46 past the right edge. Right to left, the
        // end edge is the left one and x is simply -46.
        logo->move(rtl ? -46 : width() - 220 + 46, -54);
    }
}

} // namespace ui
