/*
 * Drives the navigation shell over a fixed list of five destinations and checks which page ends up
 * on top. Most tests build a Shell at a chosen width with shell(), act on it directly or through
 * ui::ShellScope from a page, then compare the tab index, the stack depth and the top page's
 * object name. Width decides the layout, and the layout decides whether opening a destination
 * changes the tab or pushes on tab 0. Settings reach the shell through the Repo singleton, so
 * tests write them before the step that depends on them. The pick counter and the test clock
 * outlive a single test and have to be reset by the test that uses them.
 */
#include "frame_fixture.h"

#include "ui/frame/bar_room.h"
#include "ui/frame/glass_bar.h"
#include "ui/frame/home_logo.h"
#include "ui/frame/hover_tip.h"
#include "ui/frame/page_stack.h"
#include "ui/frame/shell.h"
#include "ui/frame/side_bar.h"
#include "ui/frame/side_button.h"

#include <QApplication>
#include <QKeyEvent>
#include <QToolTip>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

using ui::Shell;

// Counts runs of the action entry's onPick. It is global because the destination list is built
// once for the whole program, so its lambda cannot refer to one test's locals. A test sets it to 0
// before reading it.
int g_picks = 0;

// Home (primary), two plain pages, an entry with an action, a primary tab.
const ui::Destinations &testList()
{
    // Built on the first call and kept until the program ends, so the address given to every Shell
    // stays valid.
    static const ui::Destinations list = [] {
        // page(name) returns a builder, not a widget. Each run of the builder makes a new QLabel
        // whose object name is the given name, which is what top() compares later.
        auto page = [](const QString &name) {
            return [name] {
                auto *w = new QLabel(name);
                w->setObjectName(name);
                w->setWindowTitle(name);
                return static_cast<QWidget *>(w);
            };
        };
        // The order of the appends fixes the indexes used all through the tests: home 0, one 1,
        // two 2, the action entry 3, settings 4. Inserting an entry shifts them all. Only 0 and 4
        // are primary, which is why barItems() is expected to be {0, 4}.
        ui::Destinations d;
        ui::Destination home;
        home.icon = QStringLiteral("home");
        home.label = QStringLiteral("الرئيسية");
        home.builder = page(QStringLiteral("home"));
        home.primary = true;
        home.key = ui::Dest::home;
        d.append(home);
        ui::Destination one;
        one.icon = QStringLiteral("payments_outlined");
        one.label = QStringLiteral("الجباية اليومية");
        one.builder = page(QStringLiteral("one"));
        one.key = ui::Dest::sheets;
        d.append(one);
        ui::Destination two;
        two.icon = QStringLiteral("fact_check_outlined");
        two.label = QStringLiteral("الكشوفات");
        two.builder = page(QStringLiteral("two"));
        two.key = ui::Dest::statements;
        d.append(two);
        ui::Destination pick;
        pick.icon = QStringLiteral("report_outlined");
        pick.label = QStringLiteral("التجاوزات");
        pick.alert = true;
        pick.onPick = [] { ++g_picks; };
        // If the entry were opened like an ordinary tab, this name would turn up in top() and give
        // the mistake away.
        pick.builder = page(QStringLiteral("never"));
        pick.key = ui::Dest::overruns;
        d.append(pick);
        ui::Destination four;
        four.icon = QStringLiteral("settings_outlined");
        four.label = QStringLiteral("الإعدادات");
        four.builder = page(QStringLiteral("four"));
        four.primary = true;
        four.key = ui::Dest::settings;
        d.append(four);
        return d;
    }();
    return list;
}

// Adds what the shell tests share: building a shown Shell, naming the page on top, and pushing a
// named page.
class ShellTest : public FrameTest
{
protected:
    // The window belongs to the fixture and is the shell's parent, so the returned pointer is
    // valid only while that window lives. Events are processed once so that pending layout and
    // show work is done before the first check.
    Shell *shell(int width, int height = 700)
    {
        QWidget *w = window(width, height);
        auto *s = new Shell(&testList(), 3, w);
        // The shell is sized itself, not just its window, because the choice between wide and
        // narrow follows the shell's own width.
        s->resize(width, height);
        s->show();
        QCoreApplication::processEvents();
        return s;
    }
    // Pages are told apart by object name, so a page pushed without one reads as an empty string
    // here.
    static QString top(Shell *s) { return s->currentPage()->objectName(); }
    // Puts a named page on the stack of the current tab. A QCoro task starts at once, so the page
    // is already on top when this returns, while the coroutine stays suspended. The lambda
    // captures nothing and takes its values as parameters: those are copied into the coroutine's
    // frame, whereas captures would die with the temporary lambda at the end of the statement.
    void push(Shell *s, const QString &name)
    {
        auto *page = new QLabel(name);
        page->setObjectName(name);
        // Not awaited: the page's task ends when it is popped.
        [](QWidget *w, QWidget *p) -> QCoro::Task<> { co_await ui::ShellScope::push(w, p); }(s, page);
    }
};

