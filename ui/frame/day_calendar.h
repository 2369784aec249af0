#pragma once

#include <QDate>
#include <QWidget>

class QLabel;
class QPushButton;

namespace ui {

struct DayRange
{
    QDate first, last;
};

// The month calendar of pickDay. Keys: the arrows move the day (in the
// right-to-left grid, left is the next day), Page Up/Down the month, Enter
// confirms the selected day.
class DayCalendar : public QWidget
{
    Q_OBJECT

public:
    DayCalendar(const DayRange &range, const QDate &initial, QWidget *parent = nullptr);
    QDate selected() const { return m_selected; }
    QDate shownMonth() const { return m_month; }
    bool selectable(const QDate &d) const;
    void showMonth(const QDate &firstOfMonth);
    void select(const QDate &d);

    // Selects `d` moved into the range, showing its month.
    void moveTo(const QDate &d);

Q_SIGNALS:
    void picked(const QDate &d);
    void confirmed(const QDate &d);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    DayRange m_range;
    QDate m_selected;
    QDate m_month;
    QLabel *m_title;
    QPushButton *m_prev;
    QPushButton *m_next;
    QWidget *m_grid;
};

} // namespace ui
