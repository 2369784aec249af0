// The dashboard screen over hand-made overviews: what each role and mode
// shows, the controls, and updates in place.
#include "management_fixture.h"

#include "ui/frame/count_up.h"
#include "ui/frame/entrance.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/more_button.h"
#include "ui/frame/page_stack.h"
#include "ui/frame/shell.h"
#include "ui/roles/sysadmin_shell.h"
#include "ui/management/admin_dashboard.h"
#include "ui/management/dashboard_body.h"
#include "ui/management/dashboard_follow_list.h"
#include "ui/management/dashboard_hero.h"
#include "ui/management/dashboard_rank_line.h"
#include "ui/management/dashboard_shortcuts.h"
#include "ui/management/dashboard_strip.h"
#include "ui/management/dashboard_tile.h"
#include "ui/management/dashboard_top_panel.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_select.h"
#include "ui/management/holidays.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "data/store/repo_error.h"

using namespace models;
using namespace ui;
using namespace ui::dashboard;
using mgmt::branch;
using mgmt::pendingDay;
using mgmt::sums;

namespace {

// Drives the dashboard widgets with overviews built in memory, so that each expected figure can be
// worked out from the test data. A test sets the role and settings, puts an overview in a Feed and
// calls make(), which opens the window and waits for the dashboard's body. Later steps change the
// feed and reload, tap a strip, or write a setting, then wait until the view is no longer busy
// before reading widgets. The load counter in Feed tells a fresh load from a re-cut of the result
// already held. A Feed has to outlive the dashboards that load through it.
const QString march = QStringLiteral("2026-03");

// 30 branches over two governorates, 25 of them late, some collection.
AdminOverview busyOverview(int late = 25)
{
    // Even numbers go to البصرة and odd ones to ميسان, 15 branches each. The tests rely on this
    // split: b01 and b03 belong to ميسان, b00 and b02 to البصرة.
    AdminOverview o;
    for (int i = 0; i < 30; ++i) {
        // The number is padded to two digits, so i = 3 gives b03 and i = 12 gives b12. Tests look
        // rows up by these exact ids.
        const QString id = QStringLiteral("b%1").arg(i, 2, 10, QLatin1Char('0'));
        o.branches << branch(id, i % 2 ? QStringLiteral("ميسان") : QStringLiteral("البصرة"), 1000,
                             QStringLiteral("فرع مبيعات رقم %1").arg(i));
        // Cash collection rises with the number, from 0 for b00 to 2900 for b29, and the
        // electronic figure is a tenth of it. A test that wants another branch on top has to
        // exceed 2900.
        o.collection[id][march] = sums(100 * i);
        o.electronic[id][march] = sums(10 * i);
        if (i < late)
            o.pending << pendingDay(id, Channel::cash, 1000 + i, 6 + i % 3);
    }
    // Appended after the loop, so pending[i] stays the cash entry of branch i for every i below
    // late. Putting this entry first would shift the indexes that
    // AnUpdateShowsWhatAFreshBuildShows edits.
    o.pending << pendingDay(QStringLiteral("b00"), Channel::overruns, 700, 9);
    // Two months' worth of figures for one ميسان branch, cash and electronic kept apart. The strip
    // of the ordinary mode shows the 500 alone, while the tile of the overruns mode shows 500 + 20
    // = 520 with the electronic 300 beneath it.
    o.overrunMonths << mgmt::overrunMonth(QStringLiteral("b01"), march, TransferScope::overruns, 500, 20)
                    << mgmt::overrunMonth(QStringLiteral("b01"), march, TransferScope::eOverruns, 300, 0);
    return o;
}

struct Feed
{
    // Read when a load runs, not when the dashboard is made. Assigning a new overview therefore
    // changes nothing on screen until the next reload.
    AdminOverview next;
    // Counts the loads started. Tests compare it before and after an action to prove that the
    // action loaded once or not at all.
    int loads = 0;
    AdminDashboard::Load load()
    {
        // The closure holds a pointer to this Feed, not a copy, which is what lets a test swap the
        // overview between loads. The Feed must stay at its address for as long as the dashboard
        // may load.
        return [this]() -> QCoro::Task<AdminOverview> {
            ++loads;
            AdminOverview copy = next; // a member named in co_return is moved from
            co_return copy;
        };
    }
};

} // namespace

