/*
 * Declares the card of the day's total and its parts, filled at construction and refreshed through
 * setStats().
 */
#pragma once

#include "data/records/models.h"
#include "ui/frame/kept_paint.h"

#include <QList>
#include <QWidget>

namespace ui {

class CountUp;

// Today's amounts of all three books.
class Today : public QWidget
{
    Q_OBJECT

public:
    explicit Today(const models::HomeStats &stats, QWidget *parent = nullptr);
    void setStats(const models::HomeStats &stats);
    CountUp *total() const { return m_total; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CountUp *m_total;
    // In the order cash, electronic, overruns; setStats() writes by these positions.
    QList<CountUp *> m_lines;
    KeptPaint m_kept;
};

} // namespace ui
