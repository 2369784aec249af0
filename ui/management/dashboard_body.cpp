/*
 * Builds the dashboard's column once and afterwards refills and rearranges the same widgets. The
 * constructor creates the pieces and ties their clicks to the hooks, relayout() fits them to the
 * width, and apply() writes the figures of an overview into them. Visibility is split between the
 * two: relayout() decides on the shortcuts by width, apply() on the banner, the strips and the
 * follow-up list by data and mode. Loading, composing and navigation are left to the owner through
 * m_hooks.
 */
#include "ui/management/dashboard_body.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/entrance.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include "ui/frame/page_body.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/scroll_hint.h"
#include "ui/frame/shell.h"
#include "ui/frame/widgets.h"
#include "ui/management/admin_dashboard.h"
#include "ui/management/shared.h"
#include "ui/management/dashboard_drawing.h"
#include "ui/management/dashboard_follow_list.h"
#include "ui/management/dashboard_hero.h"
#include "ui/management/dashboard_panel.h"
#include "ui/management/dashboard_quiet.h"
#include "ui/management/dashboard_shortcuts.h"
#include "ui/management/dashboard_strip.h"
#include "ui/management/dashboard_tile.h"
#include "ui/management/dashboard_top_panel.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_select.h"
#include "ui/management/holiday_banner.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace models;

namespace ui::dashboard {

Body::Body(LoadedView *view, Hooks hooks, QWidget *parent)
    : QWidget(parent)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("DashboardBody"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = scrollingArea(this, QStringLiteral("DashboardScroll"));
    outer->addWidget(m_scroll);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("DashboardColumn"));
    auto *col = new QVBoxLayout(m_column);
    col->setSpacing(14);

    // The banner starts with an empty holiday and stays hidden until apply() finds one. Its
    // entrance is what gets hidden, because that is the item the column lays out.
    m_banner = new HolidayBanner(Holiday{}, m_column);
    m_bannerBox = enter(m_banner);
    col->addWidget(m_bannerBox);
    m_bannerBox->hide();

    // The hero composes without a follow-up entry, which addresses all branches; the follow-up
    // list further down passes the entry that was picked.
    m_hero = new Hero(view, [this] { m_hooks.compose(std::nullopt); }, m_hooks.reload, m_column);
    col->addWidget(enter(m_hero));

    m_shortcuts = new Shortcuts(Shortcuts::itemsFor(Cloud::isSysadmin(), GovScope::director()), m_hooks.open, m_column);
    m_shortcutsBox = enter(m_shortcuts);
    col->addWidget(m_shortcutsBox);

    auto *tiles = new QWidget(m_column);
    tiles->setObjectName(QStringLiteral("Tiles"));
    m_tileGrid = new QGridLayout(tiles);
    m_tileGrid->setContentsMargins(0, 0, 0, 0);
    m_tileGrid->setSpacing(12);
    // The tiles are created here but not yet placed. m_columns starts at 0, so the first
    // relayout() sees a changed column count and puts them in the grid.
    for (int i = 0; i < 4; ++i)
        m_tiles << new Tile(tiles);
    col->addWidget(enter(tiles));

    m_stripsBox = new QWidget(m_column);
    m_strips = new QBoxLayout(QBoxLayout::LeftToRight, m_stripsBox);
    m_strips->setContentsMargins(0, 0, 0, 0);
    m_strips->setSpacing(12);
    // Returns a callback that holds `this` and the mode by value, so it stays valid after this
    // local is gone.
    auto switchTo = [this](admin_dashboard::AdminMode m) { return [this, m] { m_hooks.switchMode(m); }; };
    m_overrunsStrip = new Strip(Strip::Kind::overruns, switchTo(admin_dashboard::AdminMode::overruns), m_stripsBox);
    m_electronicStrip =
        new Strip(Strip::Kind::electronic, switchTo(admin_dashboard::AdminMode::electronic), m_stripsBox);
    m_strips->addWidget(m_overrunsStrip);
    m_strips->addWidget(m_electronicStrip);
    col->addWidget(enter(m_stripsBox));
    m_backStrip = new Strip(Strip::Kind::back, switchTo(admin_dashboard::AdminMode::ordinary), m_column);
    m_backBox = enter(m_backStrip);
    col->addWidget(m_backBox);

