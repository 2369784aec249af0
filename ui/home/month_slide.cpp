/*
 * Shows this month's transfers as a counting figure, lines of text and a ring on a dark card. The
 * constructor builds these widgets empty and ends with setData(), which later refreshes use too.
 * setData() adds up the day figures, reads the monthly cycle from Repo, and derives the percent,
 * its grade and the amount due by today from them.
 */
#include "ui/home/month_slide.h"

#include "core/format.h"
#include "core/theme.h"
#include "data/records/models.h"
#include "data/records/standings.h"
#include "data/store/repo.h"
#include "ui/frame/count_up.h"
#include "ui/frame/labels.h"
#include "ui/home/dark_card.h"
#include "ui/home/figure_run.h"
#include "ui/home/month_card.h"
#include "ui/home/ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace ui {

// ---- MonthSlide --------------------------------------------------------------------

std::optional<qint64> MonthSlide::required(qint64 cycle, const QDate &today)
{
    if (cycle == 0 || !today.isValid())
        return std::nullopt;
    // Multiplying first keeps the fraction until the single division: 1000 on day 15 of 31 gives
    // 15000 / 31 = 483, rest 27, and 54 >= 31 raises it to 484.
    const qint64 num = cycle * today.day();
    const qint64 den = today.daysInMonth();
    qint64 q = num / den;
    const qint64 r = num % den;
    // The remainder takes the sign of num, hence the absolute value and the step of -1: -15 / 30
    // is 0, rest -15, and becomes -1.
    if (2 * std::llabs(r) >= den)
        q += num < 0 ? -1 : 1;
    return q;
}

MonthSlide::MonthSlide(const QMap<QString, qint64> &monthByDay, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MonthSlide"));
    const theme::Theme &t = theme::current();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 18, 20, 16);
    row->setSpacing(0);
    auto *col = new QVBoxLayout;
    col->setSpacing(0);
    col->addStretch(1);
    QLabel *head = label(QStringLiteral("ترحيل ") + format::monthLabel(format::monthKey(format::localNow())),
                         t.font(13.5), theme::alpha(Qt::white, 0.72), this, LabelFit::elide);
    // The ignored width keeps a long heading from widening the column; it is elided instead.
    head->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    col->addWidget(head);
    col->addSpacing(4);
    QFont big = t.font(28, QFont::ExtraBold);
    big.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    m_done = new CountUp(0, big, Qt::white, QStringLiteral(" د.ع"), this);
    col->addWidget(m_done, 0, Qt::AlignLeading);
    col->addSpacing(10);
    m_lines = new FigureRun(false, t.font(12.5), t.font(13, QFont::Bold), 0.72, this);
    col->addWidget(m_lines);
    col->addStretch(1);
    row->addLayout(col, 1);
    row->addSpacing(16);
    m_ring = new Ring(std::nullopt, month_card::gradeColour(models::CycleGrade::none), models::CycleGrade::none, true,
                      this);
    m_ring->setFixedSize(116, 116);
    row->addWidget(m_ring, 0, Qt::AlignVCenter);
    // Has to come last, as it writes to m_done, m_lines and m_ring.
    setData(monthByDay);
}

void MonthSlide::setData(const QMap<QString, qint64> &monthByDay)
{
    const qint64 cycle = Repo::instance().monthlyCycle();
    qint64 done = 0;
    for (const qint64 v : monthByDay)
        done += v;
    const std::optional<double> percent = standings::percentOf(done, cycle);
    const models::CycleGrade grade = month_card::gradeOf(percent);
    m_done->setValue(done);
    // The cycle line stays for a cycle of 0, with a text for the amount; the second line needs a
    // value from required().
    QList<QPair<QString, QString>> lines = {
        {QStringLiteral("الدورة الشهرية"), cycle == 0 ? QStringLiteral("لم تُحدَّد بعد") : format::moneyIqd(cycle)}};
    if (const auto req = required(cycle, format::localNow().date()))
        lines << qMakePair(QStringLiteral("المطلوب لليوم"), format::moneyIqd(*req));
    m_lines->setFigures(lines);
    m_ring->setPercent(percent, month_card::gradeColour(grade), grade);
}

void MonthSlide::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    dark_card::paintDarkCard(this, p, dark_card::ordinaryCard, 26, 0.35, 14, 30);
}

} // namespace ui