TEST_F(ShellTest, ThresholdBetweenSideBarAndPhoneBar)
{
    // The border itself counts as wide: 760 passes and 759.9 does not.
    EXPECT_TRUE(Shell::isWide(760));
    EXPECT_FALSE(Shell::isWide(759.9));
    set(QStringLiteral("tablet_mode"), QStringLiteral("1"));
    // tablet_mode lowers the border from 760 to 560, so 700 is wide here and narrow without it.
    // The setting is cleared afterwards because the shell built next relies on the 760 border.
    EXPECT_TRUE(Shell::isWide(560));
    EXPECT_FALSE(Shell::isWide(559.9));
    EXPECT_TRUE(Shell::isWide(700));
    set(QStringLiteral("tablet_mode"), QString());

    Shell *s = shell(760);
    EXPECT_TRUE(s->wide());
    ASSERT_TRUE(s->sideBar());
    EXPECT_TRUE(s->sideBar()->isVisible());
    // The wide layout has no bar at the bottom, so pages need to leave no room for one. Below the
    // border the same call gives the bar's total height.
    EXPECT_EQ(s->barRoom(), 0);
    // Resizing across the border keeps the page stacks.
    s->select(1);
    push(s, QStringLiteral("pushed"));
    // One pixel under the border is enough to swap the side bar for the phone bar on the same
    // Shell object.
    s->resize(759, 700);
    EXPECT_FALSE(s->wide());
    ASSERT_TRUE(s->phoneBar());
    EXPECT_TRUE(s->phoneBar()->isVisible());
    EXPECT_FALSE(s->sideBar()->isVisible());
    EXPECT_EQ(s->barRoom(), ui::GlassBar::totalHeight);
    EXPECT_EQ(top(s), QStringLiteral("pushed"));
    // Tab 1 is no bar item: the bar marks its first item.
    EXPECT_EQ(s->barSelection(), 0);
    // barItems() holds destination indexes, while barSelection() is a position within that list.
    // Position 1 therefore means destination 4.
    EXPECT_EQ(s->barItems(), (QList<int>{0, 4}));
}

TEST_F(ShellTest, OpenAtPushesOnHomeWhenNarrow)
{
    // At 700 the phone bar has no item for a destination that is not primary, so its page goes on
    // top of home instead of becoming the current tab. Depth counts the first page too: home plus
    // "two" makes 2. Tab 2's own stack stays unvisited.
    Shell *s = shell(700);
    ui::ShellScope::openAt(s->currentPage(), ui::Dest::statements);
    EXPECT_EQ(s->index(), 0);
    EXPECT_EQ(s->stack(0)->depth(), 2);
    EXPECT_EQ(top(s), QStringLiteral("two"));
    EXPECT_FALSE(s->visited(2));
    // A second open first pops tab 0 to its home page.
    ui::ShellScope::openAt(s->currentPage(), ui::Dest::sheets);
    EXPECT_EQ(s->stack(0)->depth(), 2);
    EXPECT_EQ(top(s), QStringLiteral("one"));
    // Going back lands on home directly, which shows that "two" was taken off before "one" was
    // pushed.
    EXPECT_EQ(s->back(), Shell::BackResult::Popped);
    EXPECT_EQ(top(s), QStringLiteral("home"));
    // A primary destination is a tab of its own.
    ui::ShellScope::openAt(s->currentPage(), ui::Dest::settings);
    EXPECT_EQ(s->index(), 4);
    // Valid indexes run from 0 to 4, so 5 is the first one past the end.
    EXPECT_THROW(s->open(5), std::out_of_range);
}

