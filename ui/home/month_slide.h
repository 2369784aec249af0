#pragma once

#include <QDate>
#include <QMap>
#include <QString>
#include <QWidget>

#include <optional>

namespace ui {

class CountUp;
class FigureRun;
class Ring;

// The ordinary mode's second page: this month's transfers against the cycle.
class MonthSlide : public QWidget
{
    Q_OBJECT

public:
    explicit MonthSlide(const QMap<QString, qint64> &monthByDay, QWidget *parent = nullptr);
    void setData(const QMap<QString, qint64> &monthByDay);
    // cycle × day of month / days of the month, halves away from zero; none
    // for a cycle of 0.
    static std::optional<qint64> required(qint64 cycle, const QDate &today);
    FigureRun *lines() const { return m_lines; }
    Ring *ring() const { return m_ring; }
    CountUp *done() const { return m_done; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CountUp *m_done;
    FigureRun *m_lines;
    Ring *m_ring;
};

} // namespace ui
