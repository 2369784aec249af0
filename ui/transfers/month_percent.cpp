/*
 * Sets a transferred amount against the monthly cycle and shows both, with a coloured grade chip,
 * in a flowing line. The constructor reads the cycle and the two limits from Repo once, figuresFor
 * turns them into a percent and a grade, and chipText and gradeColor turn those into the chip.
 * Without a percent there is no chip. What goes on the line is also noted in m_texts, in the same
 * order.
 */
#include "ui/transfers/month_percent.h"

#include "core/format.h"
#include "core/theme.h"
#include "data/records/standings.h"
#include "data/store/repo.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/labels.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace ui {

namespace {

// The grade's chip: its colour at 14 % under a border at 50 %.
class GradeChip : public QLabel
{
public:
    GradeChip(const QString &t, const QColor &c, QWidget *parent)
        : QLabel(t, parent)
        , m_color(c)
    {
        setObjectName(QStringLiteral("GradeChip"));
        setFont(theme::current().font(13, QFont::ExtraBold));
        setStyleSheet(QStringLiteral("color: %1; background: transparent; padding: 2px 10px;").arg(c.name()));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal r = theme::rr(10);
        p.setBrush(theme::alpha(m_color, 0.14));
        p.setPen(QPen(theme::alpha(m_color, 0.5), 1));
        // A 1 px pen straddles its path, so the half-pixel inset keeps the border inside the
        // widget: a 60 px wide chip is outlined from 0.5 to 59.5.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        // The painter has to end here, since QLabel opens its own on the same widget to draw the
        // text over the chip.
        p.end();
        QLabel::paintEvent(event);
    }

private:
    QColor m_color;
};

} // namespace

MonthPercent::Figures MonthPercent::figuresFor(qint64 amount, qint64 cycle, int pctGood, int pctMin)
{
    Figures f;
    f.cycle = cycle;
    f.percent = standings::percentOf(amount, cycle);
    models::AdminLimits limits;
    limits.pctGood = pctGood;
    limits.pctMin = pctMin;
    // The percent may be absent; it is passed on as it is, so the limits also settle the grade for
    // that case.
    f.grade = limits.grade(f.percent);
    return f;
}

QString MonthPercent::chipText(const Figures &f)
{
    if (!f.percent)
        return {};
    // Rounding to one decimal happens just for display: 84.96 reads "85.0%", while figuresFor
    // handed the unrounded value to the grading.
    return QString::number(*f.percent, 'f', 1) + u"%  "_s + models::label(f.grade);
}

QColor MonthPercent::gradeColor(models::CycleGrade grade, bool dark)
{
    const Palette &pal = theme::current().pal;
    switch (grade) {
    case models::CycleGrade::good:
        return pal.success;
    case models::CycleGrade::minimum:
        return dark ? QColor(0xFF, 0xA2, 0x4D) : QColor(0xD9, 0x70, 0x0A);
    case models::CycleGrade::low:
        return pal.danger;
    case models::CycleGrade::none:
        break;
    }
    // Reached for no grade, and for a value outside the enumeration.
    return pal.muted;
}

MonthPercent::MonthPercent(qint64 amount, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MonthPercent"));
    Repo &repo = Repo::instance();
    m_figures = figuresFor(amount, repo.monthlyCycle(), repo.pctGood(), repo.pctMin());
    const theme::Theme &t = theme::current();
    const Palette &pal = t.pal;
    auto *flow = new FlowLayout(this, 14, 6);
    flow->setContentsMargins(0, 6, 0, 0);
    auto pair = [&](const QString &head, const QString &value, int weight) {
        auto *w = new QWidget(this);
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        h->addWidget(label(head, t.font(13), pal.muted, w));
        h->addWidget(label(value, t.font(13, weight), pal.ink, w));
        flow->addWidget(w);
        // Head and value are joined without a separator because the heads passed in end with a
        // space.
        m_texts << head + value;
    };
    pair(u"مبلغ الترحيل "_s, format::moneyIqd(amount), QFont::ExtraBold);
    // A cycle of zero or less is shown as not set yet, not as an amount.
    pair(u"الدورة الشهرية "_s, m_figures.cycle > 0 ? format::moneyIqd(m_figures.cycle) : u"لم تُحدَّد بعد"_s,
         QFont::Bold);
    if (m_figures.percent) {
        const QString chip = chipText(m_figures);
        flow->addWidget(new GradeChip(chip, gradeColor(m_figures.grade, t.dark()), this));
        m_texts << chip;
    }
}

QStringList MonthPercent::texts() const { return m_texts; }

} // namespace ui
