#pragma once

#include "ui/frame/shell.h"
#include "ui/management/admin_overview.h"
#include "ui/management/dashboard_follow_list.h"
#include "ui/management/dashboard_hero.h"
#include "ui/management/dashboard_quiet.h"
#include "ui/management/dashboard_shortcuts.h"
#include "ui/management/dashboard_strip.h"
#include "ui/management/dashboard_tile.h"
#include "ui/management/dashboard_top_panel.h"

#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QGridLayout;
class QScrollArea;

namespace ui {

class HolidayBanner;
class LoadedView;

namespace dashboard {

// The dashboard page's scrolling column: every piece of the dashboard
// (the headers above), built once. Each piece takes new figures in place,
// so a reload or a change of scope or mode keeps scroll, focus, the
// follow-up list's length and the ranking's pick, and replays no entrance.
class Body : public QWidget
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<void()> reload;
        std::function<void(const std::optional<FollowUp> &)> compose; // none: to all branches
        std::function<void(admin_dashboard::AdminMode)> switchMode;
        std::function<void(Dest)> open;
    };
    Body(LoadedView *view, Hooks hooks, QWidget *parent = nullptr);
    // The overview cut to the scope; the mode is read from the settings.
    void apply(const AdminOverview &scoped);
    void relayout();

    QScrollArea *scrollArea() const { return m_scroll; }
    Hero *hero() const { return m_hero; }
    QList<Tile *> tiles() const { return m_tiles; }
    Strip *overrunsStrip() const { return m_overrunsStrip; }
    Strip *electronicStrip() const { return m_electronicStrip; }
    Strip *backStrip() const { return m_backStrip; }
    FollowList *followList() const { return m_follow; }
    Panel *followPanel() const { return m_followPanel; }
    Quiet *followQuiet() const { return m_followQuiet; }
    TopPanel *topPanel() const { return m_top; }
    Shortcuts *shortcuts() const { return m_shortcuts; }
    HolidayBanner *banner() const { return m_banner; }
    QWidget *bannerBox() const { return m_bannerBox; }
    QList<QWidget *> entrances() const { return m_entrances; }
    int tileColumns() const { return m_columns; }
    bool stripsSideBySide() const;
    bool panelsSideBySide() const;
    bool narrow() const { return m_narrow; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *enter(QWidget *part);
    Hooks m_hooks;
    QScrollArea *m_scroll;
    QWidget *m_column;
    HolidayBanner *m_banner;
    QWidget *m_bannerBox;
    Hero *m_hero;
    Shortcuts *m_shortcuts;
    QWidget *m_shortcutsBox;
    QGridLayout *m_tileGrid;
    QList<Tile *> m_tiles;
    int m_columns = 0;
    QBoxLayout *m_strips;
    QWidget *m_stripsBox;
    Strip *m_overrunsStrip;
    Strip *m_electronicStrip;
    Strip *m_backStrip;
    QWidget *m_backBox;
    QBoxLayout *m_panels;
    Panel *m_followPanel;
    FollowList *m_follow;
    Quiet *m_followQuiet;
    TopPanel *m_top;
    QList<QWidget *> m_entrances;
    bool m_narrow = false;
    bool m_hasData = false;
};

} // namespace dashboard

} // namespace ui