class Dashboard : public ScreenTest
{
protected:
    AdminDashboard *make(Feed &feed, int w = 1360, int h = 860)
    {
        // The window comes first because m_window is the dashboard's parent. Calling make() again
        // replaces the window held there, so a test that still needs the earlier dashboard moves
        // m_window away beforehand.
        window(w, h);
        auto *d = new AdminDashboard(feed.load(), m_window.get());
        hold(d);
        // The load is a coroutine and the body appears only once it has delivered. The events
        // processed afterwards let pending layout and visibility changes happen before a test
        // reads them.
        EXPECT_TRUE(mgmt::waitFor([d] { return d->body() != nullptr; }));
        QCoreApplication::processEvents();
        return d;
    }
};

TEST_F(Dashboard, AReloadAndANotificationUpdateInPlace)
{
    role(QStringLiteral("director"));
    Feed feed;
    feed.next = busyOverview();
    AdminDashboard *d = make(feed, 1360, 700);
    Body *body = d->body();
    ASSERT_NE(body, nullptr);
    FollowList *follow = body->followList();
    // b00 has two pending entries, cash and overruns, yet the list counts 25: in the ordinary mode
    // the late cash entries give one row each.
    ASSERT_EQ(follow->count(), 25);
    EXPECT_EQ(follow->visibleRows().size(), 10);
    // Opens the second page of ten, so the later checks can tell a kept list length (20) from one
    // reset to its first page (10).
    follow->moreButton()->press();
    QCoreApplication::processEvents();
    EXPECT_EQ(follow->visibleRows().size(), 20);
    body->topPanel()->setPick(QStringLiteral("ميسان"));
    EXPECT_TRUE(body->topPanel()->title().startsWith(QStringLiteral("أعلى أفرع ميسان")));
    QScrollBar *bar = body->scrollArea()->verticalScrollBar();
    // A scroll bar clamps its value to its maximum. Without this check a short page could hold the
    // bar below 300 and the later comparisons would fail for the wrong reason.
    ASSERT_GT(bar->maximum(), 300);
    bar->setValue(300);
    // Pointers are kept, not contents. Equal pointers after the reload show that the widgets were
    // updated where they stand instead of being built again.
    const QList<QWidget *> entrances = body->entrances();
    QWidget *row = follow->row(QStringLiteral("b03"));
    ASSERT_NE(row, nullptr);

    // New figures: one branch fewer late, more collection.
    feed.next = busyOverview(24);
    // b03 is in ميسان, the governorate picked in the top panel, so its 99999 against at most 2900
    // elsewhere must bring it to the first line. This proves that the kept pick is applied to the
    // new figures.
    feed.next.collection[QStringLiteral("b03")][march] = sums(99999);
    d->reload();
    ASSERT_TRUE(mgmt::waitFor([&] { return !d->view()->busy(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(d->body(), body);
    EXPECT_EQ(body->entrances(), entrances);
    // A progress of 1.0 means the entrance has already finished. An update that replayed the
    // animation would show a lower value here.
    for (QWidget *e : entrances)
        EXPECT_DOUBLE_EQ(static_cast<Entrance *>(e)->progress(), 1.0);
    EXPECT_EQ(bar->value(), 300);
    EXPECT_EQ(follow->count(), 24);
    EXPECT_EQ(follow->visibleRows().size(), 20);
    EXPECT_EQ(follow->row(QStringLiteral("b03")), row);
    EXPECT_EQ(body->topPanel()->pick(), QStringLiteral("ميسان"));
    EXPECT_EQ(body->topPanel()->lines().first()->name(), QStringLiteral("فرع مبيعات رقم 3"));

    // A store notification (another setting) re-cuts the same result in place.
    set(QStringLiteral("keep_place"), QStringLiteral("1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(d->body(), body);
    EXPECT_EQ(bar->value(), 300);
    EXPECT_EQ(follow->visibleRows().size(), 20);
    EXPECT_EQ(body->topPanel()->pick(), QStringLiteral("ميسان"));
    // The scope chosen elsewhere takes effect at once, without a load.
    const int loads = feed.loads;
    // The overview in hand covers both governorates, so narrowing the scope only needs another cut
    // of it. The 15 expected below are the even-numbered branches, b00 to b28.
    GovScope::choose(QStringLiteral("البصرة"));
    QCoreApplication::processEvents();
    EXPECT_EQ(feed.loads, loads);
    EXPECT_EQ(body->hero()->countText(), QStringLiteral("15 فرع مبيعات"));
    EXPECT_EQ(d->body(), body);
}

namespace {

// Everything the dashboard shows, read off its widgets: texts, values, the
// rows' colours, what is hidden.
QStringList shown(Body *b)
{
    // Flattens the screen into strings so that two dashboards can be compared with one equality,
    // and a mismatch prints the differing texts. Anything not added here goes unnoticed by the
    // update test.
    QStringList out;
    Hero *h = b->hero();
    out << h->title() << h->line() << h->countText() << QString::number(h->month()->value())
        << QString::number(h->year()->value());
    // isVisibleTo() asks whether the widget would show if the given ancestor did, so the answer
    // doesn't depend on the window itself being on screen.
    out << QString::number(b->bannerBox()->isVisibleTo(b));
    for (Tile *t : b->tiles())
        out << t->spec().title << t->valueText() << t->spec().subtitle << t->spec().color.name()
            << QString::number(int(t->spec().opens));
    for (Strip *s : {b->overrunsStrip(), b->electronicStrip(), b->backStrip()}) {
        out << QString::number(s->isVisibleTo(b));
        for (const auto &[caption, value] : s->pairs())
            out << caption << value;
    }
    out << QString::number(b->followQuiet()->isVisibleTo(b)) << QString::number(b->followList()->count());
    for (QWidget *row : b->followList()->visibleRows()) {
        // The branch id comes first, so a change in row order is caught even where two rows have
        // the same texts. Hidden labels are left out, while the style sheet is added because it
        // carries the colour.
        out << row->property("branchId").toString();
        for (QLabel *l : row->findChildren<QLabel *>())
            if (l->isVisibleTo(row))
                out << l->objectName() + QLatin1Char('=') + l->text() + QLatin1Char(' ') + l->styleSheet();
    }
    if (MoreButton *more = b->followList()->moreButton())
        out << more->text();
    TopPanel *top = b->topPanel();
    out << top->title() << QString::number(top->quiet()->isVisibleTo(b)) << top->quiet()->text();
    // Lines are taken in panel order with rank, name, percentage and bar, so a line that kept an
    // old value in any one of these breaks the comparison.
    for (RankLine *l : top->lines())
        out << QString::number(l->rank()) << l->name() << l->percentText() << QString::number(l->barTarget());
    return out;
}

} // namespace

TEST_F(Dashboard, AnUpdateShowsWhatAFreshBuildShows)
{
    role(QStringLiteral("director"));
    // The second overview differs from the first in several ways at once: b24 is no longer late,
    // b03 leads the collection, two ages drop, a notice appears and b02 gains overruns. Each
    // should reach the widgets through an update alone.
    AdminOverview second = busyOverview(24);
    second.collection[QStringLiteral("b03")][march] = sums(99999);
    second.pending[5].workAge = 4;  // b05 now orange, shown
    second.pending[15].workAge = 3; // b15 orange, beyond the first ten
    second.notices << Notice{};
    second.overrunMonths << mgmt::overrunMonth(QStringLiteral("b02"), march, TransferScope::overruns, 900, 0);
    for (const char *mode : {"ordinary", "electronic", "overruns"}) {
        // Written before the dashboard is made, so the screen opens in this mode and the reload
        // below is tested inside it.
        SCOPED_TRACE(mode);
        set(QStringLiteral("admin_mode"), QString::fromUtf8(mode));
        Feed feed;
        feed.next = busyOverview();
        AdminDashboard *d = make(feed);
        Body *body = d->body();
        const QList<Tile *> tiles = body->tiles();
        const QList<RankLine *> lines = body->topPanel()->lines();
        Hero *hero = body->hero();
        QWidget *kept = body->followList()->row(QStringLiteral("b07"));
        QWidget *changed = body->followList()->row(QStringLiteral("b05"));
        const QStringList before = shown(body);

        feed.next = second;
        d->reload();
        ASSERT_TRUE(mgmt::waitFor([&] { return !d->view()->busy(); }));
        QCoreApplication::processEvents();
        ASSERT_EQ(d->body(), body);
        const QStringList updated = shown(body);
        // Guards the test itself: if the new overview changed nothing visible in this mode, the
        // later comparison with a fresh build would prove nothing.
        EXPECT_NE(updated, before);
        EXPECT_EQ(body->tiles(), tiles);
        EXPECT_EQ(body->hero(), hero);
        // The lists compare by pointer, so the tiles, lines and rows must be the same widgets as
        // before although their contents changed.
        EXPECT_EQ(body->topPanel()->lines(), lines);
        EXPECT_EQ(body->followList()->row(QStringLiteral("b07")), kept);
        EXPECT_EQ(body->followList()->row(QStringLiteral("b05")), changed);
        for (QWidget *e : body->entrances())
            EXPECT_DOUBLE_EQ(static_cast<Entrance *>(e)->progress(), 1.0);

        // Keeps the updated dashboard alive while make() fills m_window with a second one. It is
        // declared after feed, and locals are destroyed in reverse order, so this window goes
        // before the feed it loads from.
        const std::unique_ptr<QWidget> updatedWindow = std::move(m_window);
        Feed fresh;
        fresh.next = second;
        Body *other = make(fresh)->body();
        EXPECT_EQ(updated, shown(other));
        // The rows "more" brings in were never filled before: they show the
        // new result too.
        if (body->followList()->moreButton() && other->followList()->moreButton()) {
            // Both lists are opened by a page, since a comparison of the first ten rows can't
            // reach b15, whose age also changed.
            body->followList()->moreButton()->press();
            other->followList()->moreButton()->press();
            QCoreApplication::processEvents();
            EXPECT_EQ(shown(body), shown(other));
        }
        m_window.reset(); // before its feed goes: the next mode would reload it
    }
}

TEST_F(Dashboard, ModesByStripAndByTheViolationsSetting)
{
    role(QStringLiteral("admin"), QStringLiteral("ميسان"));
    Feed feed;
    feed.next = busyOverview();
    AdminDashboard *d = make(feed);
    Body *body = d->body();
    EXPECT_TRUE(body->hero()->line().startsWith(QStringLiteral("جباية ")));
    EXPECT_TRUE(body->hero()->line().endsWith(QStringLiteral(" — كل الأفرع")));
    EXPECT_EQ(body->tiles()[2]->spec().title, QStringLiteral("النسبة الشهرية"));
    EXPECT_TRUE(body->overrunsStrip()->isVisibleTo(d));
    EXPECT_FALSE(body->backStrip()->isVisibleTo(d));
    // The violations strip of the ordinary mode: ميسان's b01 only.
    EXPECT_EQ(body->overrunsStrip()->pairs().value(1).second, QStringLiteral("500"));

    // Taken just before the tap. Changing the mode writes a setting and also asks for a reload,
    // and the count shows that the two end in a single load.
    int loads = feed.loads;
    body->overrunsStrip()->tap();
    ASSERT_TRUE(mgmt::waitFor([&] { return !d->view()->busy(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(admin_dashboard::adminMode(), admin_dashboard::AdminMode::overruns);
    EXPECT_EQ(feed.loads, loads + 1); // one load, not one per notice of the change
    EXPECT_TRUE(d->startedInOverruns());
    EXPECT_TRUE(body->hero()->line().startsWith(QStringLiteral("تجاوزات ")));
    EXPECT_EQ(body->tiles()[2]->spec().title, QStringLiteral("النقدية والإلكترونية"));
    // 500 + 20 from the cash overruns of b01. The electronic 300 must not be added in, which would
    // read 820; it goes to the subtitle.
    EXPECT_EQ(body->tiles()[2]->valueText(), QStringLiteral("520 د.ع")); // cash only
    EXPECT_EQ(body->tiles()[2]->spec().subtitle, QStringLiteral("الإلكترونية 300 د.ع"));
    EXPECT_TRUE(body->backStrip()->isVisibleTo(d));
    EXPECT_EQ(body->backStrip()->pairs().first().second,
              QStringLiteral("أنت في نظام المتجاوزين — العودة إلى الجباية الأصولية"));

    loads = feed.loads;
    body->backStrip()->tap();
    ASSERT_TRUE(mgmt::waitFor([&] { return !d->view()->busy(); }));
    EXPECT_EQ(admin_dashboard::adminMode(), admin_dashboard::AdminMode::ordinary);
    EXPECT_EQ(feed.loads, loads + 1);

    body->electronicStrip()->tap();
    ASSERT_TRUE(mgmt::waitFor([&] { return !d->view()->busy(); }));
    EXPECT_TRUE(body->hero()->line().startsWith(QStringLiteral("الجباية الإلكترونية ")));
    EXPECT_EQ(body->tiles()[2]->spec().title, QStringLiteral("من جباية الشهر"));

    // The "التجاوزات" destination only writes the setting: the dashboard
    // loads again by itself, once.
    admin_dashboard::setAdminMode(admin_dashboard::AdminMode::ordinary);
    QCoreApplication::processEvents();
    // The baseline is read after the events of the switch back to ordinary have run, so that
    // change isn't counted with the next one.
    loads = feed.loads;
    admin_dashboard::setAdminOverrun();
    // Waiting for "not busy" alone could succeed before the setting's notice has started the load.
    // Asking for a higher count as well makes sure that the load has begun and ended.
    ASSERT_TRUE(mgmt::waitFor([&] { return feed.loads > loads && !d->view()->busy(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(feed.loads, loads + 1);
    EXPECT_TRUE(body->hero()->line().startsWith(QStringLiteral("تجاوزات ")));
    EXPECT_EQ(d->body(), body);
}

TEST_F(Dashboard, ElectronicModeWithoutCollectionReadsADash)
{
    role(QStringLiteral("admin"), QStringLiteral("ميسان"));
    set(QStringLiteral("admin_mode"), QStringLiteral("electronic"));
    Feed feed;
    // One branch with no collection and nothing pending. The electronic share would be zero out of
    // zero, so the tile shows a dash instead of a percentage.
    feed.next.branches = {branch("x", QStringLiteral("ميسان"), 100)};
    AdminDashboard *d = make(feed);
    EXPECT_EQ(d->body()->tiles()[2]->valueText(), QStringLiteral("—"));
    EXPECT_EQ(d->body()->tiles()[0]->valueText(), QStringLiteral("لا يوجد"));
    EXPECT_EQ(d->body()->tiles()[0]->spec().subtitle, QStringLiteral("كل المستلم يُرحَّل في وقته"));
    EXPECT_EQ(d->body()->topPanel()->quiet()->text(), QStringLiteral("لم يُرحَّل شيء هذا الشهر بعد"));
    EXPECT_TRUE(d->body()->followQuiet()->isVisibleTo(d));
}

// With no branch at all, the ranking's quiet line names the governorate only
// where one is in view: over every governorate there is none to name.
TEST_F(Dashboard, NoBranchesNamesAGovernorateOnlyWhereOneIsInView)
{
    const QString one = QStringLiteral("لا توجد أفرع في هذه المحافظة بعد");
    const QString all = QStringLiteral("لا توجد أفرع بعد");
    const struct
    {
        const char *role;
        const char *governorate; // the account's own
        const char *chosen;      // the scope a director chose, "" for all
        const char *pick;        // the panel's pick, "" for none
        // A reference to one of the two strings above, which are declared earlier in the same
        // function and so outlive the array.
        const QString &quiet;
    } cases[] = {
        {"admin", "ميسان", "", "", one},
        {"admin", "", "", "", all},
        {"director", "", "البصرة", "", one},
        {"director", "", "", "ميسان", one},
    };
    for (const auto &c : cases) {
        role(QString::fromUtf8(c.role), QString::fromUtf8(c.governorate));
        // The first character decides: an empty string becomes no scope at all. Setting it on
        // every pass also clears the البصرة chosen by the third case before the fourth one runs.
        GovScope::choose(*c.chosen ? std::optional<QString>(QString::fromUtf8(c.chosen)) : std::nullopt);
        Feed feed;
        AdminDashboard *d = make(feed);
        if (*c.pick)
            d->body()->topPanel()->setPick(QString::fromUtf8(c.pick));
        QCoreApplication::processEvents();
        EXPECT_EQ(d->body()->topPanel()->quiet()->text(), c.quiet) << c.role << " " << c.chosen << " " << c.pick;
        EXPECT_TRUE(d->body()->topPanel()->quiet()->isVisibleTo(d)) << c.role;
    }
}

TEST_F(Dashboard, WhatEachRoleSees)
{
    struct Case
    {
        const char *role;
        const char *title;
        // Drives the five checks that separate the department from the two wider roles: the
        // compose button, the holiday toggle, the send button, the governorate label and the kind
        // of ranking.
        bool admin;
        const char *tile4;
    };
    const Case cases[] = {{"admin", "لوحة قسم المبيعات", true, "التبليغات"},
                          {"director", "لوحة مدير مبيعات الطاقة", false, "التبليغات"},
                          {"sysadmin", "مسؤول البرنامج", false, "بيانات الحسابات"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role);
        role(QString::fromUtf8(c.role), QStringLiteral("ميسان"));
        Feed feed;
        feed.next = busyOverview();
        AdminDashboard *d = make(feed);
        Body *b = d->body();
        EXPECT_EQ(b->hero()->title(), QString::fromUtf8(c.title));
        EXPECT_EQ(b->hero()->compose() != nullptr, c.admin);
        EXPECT_EQ(b->hero()->toggle() != nullptr, c.admin);
        EXPECT_EQ(b->tiles()[3]->spec().title, QString::fromUtf8(c.tile4));
        QWidget *row = b->followList()->visibleRows().first();
        // The button and the label are found in the row for every role and only their visibility
        // differs, so presence alone would be the wrong thing to test.
        EXPECT_EQ(row->findChild<QPushButton *>(QStringLiteral("FollowSend"))->isVisibleTo(row), c.admin);
        EXPECT_EQ(row->findChild<QLabel *>(QStringLiteral("FollowGovernorate"))->isVisibleTo(row), !c.admin);
        EXPECT_EQ(b->topPanel()->governoratesCase(), !c.admin);
    }
}

TEST_F(Dashboard, LayoutByWidth)
{
    role(QStringLiteral("director"));
    Feed feed;
    feed.next = busyOverview();
    struct Case
    {
        int width;
        int columns;
        bool strips, panels, shortcuts;
    };
    // The width available is the window's less 20 each side (16 below 600).
    const Case cases[] = {{1360, 4, true, true, false}, {1000, 4, true, true, false}, {880, 2, true, false, false},
                          {700, 2, false, false, false}, {420, 2, false, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        // The usable widths come to 1320, 960, 840, 660 and 388. Columns and panels thus change
        // between 840 and 960, the strips between 660 and 840, and the shortcuts appear somewhere
        // below 660.
        AdminDashboard *d = make(feed, c.width, 800);
        QCoreApplication::processEvents();
        Body *b = d->body();
        EXPECT_EQ(b->tileColumns(), c.columns);
        EXPECT_EQ(b->stripsSideBySide(), c.strips);
        EXPECT_EQ(b->panelsSideBySide(), c.panels);
        EXPECT_EQ(b->shortcuts()->isVisibleTo(d), c.shortcuts);
    }
}

TEST_F(Dashboard, SysadminShortcutsOpenTheirDestinations)
{
    role(QStringLiteral("sysadmin"));
    Feed feed;
    feed.next = busyOverview();
    // The shell keeps a pointer to this list and lives in the fixture's window, which outlasts the
    // test body; a plain local would be gone by then. The assignment below refreshes it on each
    // run, as a static is initialised only once.
    static Destinations list;
    list = sysadmin::sysadminDestinations();
    // Only the first destination is replaced, so home shows the hand-made overview while the
    // others keep their real pages.
    list[0].builder = [&feed] { return new AdminDashboard(feed.load()); };
    window(420, 860);
    auto *shell = new Shell(&list, sysadmin::split, m_window.get());
    hold(shell);
    ASSERT_TRUE(mgmt::waitFor([&] { return m_window->findChild<Shortcuts *>() != nullptr; }));
    Shortcuts *s = m_window->findChild<Shortcuts *>();
    QStringList labels;
    // Pairs each label with its place in the destination list. The two orders part at the end,
    // where the ninth shortcut leads to destination 10, so a button number can't be used as a
    // destination index.
    for (const Shortcuts::Item &i : s->items())
        labels << QStringLiteral("%1:%2").arg(i.label).arg(indexOf(list, i.key));
    EXPECT_EQ(labels, QStringList({"المحافظات:1", "الأفرع:2", "الترتيب:3", "النسبة:4", "القرّاء:5", "التجاوزات:6",
                                   "بيانات ح.ط:7", "تقارير الحجز:8", "البطاقات:10"}));
    const std::pair<int, const char *> opens[] = {{6, "بيانات الحسابات"}, {7, "تقارير الحجز"}, {8, "البطاقات"}};
    for (const auto &[button, name] : opens) {
        // Goes back home before each click, and the shortcuts are looked up again instead of
        // reusing the earlier pointer.
        shell->home();
        QCoreApplication::processEvents();
        Shortcuts *now = m_window->findChild<Shortcuts *>();
        QTest::mouseClick(now->buttons()[button], Qt::LeftButton);
        QCoreApplication::processEvents();
        QWidget *top = shell->stack(shell->index())->top();
        EXPECT_EQ(top->windowTitle(), QString::fromUtf8(name)) << name;
    }
    // "التجاوزات" shows no page of its own: the dashboard turns red.
    shell->home();
    QCoreApplication::processEvents();
    QTest::mouseClick(m_window->findChild<Shortcuts *>()->buttons()[5], Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(shell->index(), 0);
    EXPECT_EQ(admin_dashboard::adminMode(), admin_dashboard::AdminMode::overruns);
}

TEST_F(Dashboard, AFailedLoadShowsTheDashboardsErrorState)
{
    role(QStringLiteral("admin"), QStringLiteral("ميسان"));
    window(1000, 700);
    int calls = 0;
    auto *d = new AdminDashboard([&calls]() -> QCoro::Task<AdminOverview> {
        ++calls;
        throw RepoError(QStringLiteral("لا يوجد اتصال بالخادم"));
        // Never reached, but needed: a co_return is what makes the lambda a coroutine. Without it
        // the exception would leave the call at once instead of being stored in the task and
        // thrown where the task is awaited.
        co_return AdminOverview{};
    }, m_window.get());
    hold(d);
    ASSERT_TRUE(mgmt::waitFor([&] { return d->view()->state() == LoadedView::State::Failed; }));
    QWidget *err = d->view()->content();
    EXPECT_EQ(err->findChild<QLabel *>(QStringLiteral("EmptyTitle"))->text(), QStringLiteral("تعذّر الجلب من الخادم"));
    EXPECT_EQ(err->findChild<QLabel *>(QStringLiteral("EmptySubtitle"))->text(),
              QStringLiteral("لوحة الأدمن تعمل على الإنترنت — تأكّد من الاتصال"));
    err->findChild<QPushButton *>(QStringLiteral("retry"))->click();
    // The second call proves that the retry button runs the same loader again. It fails again too,
    // so the count is checked and not a recovery.
    EXPECT_TRUE(mgmt::waitFor([&] { return calls == 2; }));
}
