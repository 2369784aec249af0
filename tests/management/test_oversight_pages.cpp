// The violations oversight and the governorates page over chosen replies.
#include "oversight_fixture.h"

#include "core/format.h"
#include "core/theme.h"
#include "printing/report_printer.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/shell.h"
#include "ui/frame/month_stepper.h"
#include "ui/frame/show_more.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_card.h"
#include "ui/management/governorates.h"
#include "ui/management/branch_overruns_page.h"
#include "ui/management/overruns.h"
#include "ui/management/oversight_parts.h"
#include "ui/management/tint_chip.h"
#include "ui/roles/director_shell.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace models;
using namespace ui;
using namespace oversight_test;
using admin_overruns::Line;

namespace {

// The state alone is not enough, since a reload keeps the old state while it runs; busy() covers
// that. A failed load counts as settled too, so a wait ends on an error instead of running into
// its time limit, and the tests then check or print the failure.
bool settled(LoadedView *v) { return v->state() != LoadedView::State::Waiting && !v->busy(); }

// Writes the report beside the screenshots, and does nothing in a run that does not ask for them.
// The ASSERT leaves only this function: the calling test is marked failed but goes on.
void savePdf(const reports::Report &report, const QString &name)
{
    if (!ScreenTestShot::wanted())
        return;
    const QByteArray pdf = reports::ReportPrinter::pdfNow(reports::ReportPrinter::pagesNow(report, reports::ReportPrinter::loadLogo()));
    QFile f(QDir(qEnvironmentVariable("VARNOD_SHOTS")).filePath(name + QStringLiteral(".pdf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
}

// Reduces the lines to their branch ids, so that one comparison checks both which branches are
// listed and their order.
QStringList ids(const QList<Line> &lines)
{
    QStringList out;
    for (const Line &l : lines)
        out << l.branch.id;
    return out;
}

} // namespace

// These tests hand the rows straight to the admin_overruns functions and the branch page, with no
// replies to load. The role still matters, as an administrator of one governorate.
class OverrunLines : public ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        role(QStringLiteral("admin"), QStringLiteral("ميسان"));
    }
};

// Lines are ordered by the month's total and then by the amount held. In February a, b and c each
// total 100 and hold 0, 70 and 30, which gives b, c, a; d has no total, so its held 20 does not
// lift it above them. Branch x belongs to another governorate and is left out in spite of its
// 5000.
TEST_F(OverrunLines, LaterRowsAddNothingAndTiesGoByTheHeldAmount)
{
    admin_overruns::Loaded l;
    for (const char *id : {"a", "b", "c", "d"})
        l.branches << mgmt::branch(QString::fromLatin1(id), QStringLiteral("ميسان"));
    l.branches << mgmt::branch(QStringLiteral("x"), QStringLiteral("البصرة"));
    l.months << mgmt::overrunMonth(QStringLiteral("a"), QStringLiteral("2026-02"), TransferScope::overruns, 100, 0)
             << mgmt::overrunMonth(QStringLiteral("a"), QStringLiteral("2026-03"), TransferScope::overruns, 900, 0)
             << mgmt::overrunMonth(QStringLiteral("a"), QStringLiteral("2026-01"), TransferScope::eOverruns, 50, 10)
             << mgmt::overrunMonth(QStringLiteral("b"), QStringLiteral("2026-02"), TransferScope::eOverruns, 60, 40)
             << mgmt::overrunMonth(QStringLiteral("c"), QStringLiteral("2026-02"), TransferScope::overruns, 100, 0)
             << mgmt::overrunMonth(QStringLiteral("x"), QStringLiteral("2026-02"), TransferScope::overruns, 5000, 0);
    l.pending << mgmt::pendingDay(QStringLiteral("c"), Channel::overruns, 30, 3)
              << mgmt::pendingDay(QStringLiteral("b"), Channel::overruns, 70, 5)
              << mgmt::pendingDay(QStringLiteral("d"), Channel::eOverruns, 20, 2);
    const QList<Line> lines = admin_overruns::linesOf(l, QStringLiteral("2026-02"));
    // a, b and c all hold 100 in February; the March row of a adds nothing.
    EXPECT_EQ(ids(lines), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("d")}));
    const Line &a = lines[2];
    EXPECT_EQ(a.monthTotal(), 100);
    // The year runs up to the chosen month: January's 50 + 10 and February's 100 make 160, and the
    // 900 of March stay out.
    EXPECT_EQ(a.yearTotal, 160);
    // The costs are kept apart from the electronic amount but count in the month's total: 60 + 40
    // = 100.
    EXPECT_EQ(lines[0].electronic, 60);
    EXPECT_EQ(lines[0].costs, 40);
    EXPECT_EQ(lines[0].monthTotal(), 100);
    // Late with limits 3 and 4: b at 5 red, c at 3 orange, d at 2 not listed.
    const QList<Line> late = admin_overruns::lateLines(lines);
    EXPECT_EQ(ids(late), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(lines[0].grade(), CycleGrade::low);
    EXPECT_EQ(lines[1].grade(), CycleGrade::minimum);
    // A held amount is counted from the first day, while late() stays 0 until the limit is
    // reached: d holds 20 and is 2 days old.
    EXPECT_EQ(lines[3].heldAmount(), 20);
    EXPECT_EQ(lines[3].late(), 0);
    // Equal in every key: the load's order stays.
    admin_overruns::Loaded same;
    for (const char *id : {"p", "q", "r"})
        same.branches << mgmt::branch(QString::fromLatin1(id), QStringLiteral("ميسان"));
    EXPECT_EQ(ids(admin_overruns::linesOf(same, QStringLiteral("2026-02"))),
              (QStringList{QStringLiteral("p"), QStringLiteral("q"), QStringLiteral("r")}));
}