TEST_F(ShellTest, OpenAtSwitchesTabWhenWide)
{
    // In the wide layout the same call selects the destination's own tab, and tab 0 keeps just its
    // first page.
    Shell *s = shell(1000);
    ui::ShellScope::openAt(s->currentPage(), ui::Dest::statements);
    EXPECT_EQ(s->index(), 2);
    EXPECT_EQ(s->stack(0)->depth(), 1);
    EXPECT_TRUE(s->visited(2));
    EXPECT_EQ(top(s), QStringLiteral("two"));
    // Outside a shell nothing happens.
    QLabel stray;
    // There is no expectation to check: the call only has to return normally for a widget that has
    // no shell above it.
    ui::ShellScope::openAt(&stray, ui::Dest::statements);
}

TEST_F(ShellTest, ActionEntriesShowHome)
{
    Shell *s = shell(1000);
    g_picks = 0;
    // With a page already on tab 0, the last check proves that picking the action entry also pops
    // that tab to its first page, not merely that the index stays 0.
    push(s, QStringLiteral("pushed"));
    s->select(3);
    EXPECT_EQ(g_picks, 1);
    EXPECT_EQ(s->index(), 0);
    EXPECT_FALSE(s->visited(3));
    EXPECT_EQ(top(s), QStringLiteral("home"));
}

TEST_F(ShellTest, LeavingATabKeepsOrDropsItsPages)
{
    // Both values run the same walk, 1 to 2 and back to 1. With keep_place at 1 the pushed page is
    // still on top on return; with 0 the tab is back at its first page.
    for (const bool keep : {true, false}) {
        set(QStringLiteral("keep_place"), keep ? QStringLiteral("1") : QStringLiteral("0"));
        Shell *s = shell(1000);
        s->select(1);
        // Kept to compare identity: dropping the pushed pages must not rebuild the tab's first
        // page, or whatever the user had entered there would be lost.
        QWidget *first = s->currentPage();
        push(s, QStringLiteral("pushed"));
        s->select(2);
        s->select(1);
        EXPECT_EQ(top(s), keep ? QStringLiteral("pushed") : QStringLiteral("one")) << keep;
        EXPECT_EQ(s->stack(1)->firstPage(), first); // the same page state
        // Choosing the current tab again always pops it.
        s->select(1);
        EXPECT_EQ(top(s), QStringLiteral("one"));
    }
}

TEST_F(ShellTest, BackRule)
{
    Shell *s = shell(1000);
    // The steps run on one shell and each starts where the last one ended, so their order matters.
    // back() first tries to pop the current tab, then moves from another tab to tab 0, and reports
    // AtRoot when neither is possible. With p1 and p2 pushed, three calls give p1, home and
    // AtRoot. On tab 2 with p3 pushed, it pops to "two" and stays on index 2.
    struct Step
    {
        std::function<void()> prepare;
        Shell::BackResult result;
        int index;
        QString top;
    } steps[] = {
        {[&] { push(s, QStringLiteral("p1")); push(s, QStringLiteral("p2")); }, Shell::BackResult::Popped, 0,
         QStringLiteral("p1")},
        {[] {}, Shell::BackResult::Popped, 0, QStringLiteral("home")},
        {[] {}, Shell::BackResult::AtRoot, 0, QStringLiteral("home")},
        {[&] { s->select(2); }, Shell::BackResult::WentHome, 0, QStringLiteral("home")},
        {[&] { s->select(2); push(s, QStringLiteral("p3")); }, Shell::BackResult::Popped, 2, QStringLiteral("two")},
    };
    for (const Step &st : steps) {
        st.prepare();
        EXPECT_EQ(s->back(), st.result);
        EXPECT_EQ(s->index(), st.index);
        EXPECT_EQ(top(s), st.top);
    }
    // Esc and the mouse's back button take the same way; on the first page
    // of tab 0 Esc leaves the program open.
    push(s, QStringLiteral("p4"));
    // The last step left tab 2 current, so p4 lies on "two" and one back click must uncover it.
    QTest::mouseClick(s->currentPage(), Qt::BackButton);
    EXPECT_EQ(top(s), QStringLiteral("two"));
    s->select(0);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the shell, so the outcome does not hang on which widget has the focus.
    QCoreApplication::sendEvent(s, &esc);
    EXPECT_TRUE(s->isVisible());
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(top(s), QStringLiteral("home"));
}

