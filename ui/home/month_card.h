#pragma once

#include "data/records/server_records.h"
#include "ui/frame/kept_paint.h"
#include "ui/home/week_bars.h"

#include <QColor>
#include <QMap>
#include <QWidget>

#include <optional>

class QLabel;

namespace ui {

class CountUp;
class Ring;

namespace month_card {
// The colour of a cycle grade in the theme in effect.
QColor gradeColour(models::CycleGrade grade);
// The grade of `percent` by the stored limits (the good limit tried first).
models::CycleGrade gradeOf(std::optional<double> percent);
} // namespace month_card

// The wide home's card of this month's transfers against the monthly cycle.
class MonthCycleCard : public QWidget
{
    Q_OBJECT

public:
    MonthCycleCard(bool overruns, bool electronic, const WeekBars::Days &week, const QMap<QString, qint64> &monthByDay,
                   QWidget *parent = nullptr);
    // Feeds new figures to the widgets already shown.
    void setData(bool overruns, bool electronic, const WeekBars::Days &week, const QMap<QString, qint64> &monthByDay);

    std::optional<double> percent() const { return m_percent; }
    models::CycleGrade grade() const { return m_grade; }
    QString targetText() const;
    Ring *ring() const { return m_ring; }
    WeekBars *bars() const { return m_bars; }
    CountUp *monthTotal() const { return m_total; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<double> m_percent;
    models::CycleGrade m_grade = models::CycleGrade::none;
    Ring *m_ring;
    CountUp *m_total;
    QLabel *m_target;
    WeekBars *m_bars;
    KeptPaint m_kept;
};

} // namespace ui
