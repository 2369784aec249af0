// The people tables: the lines' order and content, the last full month, the
// branches' page and one branch's month, over chosen replies.
#include "chosen_replies.h"

#include "ui/frame/app_bar.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/month_stepper.h"
#include "ui/frame/page_stack.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/tile_row.h"
#include "ui/frame/totals_strip.h"
#include "ui/home/load_card.h"
#include "ui/home/load_table.h"
#include "ui/roles/director_shell.h"
#include "ui/management/admin_overview.h"
#include "ui/management/gov_scope.h"
#include "ui/management/branch_people_page.h"
#include "ui/management/people.h"
#include "ui/management/tint_chip.h"

#include <QApplication>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace models;
using namespace ui;
using chosen::branch;
using chosen::person;
using chosen::personSums;

namespace {

const QString maysan = QStringLiteral("ميسان");
const QString basra = QStringLiteral("البصرة");

// The branch is fixed to "b" because the order of the lines does not depend on it. The defaults
// make an active reader, so a case spells out the flags only where it is about them.
Person who(const QString &id, const QString &name, const QString &seal, bool cashier = false, bool active = true)
{
    return Person{id, QStringLiteral("b"), name, seal, cashier, active};
}

QStringList namesOf(const QList<admin_people::PeopleLine> &lines)
{
    QStringList out;
    for (const auto &l : lines)
        out << l.name;
    return out;
}

} // namespace

class People : public ChosenTest
{
};