TEST_F(ShellTest, PageGuardRefusesThePop)
{
    // A page refuses to go by ignoring its close event; pop() then returns false and leaves the
    // page on the stack.
    class Guarded : public QLabel
    {
    protected:
        void closeEvent(QCloseEvent *e) override { e->ignore(); }
    };
    Shell *s = shell(1000);
    s->select(2);
    auto *g = new Guarded;
    g->setObjectName(QStringLiteral("guarded"));
    [](QWidget *w, QWidget *p) -> QCoro::Task<> { co_await ui::ShellScope::push(w, p); }(s, g);
    EXPECT_FALSE(s->stack(2)->pop());
    // The guard keeps its page; back then shows home.
    EXPECT_EQ(s->back(), Shell::BackResult::WentHome);
}

TEST_F(ShellTest, PushCompletesWhenPopped)
{
    Shell *s = shell(1000);
    // The coroutine writes to this local through a pointer once the page is popped, so the test
    // must not return before that has happened.
    bool returned = false;
    auto *page = new QLabel(QStringLiteral("x"));
    [](QWidget *w, QWidget *p, bool *flag) -> QCoro::Task<> {
        co_await ui::ShellScope::push(w, p);
        *flag = true;
    }(s, page, &returned);
    EXPECT_FALSE(returned);
    s->back();
    // The waiting coroutine may be resumed from the event loop and not inside back(), hence the
    // wait of up to a second instead of a direct check.
    ASSERT_TRUE(testing_support::waitUntil([&] { return returned; }, 1000));
}

TEST_F(ShellTest, GoHomeRemakesTabZero)
{
    set(QStringLiteral("branch_mode"), QStringLiteral("overruns"));
    set(QStringLiteral("admin_mode"), QStringLiteral("electronic"));
    Shell *s = shell(1000);
    // Only the address is compared later. The old page may be destroyed by then, so it must not be
    // dereferenced.
    QWidget *oldHome = s->stack(0)->firstPage();
    s->select(1);
    push(s, QStringLiteral("pushed"));
    ui::ShellScope::goHome(s->currentPage());
    EXPECT_EQ(s->index(), 0);
    // Tab 1 held "one" and "pushed"; going home pops the tab being left as well.
    EXPECT_EQ(s->stack(1)->depth(), 1);
    // Carries out pending deleteLater() requests now, so the checks below look at the shell after
    // discarded pages are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(s->stack(0)->firstPage(), oldHome);
    EXPECT_EQ(top(s), QStringLiteral("home"));
    EXPECT_EQ(Repo::instance().branchMode(), models::HomeMode::ordinary);
    // Inside a shell both modes are cleared: the branch mode reads as ordinary and admin_mode as
    // empty.
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("admin_mode")), QString());

    // Outside a shell only the branch mode is reset.
    set(QStringLiteral("branch_mode"), QStringLiteral("electronic"));
    set(QStringLiteral("admin_mode"), QStringLiteral("overruns"));
    QLabel stray;
    ui::ShellScope::goHome(&stray);
    EXPECT_EQ(Repo::instance().branchMode(), models::HomeMode::ordinary);
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("admin_mode")), QStringLiteral("overruns"));
}

TEST_F(ShellTest, DoubleTapOnHomeLeavesTheMode)
{
    QDateTime now(QDate(2026, 3, 5), QTime(9, 0));
    // The shell asks this function for the time. It returns the local by reference, so moving
    // "now" forward is enough to simulate the gap between two taps without waiting.
    Shell::setClockForTests([&now] { return now; });
    // A second tap on the home item resets the branch mode if it comes soon enough: 3100 ms still
    // counts and 3200 ms does not, so the limit lies between them. In the last case 1000 ms is
    // well in time, but the mode changed between the taps, which cancels the pair.
    struct Case
    {
        int gapMs;
        bool changeModeBetween;
        bool reset;
    } cases[] = {{3100, false, true}, {3200, false, false}, {5000, false, false}, {1000, true, false}};
    for (const Case &c : cases) {
        set(QStringLiteral("branch_mode"), QStringLiteral("overruns"));
        Shell *s = shell(700);
        // Starting from tab 4 makes the first tap do two things at once: it selects tab 0 and
        // counts as the first of a possible pair. The shell is new in each round, so its tick
        // starts from 0.
        s->select(4);
        s->barSelect(0);
        EXPECT_EQ(s->index(), 0);
        EXPECT_EQ(s->homeTick(), 1);
        if (c.changeModeBetween)
            set(QStringLiteral("branch_mode"), QStringLiteral("electronic"));
        now = now.addMSecs(c.gapMs);
        s->barSelect(0);
        EXPECT_EQ(Repo::instance().branchMode() == models::HomeMode::ordinary, c.reset) << c.gapMs;
        // A tap that resets the mode leaves the tick at 1. A tap that comes too late, or after a
        // mode change, counts as a new first tap and raises it to 2.
        EXPECT_EQ(s->homeTick(), c.reset ? 1 : 2) << c.gapMs;
    }
    // Without a mode the home item only selects tab 0.
    set(QStringLiteral("branch_mode"), QString());
    Shell *s = shell(700);
    s->select(4);
    s->barSelect(0);
    EXPECT_EQ(s->index(), 0);
    EXPECT_EQ(s->homeTick(), 0);
    // Removes the test clock. Its lambda refers to the local "now", which is gone once this test
    // returns.
    Shell::setClockForTests({});
}

