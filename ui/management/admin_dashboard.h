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