    auto *panels = new QWidget(m_column);
    m_panels = new QBoxLayout(QBoxLayout::LeftToRight, panels);
    m_panels->setContentsMargins(0, 0, 0, 0);
    m_panels->setSpacing(14);
    m_followPanel = new Panel(QStringLiteral("تحتاج متابعة"), QStringLiteral("كل الأفرع"),
                              [this] { m_hooks.open(Dest::branches); }, panels);
    m_followPanel->setObjectName(QStringLiteral("FollowPanel"));
    // The quiet line and the list share the panel; apply() shows exactly one of them, depending on
    // whether there are follow-ups.
    m_followQuiet = new Quiet(m_followPanel);
    m_followQuiet->setText(QStringLiteral("لا يوجد فرع متأخر بالترحيل"));
    m_follow = new FollowList([this](const FollowUp &e) { m_hooks.compose(e); }, m_followPanel);
    m_followPanel->content()->addWidget(m_followQuiet);
    m_followPanel->content()->addWidget(m_follow);
    m_top = new TopPanel([this] { m_hooks.open(Dest::ranking); }, panels);
    m_panels->addWidget(m_followPanel, 1);
    m_panels->addWidget(m_top, 1);
    col->addWidget(enter(panels));
    col->addStretch(1);

    // relayout() caps its width at the same 1200, so the two numbers must change together.
    auto *page = new PageBody(m_column, 1200);
    m_scroll->setWidget(page);
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] { restyle(this); });
    // This comes last because relayout() uses the scroll area, hero, shortcuts, tiles, strips and
    // panels, which must all exist by then.
    relayout();
}

// Wraps a part in an Entrance numbered by how many came before it: the banner gets 0, the hero 1,
// the shortcuts 2. The order of the calls is therefore the order of the numbers. Callers add the
// returned wrapper to the column, not the part, and hide the wrapper when the part should go.
QWidget *Body::enter(QWidget *part)
{
    auto *e = new Entrance(int(m_entrances.size()), part, m_column);
    // A part hidden for this mode or width leaves no gap.
    QSizePolicy sp = e->sizePolicy();
    sp.setRetainSizeWhenHidden(false);
    e->setSizePolicy(sp);
    m_entrances << e;
    return e;
}

bool Body::stripsSideBySide() const { return m_strips->direction() == QBoxLayout::LeftToRight; }
bool Body::panelsSideBySide() const { return m_panels->direction() == QBoxLayout::LeftToRight; }

void Body::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Before the body sits in its final window, window() can be another widget with another width, so
// the layout is worked out again on show.
void Body::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    relayout();
}

