/*
 * Sets the month's transfers against the monthly cycle, as a ring, two figures and the week's
 * bars. The constructor builds these widgets empty and then calls `setData`, the one place where
 * figures are worked out, so first showing and later refreshes take the same path. There the daily
 * amounts become a total, the total a percentage, and the percentage a grade that colours the
 * ring. Target and limits are read from the repo at each call.
 */
#include "ui/home/month_card.h"

#include "core/format.h"
#include "core/theme.h"
#include "data/records/standings.h"
#include "data/store/repo.h"
#include "ui/frame/count_up.h"
#include "ui/frame/kept_paint.h"
#include "ui/frame/labels.h"
#include "ui/frame/motion.h"
#include "ui/home/ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace ui {

using models::CycleGrade;

namespace {

QLabel *text(const QString &t, const QFont &font, const QColor &c, QWidget *parent)
{
    auto *l = new QLabel(t, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setStyleSheet(colorSheet(c));
    return l;
}

} // namespace

// ---- grades ------------------------------------------------------------------------

namespace month_card {

// The switch has no default, which lets the compiler warn when a grade is added. `none` leaves it
// and takes the neutral accent after it.
QColor gradeColour(CycleGrade grade)
{
    const Palette &p = PaletteOf::pal();
    switch (grade) {
    case CycleGrade::good:
        return p.success;
    case CycleGrade::minimum:
        return PaletteOf::orange();
    case CycleGrade::low:
        return p.danger;
    case CycleGrade::none:
        break;
    }
    return p.accent2;
}

// Fills in just the two percentage limits, read afresh so that a changed setting counts from the
// next call. A missing percentage is passed on as it is.
CycleGrade gradeOf(std::optional<double> percent)
{
    models::AdminLimits limits;
    limits.pctGood = Repo::instance().pctGood();
    limits.pctMin = Repo::instance().pctMin();
    return limits.grade(percent);
}

} // namespace month_card

// ---- MonthCycleCard ----------------------------------------------------------------

MonthCycleCard::MonthCycleCard(bool overruns, bool electronic, const WeekBars::Days &week,
                               const QMap<QString, qint64> &monthByDay, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MonthCycleCard"));
    markOpaqueFace(this, 18, 1); // the card's radius, within its border
    const theme::Theme &t = theme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(18, 18, 18, 18);
    col->setSpacing(0);
    auto *title = text(QStringLiteral("الجباية والنسبة الشهرية"), t.font(16, QFont::ExtraBold), t.pal.ink, this);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(title);
    col->addSpacing(12);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    m_ring = new Ring(std::nullopt, month_card::gradeColour(CycleGrade::none), CycleGrade::none, false, this);
    m_ring->setFixedSize(150, 150);
    row->addWidget(m_ring);
    row->addSpacing(14);

    auto *figures = new QWidget(this);
    // Ring, gaps, figures and rule take a fixed 150 + 14 + 128 + 14 + 1 + 14 = 321; the bars get
    // what is left.
    figures->setFixedWidth(128);
    auto *fcol = new QVBoxLayout(figures);
    fcol->setContentsMargins(0, 0, 0, 0);
    fcol->setSpacing(0);
    fcol->addStretch();
    fcol->addWidget(text(QStringLiteral("المرحّل هذا الشهر"), t.font(12.5), t.pal.muted, figures));
    m_total = new CountUp(0, t.font(20, QFont::ExtraBold), t.pal.ink, QStringLiteral(" د.ع"), figures);
    // The alignment keeps the counter at its own width at the start edge, not stretched over the
    // column.
    fcol->addWidget(m_total, 0, Qt::AlignLeading);
    fcol->addSpacing(6);
    fcol->addWidget(text(QStringLiteral("الدورة الشهرية"), t.font(12.5), t.pal.muted, figures));
    m_target = text(QString(), t.font(14, QFont::Bold), t.pal.ink, figures);
    fcol->addWidget(m_target);
    fcol->addStretch();
    row->addWidget(figures);

    row->addSpacing(14);
    auto *rule = new QFrame(this);
    rule->setFixedWidth(1);
    rule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(t.pal.line.name(QColor::HexArgb)));
    auto *ruleBox = new QVBoxLayout;
    ruleBox->setContentsMargins(0, 6, 0, 6);
    ruleBox->addWidget(rule);
    row->addLayout(ruleBox);
    row->addSpacing(14);

    m_bars = new WeekBars({}, overruns, electronic, this);
    row->addWidget(m_bars, 1);
    auto *rowBox = new QWidget(this);
    rowBox->setFixedHeight(150);
    // The row was filled before it had a widget. Setting it here moves the ring, figures, rule and
    // bars from the card to `rowBox`, whose fixed height matches the ring.
    rowBox->setLayout(row);
    row->setContentsMargins(0, 0, 0, 0);
    col->addWidget(rowBox);
    // Has to come last, because it uses the ring, total, target label and bars without null
    // checks.
    setData(overruns, electronic, week, monthByDay);
}

void MonthCycleCard::setData(bool overruns, bool electronic, const WeekBars::Days &week,
                             const QMap<QString, qint64> &monthByDay)
{
    // A target of 0 or less counts as not set, and the label then says so in words instead of
    // showing an amount.
    const qint64 target = Repo::instance().monthlyCycle();
    qint64 month = 0;
    for (const qint64 v : monthByDay)
        month += v;
    m_percent = standings::percentOf(month, target);
    m_grade = month_card::gradeOf(m_percent);
    m_ring->setPercent(m_percent, month_card::gradeColour(m_grade), m_grade);
    m_total->setValue(month);
    m_target->setText(target > 0 ? format::moneyIqd(target) : QStringLiteral("لم تُحدَّد بعد"));
    m_bars->setDays(week, overruns, electronic);
}

QString MonthCycleCard::targetText() const { return m_target->text(); }

void MonthCycleCard::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    paintCardFace(m_kept, p, this, event->region(), [this](QPainter &into, const QTransform &lift) {
        into.setRenderHint(QPainter::Antialiasing);
        const theme::Theme &t = theme::current();
        into.setTransform(lift);
        const qreal r = theme::rr(t.cardRadius);
        // The inset of half a pixel puts the 1 wide border on whole pixels and keeps it inside the
        // widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Goes before the card, whose fill then covers the inner part of the shadow. The formal
        // look has none.
        if (!theme::formalLook())
            drawShadow(into, box, r, QColor(0, 0, 0, t.dark() ? 70 : 28), 14, QPointF(0, 4));
        into.setPen(QPen(t.pal.cardBorder, 1));
        into.setBrush(t.pal.card);
        into.drawRoundedRect(box, r, r);
    });
}

} // namespace ui