TEST_F(OverrunLines, TwelveMonthsOfAPastYearAndThisYearUpToNow)
{
    // The clock decides how many months the current year has, so it is fixed in March before any
    // rows are made.
    clock->set(at(QStringLiteral("2026-03-18T10:00:00")));
    const QList<OverrunMonth> months{
        mgmt::overrunMonth(QStringLiteral("a"), QStringLiteral("2025-12"), TransferScope::overruns, 10, 2),
        mgmt::overrunMonth(QStringLiteral("a"), QStringLiteral("2025-12"), TransferScope::eOverruns, 5, 0)};
    const QList<admin_overruns::MonthRow> past = admin_overruns::monthRows(months, 2025);
    // A past year has all twelve rows although only December has data; months without any are
    // filled in. December adds up both scopes with their costs: 10 + 2 + 5 + 0 = 17.
    ASSERT_EQ(past.size(), 12);
    EXPECT_EQ(past.last().month, QStringLiteral("2025-12"));
    EXPECT_EQ(past.last().total(), 17);
    EXPECT_EQ(past.last().electronic, 5);
    // The current year stops at the clock's month, so January to March give 3 rows even with no
    // data at all.
    EXPECT_EQ(admin_overruns::monthRows({}, 2026).size(), 3);
    window(1000, 860);
    auto *page = new BranchOverrunsPage(mgmt::branch("a", QStringLiteral("ميسان"), 0, QStringLiteral("فرع مبيعات العمارة")),
                                        2025, months, {mgmt::pendingDay(QStringLiteral("a"), Channel::overrunCosts, 70, 5)},
                                        AdminLimits::defaults(), m_window.get());
    hold(page);
    const QList<QWidget *> rows = page->findChildren<QWidget *>(QStringLiteral("MonthRow"));
    ASSERT_EQ(rows.size(), 12);
    // The page lists the newest month first, the reverse of monthRows(), whose last row is
    // December.
    EXPECT_EQ(rows.first()->property("month").toString(), QStringLiteral("2025-12"));
    EXPECT_EQ(rows.last()->property("month").toString(), QStringLiteral("2025-01"));
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("تجاوزات فرع مبيعات العمارة"));
    shot(m_window.get(), QStringLiteral("branch_overruns_year"));
    savePdf(admin_overruns::yearReport(page->branch(), {mgmt::pendingDay(QStringLiteral("a"), Channel::overrunCosts, 70, 5)},
                                       page->rows(), 2025),
            QStringLiteral("branch_year_report"));
}

