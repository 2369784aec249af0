#pragma once

#include "data/records/models.h"
#include "data/store/repo.h"
#include "ui/home/home_data.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace ui {

class CountUp;
class PendingFigure;

// The swiper's first page: today's amount of the mode's book, the two other
// books in chips, the untransferred figure and the seven-day bars.
class TodayCard : public QWidget
{
    Q_OBJECT

public:
    TodayCard(const models::HomeStats &stats, const Repo::Untransferred &pending, models::HomeMode mode,
              const WeekDays &week, std::function<void()> onTap, QWidget *parent = nullptr);
    void setData(const models::HomeStats &stats, const Repo::Untransferred &pending, const WeekDays &week);

    // Target bar heights: 4 + 42 × amount / largest amount (4 each when all are 0).
    static QList<qreal> barHeights(const WeekDays &week);
    QList<qreal> barHeights() const { return barHeights(m_week); }
    QString title() const;
    CountUp *amount() const { return m_amount; }
    PendingFigure *pendingFigure() const { return m_pending; }
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class Bars;
    models::HomeMode m_mode;
    WeekDays m_week;
    std::function<void()> m_tap;
    QLabel *m_title;
    CountUp *m_amount;
    QList<CountUp *> m_chips;
    QVBoxLayout *m_pendingBox;
    PendingFigure *m_pending = nullptr;
    Bars *m_bars;
};

} // namespace ui
