#pragma once

#include "data/records/server_records.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QTimer;

namespace ui {

// The holiday switch of the department's dashboard header: "وضع العطلة".
// A tap switches today's holiday on (a short form) or off; it stays busy
// from the switch until the reload after it has settled, so a second tap
// never acts on the old state. A 500 ms press or the menu key opens the
// holidays page.
class HolidayToggle : public QAbstractButton
{
    Q_OBJECT

public:
    HolidayToggle(std::function<void()> reload, QWidget *parent = nullptr);
    void setHoliday(const std::optional<models::Holiday> &holiday);
    std::optional<models::Holiday> holiday() const { return m_holiday; }
    bool busy() const { return m_busy; }
    // Busy until `settled` comes (the dashboard's reload).
    void holdUntilSettled();
    void release();
    QString text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QCoro::Task<> switchOn();
    QCoro::Task<> switchOff();
    QCoro::Task<> openHolidays();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void tapped();
    void follow();
    std::optional<models::Holiday> m_holiday;
    std::function<void()> m_reload;
    bool m_busy = false;
    bool m_held = false;
    bool m_longFired = false;
    QTimer *m_long;
};

} // namespace ui