TEST_F(ShellTest, PhoneBarShrinksWhileScrollingDown)
{
    Shell *s = shell(700);
    // The steps are consecutive scroll events on one shell; distance adds up as long as the
    // direction stays the same, and 15 in one direction flips the bar.
    struct Step
    {
        qreal delta, position;
        bool hidden;
    } steps[] = {
        {10, 110, false},  // 10 down: stays
        {5, 115, true},    // 15 in one direction: shrinks
        {-10, 105, true},  // direction changed: the sum starts anew at -10
        {-5, 100, false},  // -15 upwards: shown again
    };
    for (const Step &st : steps) {
        // The arguments are the distance moved, the new position, and the lowest and highest
        // position of the scroll range.
        s->onScroll(st.delta, st.position, 0, 1000);
        EXPECT_EQ(s->barHidden(), st.hidden) << st.delta;
    }
    // The direction has changed again, so the sum starts at 20, which is past 15 in one event.
    s->onScroll(20, 200, 0, 1000);
    EXPECT_TRUE(s->barHidden());
    // Reaching the top restores it; horizontal scrolling does nothing.
    s->onScroll(-1, 1, 0, 1000);
    // Moving up by 1 is far short of 15; it is the position close to the top that brings the bar
    // back.
    EXPECT_FALSE(s->barHidden());
    s->onScroll(30, 300, 0, 1000, false);
    EXPECT_FALSE(s->barHidden());
    // Over-scroll does nothing.
    s->onScroll(30, 1200, 0, 1000);
    // Position 1200 lies beyond the range's end at 1000, so the 30 does not count although it
    // would be enough to shrink the bar.
    EXPECT_FALSE(s->barHidden());
    // The wide layout ignores scrolling.
    s->resize(1000, 700);
    s->onScroll(30, 300, 0, 1000);
    EXPECT_FALSE(s->barHidden());
}

TEST_F(ShellTest, SideBarFollowsItsSetting)
{
    // Without animation the capsule has its final width right after the click, so it can be
    // measured at once.
    reduceMotion(true);
    Shell *s = shell(1000);
    ui::SideBar *bar = s->sideBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->capsuleWidth(), 76);
    ASSERT_FALSE(bar->buttons().isEmpty());
    EXPECT_EQ(bar->buttons()[0]->toolTip(), QStringLiteral("الرئيسية"));
    // The toggle stands 79 from the capsule's start edge, past the inset.
    const int startOfToggle = s->width() - (bar->geometry().x() + bar->toggle()->geometry().right() + 1);
    EXPECT_EQ(startOfToggle, bar->outerInset() + 79);
    QTest::mouseClick(bar->toggle(), Qt::LeftButton);
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("sidebar_open")), QStringLiteral("1"));
    EXPECT_EQ(bar->capsuleWidth(), 216);
    // Tooltips stand in for labels. Once the open bar shows the labels, they are emptied.
    EXPECT_TRUE(bar->buttons()[0]->toolTip().isEmpty());
    const int startAfter = s->width() - (bar->geometry().x() + bar->toggle()->geometry().right() + 1);
    // The toggle keeps a gap of 3 from the capsule: 76 + 3 = 79 when closed and 216 + 3 = 219 when
    // open.
    EXPECT_EQ(startAfter, bar->outerInset() + 219);
    // Alert colours of an unselected entry.
    ui::SideButton *alert = bar->buttons()[3];
    EXPECT_EQ(alert->iconColor().rgba(), 0xFFFF6B6Fu);
    EXPECT_EQ(alert->labelColor().rgba(), 0xFFFF8A8Du);
    // Buttons of the foot stand after the split.
    EXPECT_EQ(bar->buttons().size(), 5);
}