TEST_F(People, LinesInOneStrictOrder)
{
    using Sums = QMap<QString, std::pair<QString, LoadSums>>;
    // The sums are keyed by the person's id, or by "name:" and a name where there is no id. The
    // first of the pair is the name the server sent, which may be empty; the second holds the
    // amounts.
    struct Case
    {
        const char *name;
        QList<Person> persons;
        Sums sums;
        QStringList lines;
    };
    // The rules checked are, in order: readers before cashiers, seals that are numbers ascending
    // before the other seals, then names. Seals 100, 12 and 7 come out as 7, 12, 100, which a
    // comparison as text would give as 100, 12, 7. In the last case the amount of 0 under "z"
    // makes no line, "x9" takes the server's name, and the entry with an empty name takes what
    // follows "name:" in its key.
    const QList<Case> cases = {
        {"seals by number", {who("1", "ج", "100"), who("2", "ب", "12"), who("3", "ا", "7")}, {}, {"ا", "ب", "ج"}},
        // Not a strict order before: 7 < 12 by number, 12 < "" and "" < 7 by name.
        {"numbers, then the rest by name", {who("1", "ز", "7"), who("2", "ب", ""), who("3", "ا", "12")}, {}, {"ز", "ا", "ب"}},
        {"readers before cashiers", {who("1", "ا", "1", true), who("2", "ي", "9")}, {}, {"ي", "ا"}},
        {"a seal too long for 64 bits is text", {who("1", "ا", "123456789012345678901234"), who("2", "ي", "9")}, {}, {"ي", "ا"}},
        {"Arabic-Indic digits are text", {who("1", "ا", "٧"), who("2", "ي", "9")}, {}, {"ي", "ا"}},
        {"equal seals by name", {who("1", "ب", "5"), who("2", "ا", "5")}, {}, {"ا", "ب"}},
        {"inactive with amounts stays, without goes",
         {who("1", "ا", "1", false, false), who("2", "ب", "2", false, false)},
         Sums{{"1", {"ا", mgmt::sums(10)}}},
         {"ا"}},
        {"amounts of nobody: the server's name, else the key",
         {who("1", "ا", "1")},
         Sums{{"name:سالم", {QString(), mgmt::sums(5)}}, {"x9", {"كريم", mgmt::sums(7)}}, {"z", {"صفر", mgmt::sums(0)}}},
         {"ا", "سالم", "كريم"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(namesOf(admin_people::peopleLines(c.persons, c.sums)), c.lines) << c.name;
    // Equal in everything: the load order, shown by the ids kept in the lines.
    const auto lines = admin_people::peopleLines({who("1", "ا", "5"), who("2", "ا", "5")},
                                                 {{"2", {"ا", mgmt::sums(2)}}, {"1", {"ا", mgmt::sums(1)}}});
    ASSERT_EQ(lines.size(), 2);
    // The two persons look the same in the list, so the totals are what tells them apart: 1
    // belongs to id "1", which was loaded first.
    EXPECT_EQ(lines[0].sums.total(), 1);
    EXPECT_EQ(lines[1].sums.total(), 2);
    EXPECT_EQ(lines[1].label(), QStringLiteral("ا — ختم 5"));
    // An entry without a person has no seal, so its label is the bare name without the dash, and
    // it counts as a reader rather than a cashier.
    const auto unnamed = admin_people::peopleLines({}, {{"name:سالم", {QString(), mgmt::sums(5)}}});
    EXPECT_EQ(unnamed[0].label(), QStringLiteral("سالم"));
    EXPECT_FALSE(unnamed[0].cashier);

    // Many mixed seals: numbers ascending first, then names ascending.
    QList<Person> many;
    // The global generator is not seeded here, so the people differ from run to run. The property
    // checked below has to hold for whatever is drawn, and a failure may not repeat with the same
    // index.
    auto *rng = QRandomGenerator::global();
    // The pool mixes the kinds a comparison could confuse: empty, plain numbers, leading zeros,
    // text, a number beyond 64 bits (about 10 to the 20th) and digits followed by a letter.
    const QStringList seals{"", "7", "12", "x", "007", "100", "99999999999999999999", "3a"};
    for (int i = 0; i < 2000; ++i)
        many << who(QString::number(i), QString(QChar(0x0627 + rng->bounded(20))), seals[rng->bounded(int(seals.size()))],
                    rng->bounded(4) == 0);
    const auto sorted = admin_people::peopleLines(many, {});
    // There are no sums, but the persons are active, so none of them may be dropped.
    ASSERT_EQ(sorted.size(), many.size());
    for (qsizetype i = 1; i < sorted.size(); ++i) {
        // The lines are turned back into persons because the comparison takes persons. The id and
        // the branch are left empty, so only what a line shows can decide the order.
        Person a{QString(), QString(), sorted[i - 1].name, sorted[i - 1].sealNo, sorted[i - 1].cashier, true};
        Person b{QString(), QString(), sorted[i].name, sorted[i].sealNo, sorted[i].cashier, true};
        // The check is that the later one does not come before the earlier one, not that the
        // earlier comes before the later. With 20 names, 8 seals and 2 roles there are 320
        // combinations for 2000 people, so equal neighbours are certain, and a strict comparison
        // is false for them both ways.
        ASSERT_FALSE(admin_people::personBefore(b, a)) << i;
    }
}

TEST_F(People, TheLastFullMonth)
{
    // In January the month before lies in the previous year, so the year has to step back too.
    today(2026, 1, 5);
    EXPECT_EQ(admin_people::lastFullMonth(), QStringLiteral("2025-12"));
    // On the last day of March the month is still running and does not count as full. Day 31 also
    // has no counterpart in February, so the step back must not spill over into March again.
    today(2026, 3, 31);
    EXPECT_EQ(admin_people::lastFullMonth(), QStringLiteral("2026-02"));
}

TEST_F(People, TheBranchesWithTheirPeople)
{
    as(QStringLiteral("director"));
    replies.branches = {branch("a", QStringLiteral("فرع مبيعات العمارة"), maysan, 0),
                        branch("b", QStringLiteral("فرع مبيعات الزبير"), basra, 0)};
    // The last two arguments are the cashier and active flags. Branch "a" has three readers and
    // two cashiers, but "p3" and "c2" are inactive, so its card is to count 2 readers and 1
    // cashier.
    replies.readers = {person("p1", "a", "قارئ 1", "1"), person("p2", "a", "قارئ 2", "2"),
                       person("p3", "a", "قارئ 3", "3", false, false), person("c1", "a", "أمين", "", true),
                       person("c2", "a", "أمين 2", "", true, false), person("q1", "b", "قارئ", "4")};
    auto *page = show(new PeoplePage);
    ASSERT_EQ(page->shownBranches().size(), 2);
    // A branch without people still gets both counts as zeros, not an empty text.
    EXPECT_EQ(PeoplePage::countsText("a", {}), QStringLiteral("0 قارئ مقياس  •  0 أمين صندوق"));
    auto *row = page->list()->row(0)->findChild<TileRow *>(QStringLiteral("PeopleBranch"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->subtitle(), QStringLiteral("2 قارئ مقياس  •  1 أمين صندوق"));
    // A governorate chosen: re-filtered without a request; none: the empty state.
    const int requests = int(fake->requests.size());
    GovScope::choose(basra);
    // The loop is run before looking at the page, so that a rebuild left to the next turn is done
    // when the rows and the request count are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(int(fake->requests.size()), requests);
    ASSERT_EQ(page->shownBranches().size(), 1);
    EXPECT_EQ(page->shownBranches()[0].id, QStringLiteral("b"));
    // No branch in the replies lies in this governorate, so the cut leaves nothing, and the list
    // has to give way to the empty state instead of standing there blank.
    GovScope::choose(QStringLiteral("المثنى"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->shownBranches().isEmpty());
    auto *empty = page->findChild<EmptyState *>();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisibleTo(page));
    EXPECT_FALSE(page->list()->isVisibleTo(page));
}

TEST_F(People, AReloadAndAScopeKeepThePlace)
{
    as(QStringLiteral("director"));
    // The ids are padded to two digits so that their order as text is also their order as numbers.
    // The first 22 branches lie in Maysan and the last 3 in Basra; the scope step at the end
    // depends on this split.
    for (int i = 0; i < 25; ++i)
        replies.branches.append(branch(QStringLiteral("b%1").arg(i, 2, 10, QLatin1Char('0')),
                                       QStringLiteral("فرع مبيعات رقم %1").arg(i), i < 22 ? maysan : basra, 0));
    auto *page = show(new PeoplePage, 1000, 700);
    PagedListView *list = page->list();
    list->moreButton()->press();
    QCoreApplication::processEvents();
    ASSERT_EQ(list->shown(), 20);
    QScrollBar *bar = list->scrollArea()->verticalScrollBar();
    // A scroll bar clamps its value to the maximum. Without this check a page too short to scroll
    // would make the later comparison with 200 fail for the wrong reason.
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(200);
    // Rows are compared by address later, which tells a row updated in place from a new one that
    // merely shows the same branch.
    QWidget *first = list->row(0);
    QWidget *fifth = list->row(4);
    page->appBar()->findChildren<QPushButton *>(QStringLiteral("refresh")).first()->setFocus();
    // What really holds the focus is read back from the application, and that same widget must
    // hold it after the reload.
    QWidget *focus = QApplication::focusWidget();
    page->view()->reload();
    settleView(page);
    EXPECT_EQ(page->list(), list);
    EXPECT_EQ(list->shown(), 20);
    EXPECT_EQ(bar->value(), 200);
    EXPECT_EQ(list->row(0), first);
    EXPECT_EQ(list->row(4), fifth);
    EXPECT_EQ(QApplication::focusWidget(), focus);
    GovScope::choose(maysan);
    QCoreApplication::processEvents();
    // Maysan has 22 branches, enough for the 20 rows already opened, so the list need not shrink,
    // and its first branch is the same as before.
    EXPECT_EQ(list->shown(), 20);
    EXPECT_EQ(list->row(0), first);
}

TEST_F(People, OneBranchsMonth)
{
    // On 5 January the page is to open on December of the year before, the last full month, and
    // not on the current one.
    today(2026, 1, 5);
    as(QStringLiteral("admin"), maysan);
    const BranchInfo b = mgmt::branch("a", maysan, 0, QStringLiteral("فرع مبيعات العمارة"));
    // "p9" belongs to another branch and comes back in both replies. The page has to leave it out
    // of its people as well as its sums: its seal 1 would otherwise put it first in the list.
    replies.readers = {person("p1", "a", "حسن", "12"), person("p2", "a", "علي", "7"), person("c1", "a", "زينب", "", true),
                       person("p9", "other", "غريب", "1")};
    replies.peopleSums = {personSums("a", "p1", "حسن", 1000), personSums("a", "c1", "زينب", 300),
                          personSums("a", "name:سالم", "", 50), personSums("other", "p9", "غريب", 9)};
    window(1360, 860);
    auto *page = new BranchPeoplePage(b);
    hold(page);
    // The data state alone is not waited for: the page must also have stopped being busy, so that
    // the lines and totals are not read while a load is still running.
    ASSERT_TRUE(mgmt::waitFor([&] { return page->view()->state() == LoadedView::State::Data && !page->view()->busy(); }));
    EXPECT_EQ(page->month(), QStringLiteral("2025-12"));
    // This finds the first recorded call for the people's sums, the one made on opening; the later
    // step to January adds its own calls after it.
    const auto sumsCall = std::find_if(fake->requests.begin(), fake->requests.end(), [](const fake::Request &s) {
        return s.path.endsWith(QLatin1String("people_by_month"));
    });
    ASSERT_NE(sumsCall, fake->requests.end());
    // The month goes to the server as its first and its last day, so December ends on the 31st.
    EXPECT_TRUE(sumsCall->body.contains("\"date_from\":\"2025-12-01\""));
    EXPECT_TRUE(sumsCall->body.contains("\"date_to\":\"2025-12-31\""));
    // Readers come by seal, 7 before 12, then the cashier. The amount without a person follows
    // after all persons, even though it is counted with the readers.
    EXPECT_EQ(namesOf(page->lines()), (QStringList{"علي", "حسن", "زينب", "سالم"}));
    auto *full = page->findChild<TintChip *>(QStringLiteral("FullMonth"));
    EXPECT_TRUE(full->isVisibleTo(page));
    auto *strip = page->findChild<TotalsStrip *>(QStringLiteral("PeopleTotals"));
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->amounts().size(), 3);
    // Three readers are two persons and the unnamed entry. Their amount is 1000 + 50 = 1050; the
    // cashier's 300 is left out, and so is the 9 of the other branch.
    EXPECT_EQ(strip->amounts()[0]->value(), 3);
    EXPECT_EQ(strip->amounts()[1]->value(), 1);
    EXPECT_EQ(strip->amounts()[2]->value(), 1050); // the readers' only
    // Wide: a table per group; the readers' first row names the seal.
    auto *readers = page->findChild<QWidget *>(QStringLiteral("PeopleReaders"));
    ASSERT_NE(readers, nullptr);
    auto *table = readers->findChild<LoadTable *>();
    ASSERT_NE(table, nullptr);
    // The person's row is at index 1 of the first group of lines, not at 0.
    EXPECT_EQ(table->lines(0)[1]->texts().first(), QStringLiteral("علي — ختم 7"));
    EXPECT_NE(page->findChild<QWidget *>(QStringLiteral("PeopleCashiers")), nullptr);
    shot(m_window.get(), QStringLiteral("people-branch-1360-light"));
    chosen::savePdf(page->report(), QStringLiteral("people"));
    // The report carries the branch's short name, without the leading words for a sales branch
    // that the page was given.
    EXPECT_EQ(page->report().branch, QStringLiteral("العمارة"));

    // Forward to January: its own load, and the chip goes.
    page->findChild<MonthStepper *>(QStringLiteral("PeopleMonth"))->nextButton()->click();
    settleView(page);
    EXPECT_EQ(page->month(), QStringLiteral("2026-01"));
    // The chip is hidden and not destroyed, so the pointer taken before the step is still good
    // here.
    EXPECT_FALSE(full->isVisibleTo(page));
    // January is the current month on the chosen date, so there is nowhere further to go.
    EXPECT_FALSE(page->findChild<MonthStepper *>(QStringLiteral("PeopleMonth"))->nextButton()->isEnabled());
}

TEST_F(People, NarrowCardsCashiersOnlyAndNobody)
{
    as(QStringLiteral("admin"), maysan);
    // A cashier is the only person, so no readers' group may be built at all, not even an empty
    // one. At a width of 420 the cashiers' group is made of cards instead of a table.
    replies.readers = {person("c1", "a", "زينب", "", true)};
    replies.peopleSums = {personSums("a", "c1", "زينب", 300)};
    window(420, 860);
    auto *page = new BranchPeoplePage(mgmt::branch("a", maysan, 0, QStringLiteral("فرع مبيعات العمارة")));
    hold(page);
    ASSERT_TRUE(mgmt::waitFor([&] { return page->view()->state() == LoadedView::State::Data && !page->view()->busy(); }));
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("PeopleReaders")), nullptr);
    auto *cashiers = page->findChild<QWidget *>(QStringLiteral("PeopleCashiers"));
    ASSERT_NE(cashiers, nullptr);
    EXPECT_EQ(cashiers->findChild<LoadTable *>(), nullptr);
    EXPECT_NE(cashiers->findChild<LoadCard *>(), nullptr);
    // The cashier collected 300, but the third figure counts the readers' amounts only, so it is
    // 0.
    EXPECT_EQ(page->findChild<TotalsStrip *>(QStringLiteral("PeopleTotals"))->amounts()[2]->value(), 0);
    shot(m_window.get(), QStringLiteral("people-branch-420-light"));
    // Nobody and nothing: zero totals and the empty state.
    replies.readers = {};
    replies.peopleSums = {};
    page->view()->reload();
    settleView(page);
    EXPECT_TRUE(page->lines().isEmpty());
    EXPECT_NE(page->findChild<EmptyState *>(), nullptr);
    // The strip is looked up again after the reload instead of being kept from before, so the
    // check holds whether the page updates it or builds a new one.
    EXPECT_EQ(page->findChild<TotalsStrip *>(QStringLiteral("PeopleTotals"))->amounts()[0]->value(), 0);
}

TEST_F(People, ABranchOpensFromItsCardAndGoesBack)
{
    as(QStringLiteral("director"));
    replies.branches = {branch("a", QStringLiteral("فرع مبيعات العمارة"), maysan, 0)};
    replies.readers = {person("p1", "a", "حسن", "12")};
    auto *page = openIn<PeoplePage>(new DirectorPage, Dest::people);
    ASSERT_NE(page, nullptr);
    auto *shell = qobject_cast<Shell *>(m_window->findChild<DirectorPage *>());
    page->list()->row(0)->findChild<TileRow *>(QStringLiteral("PeopleBranch"))->tap();
    // The new page is awaited through the shell's current page, not assumed right after the tap.
    // Its own load is awaited separately below, because being on top does not mean that its data
    // has arrived.
    ASSERT_TRUE(mgmt::waitFor([&] { return qobject_cast<BranchPeoplePage *>(shell->currentPage()) != nullptr; }));
    auto *one = qobject_cast<BranchPeoplePage *>(shell->currentPage());
    ASSERT_TRUE(mgmt::waitFor([&] { return one->view()->state() == LoadedView::State::Data; }));
    EXPECT_EQ(one->lines().size(), 1);
    ASSERT_TRUE(shell->stack(shell->index())->pop());
    QTest::qWait(50);
    // Deferred deletes are sent by hand because processEvents() alone does not deliver them.
    // Without this the popped page could live on past the checks, and a fault in its destruction
    // would go unseen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // The same object must be back on top: the people page was kept under the branch's page, not
    // built anew.
    EXPECT_EQ(shell->currentPage(), page);
    // Both pages gone at once: the people page pushed over another, its
    // branch over it, and back to the first page of the tab.
    auto *over = new PeoplePage;
    ShellScope::push(page, over);
    ASSERT_TRUE(mgmt::waitFor([&] { return over->view()->state() == LoadedView::State::Data; }));
    over->openBranch(mgmt::branch("a", maysan));
    ASSERT_TRUE(mgmt::waitFor([&] { return qobject_cast<BranchPeoplePage *>(shell->currentPage()) != nullptr; }));
    QCoreApplication::processEvents();
    // Two pages leave the stack in one step here, the branch's page and the one that opened it.
    // Nothing is compared afterwards; the test passes if their deferred destruction runs through
    // without a crash.
    shell->stack(shell->index())->popToFirst();
    QTest::qWait(50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

TEST_F(People, Pictures)
{
    // The pictures are for looking at and check nothing themselves, so an ordinary run skips the
    // test instead of passing it.
    if (!ScreenTestShot::wanted())
        GTEST_SKIP() << "VARNOD_SHOTS not set";
    replies.branches = {branch("a", QStringLiteral("فرع مبيعات العمارة"), maysan, 0),
                        branch("b", QStringLiteral("فرع مبيعات المجر الكبير والقرى التابعة له"), maysan, 0)};
    replies.readers = {person("p1", "a", "حسن عبد الأمير", "12"), person("p2", "a", "علي", "7"),
                       person("c1", "a", "زينب", "", true)};
    replies.peopleSums = {personSums("a", "p1", "حسن", 1250000), personSums("a", "p2", "علي", 800000),
                          personSums("a", "c1", "زينب", 300000)};
    // Two roles, two looks and two widths make 8 rounds with two pictures each. Role, width and
    // look are all part of the file name, so no picture overwrites another.
    for (const char *who : {"admin", "director"}) {
        as(QString::fromLatin1(who), maysan);
        for (bool dark : {false, true})
            for (int w : {1360, 420}) {
                applyLook(dark);
                show(new PeoplePage, w, 860);
                shot(m_window.get(), QStringLiteral("people-%1-%2-%3").arg(QLatin1String(who)).arg(w).arg(dark ? "dark" : "light"));
                window(w, 860);
                auto *one = new BranchPeoplePage(mgmt::branch("a", maysan, 0, QStringLiteral("فرع مبيعات العمارة")));
                hold(one);
                mgmt::waitFor([&] { return one->view()->state() == LoadedView::State::Data && !one->view()->busy(); });
                shot(m_window.get(), QStringLiteral("people-one-%1-%2-%3").arg(QLatin1String(who)).arg(w).arg(dark ? "dark" : "light"));
            }
    }
}