// Uses two widths: the window's for the narrow form, and the column's own room for everything
// placed side by side. With a window of at least 600 and a viewport of 880, side is 20 and avail
// is 880 - 40 = 840: two tile columns, strips side by side (from 760), panels stacked (below 860).
// A viewport of 1300 is capped to 1200, so avail is 1160 and everything sits side by side with
// four tile columns.
void Body::relayout()
{
    const int windowWidth = window() ? window()->width() : width();
    const bool narrow = windowWidth < 600;
    const int side = narrow ? 16 : 20;
    // The cast holds only while the constructor gives m_column a QVBoxLayout.
    auto *col = static_cast<QVBoxLayout *>(m_column->layout());
    col->setContentsMargins(side, 16, side, 16 + barRoom(this));
    const int avail = qMin(1200, m_scroll->viewport()->width()) - 2 * side;
    m_narrow = narrow;
    m_hero->setNarrow(narrow);
    m_shortcutsBox->setVisible(narrow);
    const int columns = avail >= 900 ? 4 : 2;
    // Resizes come often, so the grid is rebuilt only when the column count changes.
    if (columns != m_columns) {
        m_columns = columns;
        for (Tile *t : m_tiles)
            m_tileGrid->removeWidget(t);
        // The last tile, index 3, lands in row 0, column 3 with four columns, and in row 1, column
        // 1 with two.
        for (int i = 0; i < m_tiles.size(); ++i)
            m_tileGrid->addWidget(m_tiles[i], i / columns, i % columns);
        // All four columns are set each time: after going from four to two, columns 2 and 3 would
        // otherwise keep their stretch and hold half the width empty.
        for (int c = 0; c < 4; ++c)
            m_tileGrid->setColumnStretch(c, c < columns ? 1 : 0);
    }
    m_strips->setDirection(avail >= 760 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_panels->setDirection(avail >= 860 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

void Body::apply(const AdminOverview &scoped)
{
    const admin_dashboard::AdminMode mode = admin_dashboard::adminMode();
    // Most figures below come from `view`, the overview for the current mode. `scoped` is still
    // needed where a mode shows figures from another: the electronic share and the ordinary mode's
    // strips.
    const AdminOverview view = scoped.view(mode);
    const bool ordinary = mode == admin_dashboard::AdminMode::ordinary;
    const bool sysadmin = Cloud::isSysadmin();

    if (view.holiday) {
        m_banner->setHoliday(*view.holiday);
        m_bannerBox->show();
    } else {
        m_bannerBox->hide();
    }
    m_hero->apply(view);

    // 1. Late money.
    const int late = int(view.late(CycleGrade::low).size());
    const int warned = int(view.late(CycleGrade::minimum).size());
    // A spec gives its main figure either as an amount or, beside nullopt, as ready text. Here 2
    // late and 3 warned days give a red tile with 5 days in total and "2" and "3" in the line
    // below; with none of either it is green.
    Tile::Spec t1{QStringLiteral("running_with_errors"),
                  gradeOfCounts(late > 0, warned > 0),
                  QStringLiteral("مبالغ متأخرة"),
                  std::nullopt,
                  late + warned > 0 ? QString::number(late + warned) + QStringLiteral(" يوم") : QStringLiteral("لا يوجد"),
                  late + warned > 0 ? QString::number(late) + QStringLiteral(" أحمر • ") + QString::number(warned)
                                          + QStringLiteral(" برتقالي")
                                    : QStringLiteral("كل المستلم يُرحَّل في وقته"),
                  Dest::branches};
    m_tiles[0]->set(t1);
    // 2. Pending now.
    m_tiles[1]->set({QStringLiteral("account_balance_wallet"), PaletteOf::pal().accent2,
                     QStringLiteral("غير مرحّلة الآن"), view.pendingTotal(), QString(),
                     QString::number(view.pending.size()) + QStringLiteral(" يوم مستلم في الأفرع"), Dest::branches});
    // 3. By mode.
    if (view.forOverruns) {
        // The cash part is the tile's main amount, and the electronic part goes into the line
        // below it.
        const auto [cash, el] = view.overrunsMonth();
        m_tiles[2]->set({QStringLiteral("call_split"), PaletteOf::overrun(), QStringLiteral("النقدية والإلكترونية"), cash,
                         QString(), QStringLiteral("الإلكترونية ") + format::money(el) + dinar, Dest::overruns});
    } else if (view.forElectronic) {
        // The share needs the ordinary view as its whole, since `view` holds the electronic mode's
        // figures. No share shows as a dash; 12.34 shows as 12.3%.
        const AdminOverview whole = scoped.ordinaryView();
        const auto share = AdminOverview::electronicShare(view, whole);
        m_tiles[2]->set({QStringLiteral("pie_chart"), PaletteOf::electronic(), QStringLiteral("من جباية الشهر"),
                         std::nullopt, share ? QString::number(*share, 'f', 1) + QLatin1Char('%') : QStringLiteral("—"),
                         QStringLiteral("من ") + format::money(whole.monthTotal()) + dinar
                             + QStringLiteral(" نقدي وإلكتروني"),
                         Dest::branches});
    } else {
        // The text counts the good branches, but the colour follows the worst grade present: 5
        // good and 1 at the minimum reads as 5 good, in orange.
        const GradeCounts g = view.gradeCounts();
        m_tiles[2]->set({QStringLiteral("donut_large"), gradeOfCounts(g.low > 0, g.minimum > 0),
                         QStringLiteral("النسبة الشهرية"), std::nullopt, QString::number(g.good) + QStringLiteral(" جيد"),
                         QString::number(g.minimum) + QStringLiteral(" حد أدنى • ") + QString::number(g.low)
                             + QStringLiteral(" منخفض"),
                         Dest::cycle});
    }
    // 4. By role.
    if (sysadmin) {
        m_tiles[3]->set({QStringLiteral("dataset"), PaletteOf::pal().accent, QStringLiteral("بيانات الحسابات"),
                         std::nullopt, QStringLiteral("ح.ط و 01"), QStringLiteral("رفع السجلات وتقارير الحجز"), Dest::accountsData});
    } else {
        // Unread notices are passed as the orange flag only, so this tile never turns red.
        const int unread = view.unreadByAll();
        m_tiles[3]->set({QStringLiteral("campaign"), gradeOfCounts(false, unread > 0), QStringLiteral("التبليغات"),
                         std::nullopt, QString::number(view.notices.size()) + QStringLiteral(" مُرسل"),
                         unread > 0 ? QString::number(unread) + QStringLiteral(" لم تُقرأ من كل الأفرع بعد")
                                    : QStringLiteral("كلها مقروءة"),
                         Dest::notices});
    }

    // Strips: the ordinary mode's two read the scope-cut overview itself.
    const QString month = format::monthLabel(AdminOverview::currentMonth());
    // An amount of 0 or less is put in words. The month totals in the strips skip this helper and
    // show a zero as a figure.
    const auto orNone = [](qint64 amount) {
        return amount > 0 ? format::money(amount) + dinar : QStringLiteral("لا يوجد");
    };
    const auto daysOrNone = [](int n) { return n > 0 ? QString::number(n) + QStringLiteral(" يوم") : QStringLiteral("لا يوجد"); };
    // Only the current mode's strips are filled. The hidden ones keep their old texts, so a mode
    // switch must be followed by apply().
    if (ordinary) {
        const OverrunsStripFigures o = scoped.overrunsStrip();
        m_overrunsStrip->setPairs({{QStringLiteral("تجاوزات ") + month, format::money(o.total()) + dinar},
                                   {QStringLiteral("النقدية"), format::money(o.cash)},
                                   {QStringLiteral("الإلكترونية"), format::money(o.electronic)},
                                   {QStringLiteral("غير مرحّلة الآن"), orNone(o.pending)},
                                   {QStringLiteral("متأخرة"), daysOrNone(o.lateDays)}});
        const ElectronicStripFigures e = scoped.electronicStrip();
        m_electronicStrip->setPairs({{QStringLiteral("الإلكترونية ") + month, format::money(e.month) + dinar},
                                     {QStringLiteral("غير مرحّلة الآن"), orNone(e.pending)},
                                     {QStringLiteral("متأخرة"), daysOrNone(e.lateDays)}});
    } else {
        // One strip serves both other modes, and any mode that is not electronic gets the overruns
        // wording.
        m_backStrip->setPairs({{QStringLiteral("الأصولي"), view.forElectronic
                                                                ? QStringLiteral("أنت في الجباية الإلكترونية — العودة إلى الجباية الأصولية")
                                                                : QStringLiteral("أنت في نظام المتجاوزين — العودة إلى الجباية الأصولية")}});
    }
    // The strips' entrance was not kept in a member, so it is reached as the box's parent. This
    // relies on the box staying directly inside its entrance: put straight into m_column, it would
    // hide the whole column.
    m_stripsBox->parentWidget()->setVisible(ordinary);
    m_backBox->setVisible(!ordinary);

    const QList<FollowUp> follow = view.followUps();
    m_followQuiet->setVisible(follow.isEmpty());
    m_follow->setVisible(!follow.isEmpty());
    m_follow->setEntries(follow, GovScope::director());
    m_top->apply(view);
    m_hasData = true;
}

} // namespace ui::dashboard