// Every button of the bars is reached and pressed from the keyboard, with
// its tooltip above it after its own delay.
TEST_F(ShellTest, KeyboardReachesTheBarsAndTheirTooltipsShowAbove)
{
    reduceMotion(true);
    Shell *s = shell(1000);
    ui::SideBar *bar = s->sideBar();
    ui::HomeLogo *logo = bar->findChild<ui::HomeLogo *>();
    ASSERT_NE(logo, nullptr);
    for (QWidget *w : QList<QWidget *>{logo, bar->toggle(), bar->buttons()[0], bar->buttons()[4]})
        EXPECT_EQ(w->focusPolicy(), Qt::TabFocus) << w->objectName().toStdString();

    // Down walks the buttons; Enter and Space press them.
    bar->buttons()[0]->setFocus();
    QTest::keyClick(bar->buttons()[0], Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), bar->buttons()[1]);
    QTest::keyClick(bar->buttons()[1], Qt::Key_Return);
    EXPECT_EQ(s->index(), 1);
    // QTest sends the key to the widget it is given, so button 2 reacts without having been walked
    // to.
    QTest::keyClick(bar->buttons()[2], Qt::Key_Space);
    EXPECT_EQ(s->index(), 2);
    QTest::keyClick(logo, Qt::Key_Enter);
    EXPECT_EQ(s->index(), 0) << "the home logo goes home";
    QTest::keyClick(bar->toggle(), Qt::Key_Space);
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("sidebar_open")), QStringLiteral("1"));
    // The second press closes the bar again. The tooltip cases below need that, because the
    // entries have no tooltip while the bar is open.
    QTest::keyClick(bar->toggle(), Qt::Key_Return);
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("sidebar_open")), QStringLiteral("0"));

    struct Case
    {
        QWidget *owner;
        int delayMs;
        QString text;
    };
    const QList<Case> cases = {{bar->buttons()[1], 250, QStringLiteral("الجباية اليومية")},
                               {bar->toggle(), 300, QStringLiteral("إظهار أسماء الأدوات")},
                               {logo, 300, QStringLiteral("الرئيسية")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        auto *tip = c.owner->findChild<ui::HoverTip *>();
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->delayMs(), c.delayMs);
        // The pointer is simulated with an event built by hand, carrying the local, scene and
        // global positions.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), c.owner->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(c.owner, &enter);
        // Looks 120 ms before the delay is over, at 130 ms for an entry and 180 ms for the toggle
        // and the logo. The margin keeps timer jitter from failing the check.
        QTest::qWait(c.delayMs - 120);
        EXPECT_FALSE(tip->shown()) << "not before its delay";
        ASSERT_TRUE(testing_support::waitUntil([&] { return tip->shown(); }, 1000));
        EXPECT_EQ(QToolTip::text(), c.text);
        QWidget *label = nullptr;
        // QToolTip gives out its text but not its window, so the label is looked up by class name
        // among the visible top-level widgets to measure where it stands.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                label = w;
        ASSERT_NE(label, nullptr);
        EXPECT_LE(label->geometry().bottom(), c.owner->mapToGlobal(QPoint(0, 0)).y()) << "above the button";
        QEvent leave(QEvent::Leave);
        // Leaving must hide the tip at once, which also clears the screen for the next owner.
        QApplication::sendEvent(c.owner, &leave);
        EXPECT_FALSE(tip->shown());
    }
}