// The pages here load from the fixture's replies, so a test sets the role and the replies before
// it calls page().
class Overruns : public OversightTest
{
protected:
    // Branch a moved money in March in both scopes, b only in February, and c belongs to another
    // governorate. The pending rows mix in a cash day with a large amount, which must not turn up
    // among the violations. The lists are assigned, not appended to, so a test adds its own rows
    // after this call.
    void seed()
    {
        replies.branches = {branch("a", QStringLiteral("ميسان"), 0, QStringLiteral("فرع العمارة")),
                            branch("b", QStringLiteral("ميسان"), 0, QStringLiteral("فرع المجر")),
                            branch("c", QStringLiteral("البصرة"), 0, QStringLiteral("فرع الزبير"))};
        replies.months = {overrunMonth("a", QStringLiteral("2026-03"), TransferScope::overruns, 500, 20, 2,
                                       QStringLiteral("2026-03-15")),
                          overrunMonth("a", QStringLiteral("2026-03"), TransferScope::eOverruns, 300, 0, 1,
                                       QStringLiteral("2026-03-16")),
                          overrunMonth("b", QStringLiteral("2026-02"), TransferScope::overruns, 100, 0),
                          overrunMonth("c", QStringLiteral("2026-03"), TransferScope::overruns, 900, 0)};
        replies.pending = {pending("b", Channel::overruns, QStringLiteral("2026-03-10"), 70, 5),
                           pending("a", Channel::cash, QStringLiteral("2026-03-10"), 9999, 9),
                           pending("c", Channel::eOverrunCosts, QStringLiteral("2026-03-16"), 40, 2)};
    }
    OverrunsAdminPage *page(int w = 1360)
    {
        auto *p = show(new OverrunsAdminPage, w, 860);
        // A load that fails also ends the wait, and the view's failure text is printed if the wait
        // runs out.
        EXPECT_TRUE(mgmt::waitFor([p] { return settled(p->view()); })) << p->view()->failure().toStdString();
        QCoreApplication::processEvents();
        return p;
    }
};

