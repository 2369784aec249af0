#pragma once

#include "ui/management/admin_overview.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace ui {

class LoadedView;

namespace dashboard {
class Body;
}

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

// The management roles' home tab: the holiday banner, the header with the
// month's and the year's collection, the narrow screens' shortcuts, four
// tiles, the mode strips, the branches that need following up and the
// month's ranking. Built once; each new load, scope or mode goes into the
// widgets in place.
class AdminDashboard : public QWidget
{
    Q_OBJECT

public:
    using Load = std::function<QCoro::Task<AdminOverview>()>;
    explicit AdminDashboard(QWidget *parent = nullptr);
    // Over another source of overviews (tests, benchmarks).
    explicit AdminDashboard(Load load, QWidget *parent = nullptr);
    ~AdminDashboard() override;

    void reload();
    LoadedView *view() const { return m_view; }
    dashboard::Body *body() const;
    // Whether the load last started began in the violations mode.
    bool startedInOverruns() const;

private:
    void follow();
    struct State;
    std::shared_ptr<State> m_state;
    LoadedView *m_view;
    bool m_reloadScheduled = false;
};

namespace dashboard {

// What the header calls the page for the signed-in role.
QString heroTitle();
// The mode word of the header's line.
QString modeWord(const AdminOverview &view);

} // namespace dashboard

} // namespace ui