// The arrows walk the side bar round: past its first or last stop they come
// back in at the other end instead of leaving for the page.
TEST_F(ShellTest, TheArrowsNeverWalkOutOfTheSideBar)
{
    reduceMotion(true);
    Shell *s = shell(1000);
    ui::SideBar *bar = s->sideBar();
    ui::HomeLogo *logo = bar->findChild<ui::HomeLogo *>();
    ASSERT_NE(logo, nullptr);
    const QList<ui::SideButton *> buttons = bar->buttons();
    ASSERT_FALSE(buttons.isEmpty());
    struct Case
    {
        QWidget *from;
        Qt::Key key;
    };
    const Case cases[] = {{logo, Qt::Key_Up}, {buttons.last(), Qt::Key_Down}, {bar->toggle(), Qt::Key_Up},
                          {buttons.first(), Qt::Key_Up}};
    for (const Case &c : cases) {
        c.from->setFocus(Qt::TabFocusReason);
        // If the focus had not arrived here, the key press would say nothing about the stop being
        // tested.
        ASSERT_EQ(QApplication::focusWidget(), c.from);
        QTest::keyClick(c.from, c.key);
        QWidget *to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        // The exact target is left open: the focus must have moved, and it must still be inside
        // the bar.
        EXPECT_TRUE(bar->isAncestorOf(to)) << c.from->objectName().toStdString() << " "
                                           << (c.key == Qt::Key_Up ? "up" : "down") << " went to "
                                           << to->metaObject()->className();
        EXPECT_NE(to, c.from);
    }
}

// A focused control of the page that goes away leaves the keyboard in the
// page: the next Tab reaches a control of the page, not the side bar.
TEST_F(ShellTest, TheKeyboardStaysInThePageWhenItsFocusedControlGoes)
{
    reduceMotion(true);
    for (const bool deleted : {true, false}) {
        SCOPED_TRACE(deleted ? "deleted" : "hidden");
        Shell *s = shell(1000);
        // QApplication::focusWidget() is null unless the window is active, so the window is
        // activated explicitly.
        QApplication::setActiveWindow(s->window());
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("buttons"));
        auto *first = new QPushButton(QStringLiteral("أول"), page);
        auto *second = new QPushButton(QStringLiteral("ثان"), page);
        first->move(10, 10);
        second->move(10, 60);
        [](QWidget *w, QWidget *p) -> QCoro::Task<> { co_await ui::ShellScope::push(w, p); }(s, page);
        ASSERT_TRUE(testing_support::waitUntil([&] { return second->isVisible(); }));
        first->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), first);
        if (deleted)
            delete first;
        else
            first->hide();
        // Gives the event loop time to settle the focus, in case it is moved by a queued call
        // after the control goes.
        QTest::qWait(30);
        ASSERT_NE(QApplication::focusWidget(), nullptr) << "the focus went nowhere";
        QWidget *from = QApplication::focusWidget();
        QTest::keyClick(from, Qt::Key_Tab);
        QWidget *to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        EXPECT_TRUE(s->isAncestorOf(to) && !s->sideBar()->isAncestorOf(to))
            << "Tab went to " << to->metaObject()->className() << " " << to->objectName().toStdString();
        // The back button of the page's bar counts as part of the page, so Tab may land there or
        // on the remaining button.
        EXPECT_TRUE(to == second || to->objectName() == QLatin1String("AppBarBack"))
            << "a control of the page: " << to->objectName().toStdString();
    }
}

TEST_F(ShellTest, ThePhoneBarIsOneTabStopWhoseArrowsWalkItsItems)
{
    reduceMotion(true);
    Shell *s = shell(500, 800);
    ui::GlassBar *bar = s->phoneBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(s->barItems().size(), 2);
    bar->setFocus();
    // Focus enters at the selected item. Both values are positions in barItems(), not destination
    // indexes.
    EXPECT_EQ(bar->focusPosition(), s->barSelection());
    // Right to left: Left moves toward the end, Right back toward the start.
    QTest::keyClick(bar, Qt::Key_Left);
    EXPECT_EQ(bar->focusPosition(), 1);
    QTest::keyClick(bar, Qt::Key_Left);
    EXPECT_EQ(bar->focusPosition(), 1) << "stops at the last item";
    QTest::keyClick(bar, Qt::Key_Return);
    // The arrows only moved the focus; Return makes the selection, and position 1 stands for
    // destination 4.
    EXPECT_EQ(s->index(), s->barItems().at(1));
    QTest::keyClick(bar, Qt::Key_Right);
    QTest::keyClick(bar, Qt::Key_Space);
    EXPECT_EQ(s->index(), s->barItems().at(0));
    shot(s->window(), QStringLiteral("phone_bar_focus"));
}

} // namespace