TEST_F(Overruns, TheDepartmentsMonthAndNoRequestWithinAYear)
{
    as(QStringLiteral("admin"), QStringLiteral("ميسان"));
    seed();
    OverrunsAdminPage *p = page();
    ASSERT_EQ(p->view()->state(), LoadedView::State::Data);
    QList<Line> lines = p->lines();
    // Branch c was in the reply but is not the administrator's, so it gets no line. Branch b stays
    // listed though it moved nothing in March.
    ASSERT_EQ(ids(lines), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The amount is without its costs of 20, which have a field of their own.
    EXPECT_EQ(lines[0].cash, 500);
    EXPECT_EQ(lines[0].electronic, 300);
    // The two scopes have different last dates, the 15th and the 16th, and the line takes the
    // later one.
    EXPECT_EQ(lines[0].lastTransfer, QStringLiteral("2026-03-16"));
    EXPECT_TRUE(lines[0].pending.isEmpty()); // the cash day is no violation
    // b: nothing transferred this month, late by 5: listed among the late.
    auto *late = p->body()->findChild<ShowMore *>(QStringLiteral("LateList"));
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(late->isVisibleTo(p));
    ASSERT_NE(late->row(0), nullptr);
    EXPECT_EQ(late->row(0)->property("branchId").toString(), QStringLiteral("b"));
    auto *cards = p->body()->findChild<ShowMore *>(QStringLiteral("OverrunsBranchList"));
    // Row 1 is b, since the cards follow the order of lines(). The null check below comes before
    // the label lookups that need the card.
    QWidget *bCard = cards->row(1)->findChild<QWidget *>(QStringLiteral("OverrunsBranchCard"));
    ASSERT_NE(bCard, nullptr);
    EXPECT_EQ(bCard->findChild<QLabel *>(QStringLiteral("LineTotal"))->text(), QStringLiteral("—"));
    EXPECT_EQ(bCard->findChild<QLabel *>(QStringLiteral("LineSub"))->text(), QStringLiteral("لم يرحّل تجاوزات هذا الشهر"));
    // The grouping by governorate is the director's; for an administrator of one the widget exists
    // but stays hidden.
    EXPECT_EQ(p->body()->findChild<QWidget *>(QStringLiteral("GovList"))->isVisibleTo(p), false);
    shot(m_window.get(), QStringLiteral("overruns_admin_1360"));
    savePdf(admin_overruns::monthReport(p->lines(), p->month()), QStringLiteral("month_violations_report"));
    // Within the year: regrouped, no request.
    const int loads = replies.count(QStringLiteral("overruns_by_month"));
    p->stepper()->step(-1);
    QCoreApplication::processEvents();
    EXPECT_EQ(p->month(), QStringLiteral("2026-02"));
    EXPECT_EQ(replies.count(QStringLiteral("overruns_by_month")), loads);
    // In February b has its 100 and a has nothing yet, so the order turns round without a new
    // load.
    EXPECT_EQ(ids(p->lines()).first(), QStringLiteral("b"));
    p->stepper()->step(-1);
    QCoreApplication::processEvents();
    EXPECT_EQ(replies.count(QStringLiteral("overruns_by_month")), loads);
    // January back to December: the year before is loaded.
    p->stepper()->step(-1);
    // Both conditions are needed: the count can rise while the reply is still on its way, and the
    // view can look settled before the new load has begun.
    ASSERT_TRUE(mgmt::waitFor([&] { return replies.count(QStringLiteral("overruns_by_month")) == loads + 1 && settled(p->view()); }));
    EXPECT_EQ(p->month(), QStringLiteral("2025-12"));
    // Searched from the end to get the newest request, since the first load left one with the same
    // path. The wait above has already shown that there is one, so the iterator can be read.
    const auto last = std::find_if(fake->requests.crbegin(), fake->requests.crend(),
                                   [](const fake::Request &s) { return s.path.endsWith(QLatin1String("overruns_by_month")); });
    // The request starts at January although the page shows December: a whole year is loaded at
    // once, which is what makes the steps within it free.
    EXPECT_TRUE(last->body.contains("2025-01-01")) << last->body.toStdString();
}

TEST_F(Overruns, TheDirectorByGovernorateThenOneWithoutALoad)
{
    as(QStringLiteral("director"));
    seed();
    OverrunsAdminPage *p = page(1360);
    auto *govs = p->body()->findChild<ShowMore *>(QStringLiteral("GovList"));
    ASSERT_NE(govs, nullptr);
    EXPECT_TRUE(govs->isVisibleTo(p));
    ASSERT_NE(govs->row(1), nullptr);
    // Ordered by the month's money with costs: البصرة has 900, ميسان 500 + 20 + 300 = 820.
    EXPECT_EQ(govs->row(0)->property("governorate").toString(), QStringLiteral("البصرة"));
    EXPECT_EQ(govs->row(1)->property("governorate").toString(), QStringLiteral("ميسان"));
    // Collects the chips' texts in a card, so the lateness can be checked without knowing the
    // chip's place.
    const auto labels = [](QWidget *w) {
        QStringList out;
        for (TintChip *c : w->findChildren<TintChip *>())
            out << c->text();
        return out;
    };
    // Only b's day, 5 days old, is late in ميسان; a's cash day is not counted even at 9. In البصرة
    // the single pending day is 2 days old and still within the limit.
    EXPECT_TRUE(labels(govs->row(1)).contains(QStringLiteral("متأخرة 1 يوم")));
    EXPECT_TRUE(labels(govs->row(0)).contains(QStringLiteral("لا تأخير")));
    shot(m_window.get(), QStringLiteral("overruns_director_1360"));
    // Counts requests of every kind, so that any load started by the tap would show.
    const int requests = replies.total();
    // The cast is unchecked and relies on the rows of this list being StripeCards.
    static_cast<oversight::StripeCard *>(govs->row(1))->tap();
    ASSERT_TRUE(mgmt::waitFor([] { return GovScope::selected() == std::optional<QString>(QStringLiteral("ميسان")); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(replies.total(), requests);
    // With the scope set, the lines come from the rows already held: a with 820 in March, then b
    // with nothing.
    EXPECT_EQ(ids(p->lines()), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(p->body()->findChild<QWidget *>(QStringLiteral("GovList"))->isVisibleTo(p));
    EXPECT_TRUE(p->body()->findChild<QWidget *>(QStringLiteral("OverrunsBranchList"))->isVisibleTo(p));
    applyLook(true);
    shot(m_window.get(), QStringLiteral("overruns_director_maysan_dark"));
}

// The branches without a governorate (the first administrator's, until one
// is set) are counted in the totals and get a card of their own after the
// four, which opens the branch; no scope can take them into view.
TEST_F(Overruns, TheBranchesOfNoneHaveTheirCardAfterTheFour)
{
    as(QStringLiteral("director"));
    seed();
    // Added after seed(), which would otherwise overwrite both lists. The empty governorate is
    // what marks this branch as belonging to none.
    replies.branches.append(branch("n", QString(), 0, QStringLiteral("فرع المركز")));
    replies.months.append(overrunMonth("n", QStringLiteral("2026-03"), TransferScope::overruns, 700, 0));
    window(1360, 860);
    // A real shell is needed here, because tapping the card opens another page on top and the test
    // reads it back as currentPage().
    auto *shell = new DirectorPage;
    hold(shell);
    QCoreApplication::processEvents();
    ShellScope::push(shell->currentPage(), new OverrunsAdminPage);
    QCoreApplication::processEvents();
    auto *p = qobject_cast<OverrunsAdminPage *>(shell->currentPage());
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(mgmt::waitFor([p] { return settled(p->view()); })) << p->view()->failure().toStdString();
    QCoreApplication::processEvents();
    auto *govs = p->body()->findChild<ShowMore *>(QStringLiteral("GovList"));
    ASSERT_NE(govs, nullptr);
    QStringList order;
    // A row may be null, so such a row is skipped. The exact comparison below then ensures that
    // three cards exist before row(2) is used.
    for (int i = 0; i < govs->visibleRows(); ++i)
        if (QWidget *r = govs->row(i))
            order << r->property("governorate").toString();
    ASSERT_EQ(order, (QStringList{QStringLiteral("البصرة"), QStringLiteral("ميسان"), QString()}));
    auto *none = static_cast<oversight::StripeCard *>(govs->row(2));
    QStringList texts;
    for (QLabel *l : none->findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("بلا محافظة"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(format::moneyIqd(700))) << texts.join(u'|').toStdString();
    // The month's print names it too, not "فرع المركز — ".
    QStringList named;
    // value() gives an empty table or string where the report has none, so a missing row fails the
    // check below with the names printed instead of crashing.
    for (const QStringList &row : admin_overruns::monthReport(p->lines(), p->month()).tables.value(0).rows)
        named << row.value(1);
    EXPECT_TRUE(named.contains(QStringLiteral("فرع المركز — بلا محافظة"))) << named.join(u'|').toStdString();
    none->tap();
    QCoreApplication::processEvents();
    // The opened page is recognised by its type; until it is on top the cast gives null and the
    // wait goes on.
    ASSERT_TRUE(mgmt::waitFor([shell] { return qobject_cast<BranchOverrunsPage *>(shell->currentPage()) != nullptr; }));
    auto *branchPage = qobject_cast<BranchOverrunsPage *>(shell->currentPage());
    EXPECT_EQ(branchPage->branch().id, QStringLiteral("n"));
    // Opening the branch must leave the director's scope unset, because choosing "none" as a scope
    // would match no governorate.
    EXPECT_FALSE(GovScope::selected().has_value());
    QStringList said;
    for (QLabel *l : branchPage->findChildren<QLabel *>())
        said << l->text();
    EXPECT_TRUE(said.contains(QStringLiteral("بلا محافظة"))) << said.join(u'|').toStdString();
}

// ---- governorates -----------------------------------------------------------------------------

class Governorates : public OversightTest
{
protected:
    // The role is set after the base SetUp(), so that the fixture is ready for it, and each test
    // starts as the director.
    void SetUp() override
    {
        OversightTest::SetUp();
        as(QStringLiteral("director"));
    }
    GovernoratesPage *page(int w = 1360)
    {
        auto *p = show(new GovernoratesPage, w, 860);
        EXPECT_TRUE(mgmt::waitFor([p] { return settled(p->view()); })) << p->view()->failure().toStdString();
        QCoreApplication::processEvents();
        return p;
    }
    // Finds a card by its governorate, wherever the ranking has put it. An empty string finds the
    // card of the branches without one; null means that there is no such card.
    GovCard *card(GovernoratesPage *p, const QString &g)
    {
        for (GovCard *c : p->cards())
            if (c->gov().governorate == g)
                return c;
        return nullptr;
    }
};

// A plain TEST without a fixture, since both functions are given all they work on. January adds a
// and b: home 10 + 1 = 11, with 5 and 7 coming from one branch each. February has only b, 1 + 7 =
// 8. The id "gone" has no entry in the reply and must neither add anything nor create a month.
TEST(GovernorateInventory, BranchesSummedAndAMissingOneAddsNothing)
{
    ManagementCalls::CollectionMap reply;
    LoadSums s1;
    s1.home = 10;
    s1.government = 5;
    LoadSums s2;
    s2.home = 1;
    s2.industrial = 7;
    reply[QStringLiteral("a")][QStringLiteral("2026-01")] = s1;
    reply[QStringLiteral("b")][QStringLiteral("2026-01")] = s2;
    reply[QStringLiteral("b")][QStringLiteral("2026-02")] = s2;
    reply[QStringLiteral("z")][QStringLiteral("2026-01")] = s1; // another governorate's
    const MonthLoads m = governorates_page::sumBranches(reply, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("gone")});
    EXPECT_EQ(m.size(), 2);
    EXPECT_EQ(m.value(QStringLiteral("2026-01")).home, 11);
    EXPECT_EQ(m.value(QStringLiteral("2026-01")).government, 5);
    EXPECT_EQ(m.value(QStringLiteral("2026-01")).industrial, 7);
    EXPECT_EQ(m.value(QStringLiteral("2026-02")).total(), 8);
    const InventorySource src = governorates_page::governorateSource(QStringLiteral("ميسان"), {QStringLiteral("a")});
    EXPECT_EQ(src.title, QStringLiteral("الجباية"));
    EXPECT_EQ(src.subject, QStringLiteral("محافظة ميسان"));
    // A governorate's inventory offers no month report, so the callback stays empty.
    EXPECT_FALSE(src.monthReport);
}

// No replies are set, so nothing can be ranked: the four cards come in the order of
// governorates(), and there is no fifth card because no branch lacks a governorate.
TEST_F(Governorates, NoBranchesYet)
{
    GovernoratesPage *p = page(420);
    const QList<GovCard *> cards = p->cards();
    ASSERT_EQ(cards.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cards[i]->gov().governorate, governorates()[i]);
        EXPECT_EQ(cards[i]->stateText(), QStringLiteral("لا توجد أفرع بعد"));
        EXPECT_EQ(cards[i]->ring()->centreText(), QStringLiteral("—"));
        // With no branches there is nothing to narrow the view to and nothing to take stock of, so
        // both buttons are off.
        EXPECT_FALSE(cards[i]->scopeButton()->isEnabled());
        EXPECT_FALSE(cards[i]->inventoryButton()->isEnabled());
    }
    EXPECT_EQ(p->columns(), 1);
    shot(m_window.get(), QStringLiteral("governorates_empty_420"));
}

TEST_F(Governorates, RingsStatesAndTheEmptyGovernoratesCard)
{
    // The scope is saved before the page is made, to show that this page lists all governorates
    // even when one is chosen.
    Repo::instance().saveSettings({{QStringLiteral("director_gov"), QStringLiteral("ميسان")}});
    // The number after the governorate is the branch's cycle. ميسان has two of 1000, ذي قار has a
    // branch with none, and n1 has neither a cycle nor a governorate.
    replies.branches = {branch("m1", QStringLiteral("ميسان"), 1000), branch("m2", QStringLiteral("ميسان"), 1000),
                        branch("q1", QStringLiteral("ذي قار"), 0), branch("n1", QString(), 0),
                        branch("b1", QStringLiteral("البصرة"), 1000)};
    replies.collection = {collected("m1", QStringLiteral("2026-03"), 2000), collected("m2", QStringLiteral("2026-03"), 1000),
                          collected("m1", QStringLiteral("2026-01"), 500), collected("q1", QStringLiteral("2026-03"), 700),
                          collected("n1", QStringLiteral("2026-03"), 10), collected("b1", QStringLiteral("2026-03"), 900)};
    replies.pending = {pending("m1", Channel::cash, QStringLiteral("2026-03-10"), 70, 3),
                       pending("m1", Channel::cash, QStringLiteral("2026-03-11"), 70, 2)};
    GovernoratesPage *p = page(1360);
    const QList<GovCard *> cards = p->cards();
    ASSERT_EQ(cards.size(), 5); // every governorate whatever the scope, and the empty one
    QStringList order;
    for (GovCard *c : cards)
        order << c->gov().governorate;
    // The ranking goes by the share of the cycle: ميسان 150%, البصرة 90%, then those without a
    // cycle. The card of no governorate comes last.
    EXPECT_EQ(order, (QStringList{QStringLiteral("ميسان"), QStringLiteral("البصرة"), QStringLiteral("ذي قار"),
                                  QStringLiteral("المثنى"), QString()}));
    GovCard *maysan = cards[0];
    // 2000 + 1000 collected in March against a cycle of 2000 gives 150%. The ring keeps the full
    // 1.5 and is not cut off at a whole turn.
    EXPECT_EQ(maysan->ring()->centreText(), QStringLiteral("150%"));
    EXPECT_DOUBLE_EQ(maysan->ring()->shown(), 1.5);
    EXPECT_EQ(maysan->stateText(), QStringLiteral("2 فرع • ") + label(CycleGrade::good));
    // The year's amount adds January's 500 to March's 3000.
    EXPECT_EQ(maysan->gov().yearAmount, 3500);
    // Of the two pending days only the one 3 days old has reached the limit; the one of 2 days is
    // not counted.
    EXPECT_EQ(maysan->gov().lateDays, 1);
    EXPECT_EQ(maysan->rankChip()->text(), QStringLiteral("#1"));
    // Money without a cycle: "بلا دورة" in the muted colour, the amounts count.
    GovCard *dhiQar = card(p, QStringLiteral("ذي قار"));
    EXPECT_EQ(dhiQar->stateText(), QStringLiteral("1 فرع • بلا دورة"));
    EXPECT_EQ(dhiQar->gov().monthAmount, 700);
    // The third figure depends on a cycle, so without one it shows a dash instead of a division by
    // zero.
    EXPECT_EQ(dhiQar->figureTexts()[2], QStringLiteral("—"));
    EXPECT_EQ(dhiQar->findChild<QLabel *>(QStringLiteral("GovState"))->property("paintColor").value<QColor>(),
              PaletteOf::pal().muted);
    // The branch without a governorate: its own card under a name that says
    // so (not a bare "محافظة "), the inventory but no scope of it.
    GovCard *none = card(p, QString());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->findChild<QLabel *>(QStringLiteral("GovTitle"))->text(), QStringLiteral("بلا محافظة"));
    EXPECT_EQ(governorates_page::governorateSource(QString(), {QStringLiteral("n1")}).subject,
              QStringLiteral("بلا محافظة"));
    EXPECT_FALSE(none->scopeButton()->isEnabled());
    EXPECT_FALSE(none->scopeButton()->toolTip().isEmpty()) << "it says where those branches show";
    EXPECT_TRUE(none->inventoryButton()->isEnabled());
    // Called directly, past the disabled button, to show that the method itself refuses: the scope
    // stays on ميسان.
    none->chooseScope();
    QCoreApplication::processEvents();
    EXPECT_EQ(GovScope::selected(), std::optional<QString>(QStringLiteral("ميسان")));
    EXPECT_TRUE(maysan->scopeButton()->isEnabled());
    EXPECT_EQ(p->columns(), 2);
    shot(m_window.get(), QStringLiteral("governorates_1360"));
    // A reload updates the cards in place.
    const int requests = replies.count(QStringLiteral("branches"));
    p->appBar()->findChild<QPushButton *>(QStringLiteral("refresh"))->click();
    // The view is still settled from the first load right after the click, so the request count is
    // needed to know that the reload has really run.
    ASSERT_TRUE(mgmt::waitFor([&] { return settled(p->view()) && replies.count(QStringLiteral("branches")) == requests + 1; }));
    // The lists hold pointers, so equality means the same card objects in the same order, not just
    // equal figures.
    EXPECT_EQ(p->cards(), cards);
}

// A reload after one branch's month moved: that governorate's card takes
// its figures, the ranking moves the cards, and a governorate whose figures
// and place stayed keeps its card as it was.
TEST_F(Governorates, AReloadMovesOnlyWhatChanged)
{
    // Equal cycles of 1000 make the ranking follow the amounts: 900, 800 and 700 are 90%, 80% and
    // 70%. The fourth card is the governorate without branches.
    replies.branches = {branch("m1", QStringLiteral("ميسان"), 1000), branch("b1", QStringLiteral("البصرة"), 1000),
                        branch("q1", QStringLiteral("ذي قار"), 1000)};
    replies.collection = {collected("m1", QStringLiteral("2026-03"), 900), collected("b1", QStringLiteral("2026-03"), 800),
                          collected("q1", QStringLiteral("2026-03"), 700)};
    GovernoratesPage *p = page(1360);
    const QList<GovCard *> cards = p->cards();
    ASSERT_EQ(cards.size(), 4);
    GovCard *maysan = card(p, QStringLiteral("ميسان"));
    GovCard *basra = card(p, QStringLiteral("البصرة"));
    GovCard *dhiQar = card(p, QStringLiteral("ذي قار"));
    ASSERT_EQ(cards.first(), maysan);
    // The label pointers are kept to show later that the card's inner widgets were not built anew.
    const QList<QLabel *> dhiQarLabels = dhiQar->findChildren<QLabel *>();

    replies.collection = {collected("m1", QStringLiteral("2026-03"), 900), collected("b1", QStringLiteral("2026-03"), 950),
                          collected("q1", QStringLiteral("2026-03"), 700)};
    const int requests = replies.count(QStringLiteral("collection_by_month"));
    p->appBar()->findChild<QPushButton *>(QStringLiteral("refresh"))->click();
    // The count is taken before the click and has to rise by exactly one, so the wait cannot end
    // on the old data.
    ASSERT_TRUE(mgmt::waitFor([&] {
        return settled(p->view()) && replies.count(QStringLiteral("collection_by_month")) == requests + 1;
    }));
    QCoreApplication::processEvents();
    // Labels given up with deleteLater() would still be found as children. Sending the deletes
    // first makes the comparison of label lists below mean something.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QList<GovCard *> after = p->cards();
    ASSERT_EQ(after.size(), 4);
    // البصرة rises from 800 to 950 and passes ميسان at 900, so the first two change places. The
    // cards are the same objects as before, only moved.
    EXPECT_EQ(after.at(0), basra);
    EXPECT_EQ(after.at(1), maysan);
    EXPECT_EQ(basra->gov().monthAmount, 950);
    EXPECT_EQ(basra->figureTexts().first(), format::money(950) + QStringLiteral(" د.ع"));
    EXPECT_EQ(basra->rankChip()->text(), QStringLiteral("#1"));
    EXPECT_EQ(maysan->rankChip()->text(), QStringLiteral("#2"));
    EXPECT_EQ(basra->ring()->centreText(), QStringLiteral("95%"));
    EXPECT_EQ(dhiQar->findChildren<QLabel *>(), dhiQarLabels) << "an unchanged card is left alone";
    EXPECT_EQ(dhiQar->rankChip()->text(), QStringLiteral("#3"));
    // The grid follows the new order: the first card on the first row's first column.
    auto *grid = qobject_cast<QGridLayout *>(basra->parentWidget()->parentWidget()->layout());
    ASSERT_TRUE(grid);
    int row = -1, column = -1, rs = 0, cs = 0;
    // The grid holds each card's parent widget, not the card itself, so the position is asked for
    // that parent.
    grid->getItemPosition(grid->indexOf(basra->parentWidget()), &row, &column, &rs, &cs);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 0);
    // At this width there are two columns, so the second in rank sits beside the first, not below
    // it.
    grid->getItemPosition(grid->indexOf(maysan->parentWidget()), &row, &column, &rs, &cs);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 1);
}

TEST_F(Overruns, AReloadAndAChipChangeKeepScrollShownCountAndFocus)
{
    as(QStringLiteral("director"));
    // A saved scope makes the page show the branch list directly, which is the list whose state
    // has to survive.
    Repo::instance().saveSettings({{QStringLiteral("director_gov"), QStringLiteral("ميسان")}});
    for (int i = 0; i < 25; ++i) {
        // The ids are padded to two digits, v00 to v24. The amounts fall by one from branch to
        // branch, 1000 down to 976, so the list order is known and has no ties.
        const QString id = QStringLiteral("v%1").arg(i, 2, 10, QLatin1Char('0'));
        replies.branches.append(branch(id, QStringLiteral("ميسان"), 0, QStringLiteral("فرع رقم %1").arg(i)));
        replies.months.append(overrunMonth(id, QStringLiteral("2026-03"), TransferScope::overruns, 1000 - i, 0));
    }
    OverrunsAdminPage *p = page(1000);
    auto *list = p->body()->findChild<ShowMore *>(QStringLiteral("OverrunsBranchList"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->moreButton(), nullptr);
    // Opens more rows, to 20 of the 25, so that a list rebuilt with its starting count would be
    // noticed.
    list->moreButton()->press();
    QCoreApplication::processEvents();
    EXPECT_EQ(list->shown(), 20);
    auto *scroll = p->body()->findChild<QScrollArea *>();
    scroll->verticalScrollBar()->setValue(500);
    // The row and its card are kept as pointers: the same place in the list must later hold the
    // same widgets, and focus can survive only if the card is not replaced.
    QWidget *row = list->row(4);
    QWidget *card = row->findChild<QWidget *>(QStringLiteral("OverrunsBranchCard"));
    card->setFocus();
    // Index 20 is v20, as the loop appended the months in order. Its amount drops from 980 to 1,
    // which sends it to the end of the list. Both its old and its new place lie beyond the 20
    // shown rows, so the data changes while row 4 must not.
    replies.months[20] = overrunMonth(QStringLiteral("v20"), QStringLiteral("2026-03"), TransferScope::overruns, 1, 0);
    p->appBar()->findChild<QPushButton *>(QStringLiteral("refresh"))->click();
    // Two loads are the first one and the refresh. Without the count the wait could end before the
    // refresh had begun.
    ASSERT_TRUE(mgmt::waitFor([&] { return settled(p->view()) && p->view()->loadsStarted() == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(p->body()->findChild<ShowMore *>(QStringLiteral("OverrunsBranchList")), list);
    EXPECT_EQ(list->shown(), 20);
    EXPECT_EQ(list->row(4), row);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 500);
    EXPECT_EQ(QApplication::focusWidget(), card);
    // The chip: the same governorate chosen again regroups in place.
    GovScope::choose(QStringLiteral("ميسان"));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->row(4), row);
    EXPECT_EQ(list->shown(), 20);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 500);
    EXPECT_EQ(QApplication::focusWidget(), card);
}
