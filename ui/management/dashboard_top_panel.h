/*
 * Declares the ranking panel, which keeps the last overview and the user's pick so that it can
 * rebuild its lines when either changes.
 */
#pragma once

#include "ui/management/admin_overview.h"
#include "ui/management/dashboard_panel.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace ui {

class GovSelect;

namespace dashboard {

class RankLine;
class Quiet;

// The month's ranking, by governorate or by branch, with its own pick.
class TopPanel : public Panel
{
    Q_OBJECT

public:
    explicit TopPanel(std::function<void()> openRanking, QWidget *parent = nullptr);
    void apply(const AdminOverview &view);
    std::optional<QString> pick() const { return m_pick; }
    void setPick(const std::optional<QString> &governorate);
    bool governoratesCase() const;
    GovSelect *menu() const { return m_menu; }
    QList<RankLine *> lines() const;
    Quiet *quiet() const { return m_quiet; }

private:
    void refill();
    // Kept even while a scope is chosen, when refill() ignores it; it applies again once the scope
    // is cleared.
    std::optional<QString> m_pick;
    // Empty until the first apply(); refill() does nothing before that.
    std::optional<AdminOverview> m_view;
    GovSelect *m_menu;
    Quiet *m_quiet;
    QList<RankLine *> m_lines;
};

} // namespace dashboard

} // namespace ui
