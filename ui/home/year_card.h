/*
 * Declares the card for one year: it is built from a year, that year's sums, a flag for the
 * current year and a tap callback, and while the sums can be replaced later, the year and the flag
 * have no setter.
 */
#pragma once

#include "data/records/models.h"

#include <QWidget>

#include <functional>

namespace ui {

class CountUp;

// One year of the list; a tap (or Enter) runs `onTap`.
class YearCard : public QWidget
{
    Q_OBJECT

public:
    YearCard(int year, const models::LoadSums &sums, bool current, std::function<void()> onTap,
             QWidget *parent = nullptr);
    int year() const { return m_year; }
    bool current() const { return m_current; }
    QString stateText() const;
    qint64 total() const;
    void setSums(const models::LoadSums &sums);
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_year;
    bool m_current;
    std::function<void()> m_onTap;
    CountUp *m_total;
};

} // namespace ui
