#pragma once

#include <QWidget>

#include <functional>

namespace ui {

class CountUp;

// The year's total of the cash and electronic books; a tap opens the
// annual inventory.
class YearSoFarCard : public QWidget
{
    Q_OBJECT

public:
    YearSoFarCard(qint64 total, std::function<void()> onTap, QWidget *parent = nullptr);
    void setTotal(qint64 total);
    CountUp *total() const { return m_total; }
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CountUp *m_total;
    std::function<void()> m_tap;
};

} // namespace ui
