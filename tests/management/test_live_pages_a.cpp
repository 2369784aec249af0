// The ranking, the monthly cycle and the people tables against the local
// stand-in, in the shared world (ميسان: العمارة, المجر; البصرة: الزبير):
// what each management role sees, cycles and limits saved and shown again.
// Money is seeded a year back so the dashboard's month stays as its tests
// expect; what is saved here is put back at the end.
#include "management_fixture.h"

#include "ui/frame/loaded_view.h"
#include "ui/roles/sysadmin_shell.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/shell.h"
#include "ui/management/admin_overview.h"
#include "ui/management/cycle.h"
#include "ui/management/cycle_card.h"
#include "ui/management/gov_scope.h"
#include "ui/management/branch_people_page.h"
#include "ui/management/people.h"
#include "ui/management/ranking.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace models;
using namespace ui;
using namespace admintest;

namespace {

// The same calendar day one year back, as text. On 2025-03-14 it gives "2024-03-14", and its first
// seven characters, "2024-03", are the month asked of the people page further down. On 29
// February, QDate falls back to the 28th of the year before.
QString lastYearDay() { return QDate::currentDate().addYears(-1).toString(QStringLiteral("yyyy-MM-dd")); }

} // namespace

// Each test gets a live backend session, the shared world and blank settings. The seeded rows last
// for the whole process, so a test must put back what it changes in the database itself, as the
// department's test does for the cycle and the limits.
class LivePages : public LiveTest
{
protected:
    // The order matters: the backend is started before the world is read, and the world's branch
    // id is needed by the seed. If the world reports an error, the assertion leaves SetUp before
    // the seed, and GoogleTest skips the test body.
    void SetUp() override
    {
        LiveTest::SetUp();
        // Milliseconds times 1000 give microseconds, so the test clock starts at the present time
        // in that unit.
        clock->set(QDateTime::currentMSecsSinceEpoch() * 1000);
        startReal();
        const World &w = world();
        ASSERT_TRUE(w.error.isEmpty()) << w.error.toStdString();
        seed(w);
        // Both settings are blanked before each test, so a mode or a governorate saved by an
        // earlier one does not carry over.
        Repo::instance().saveSettings({{QStringLiteral("admin_mode"), QString()}, {QStringLiteral("director_gov"), QString()}});
    }

    // Runs once for all the tests of this class, because the row ids are fixed and the
    // function-local flag outlives each fixture object.
    void seed(const World &w)
    {
        static bool seeded = false;
        if (seeded)
            return;
        // The flag is set before the SQL runs, so a failing insert is not tried again by the next
        // test.
        seeded = true;
        const QString day = lastYearDay();
        // The people of b1 are an active reader with 7000, an inactive reader without money and an
        // active cashier. Parents go in first: la_rr1 names the sheet la_s1, which names the
        // transfer la_t1. Only the home amount is filled, so the row's total is 7000 as well.
        sql(QStringLiteral(
                "insert into readers (id, name, seal_no, active, created_at, updated_at, role, branch_id, server_at) values "
                "('la_r1', 'قارئ العمارة', '3', 1, now(), now(), 'reader', '%1', now()),"
                "('la_r2', 'قارئ سابق', '4', 0, now(), now(), 'reader', '%1', now()),"
                "('la_c1', 'أمينة الصندوق', '', 1, now(), now(), 'cashier', '%1', now());\n"
                "insert into transfers (id, date, created_at, updated_at, scope, branch_id, deleted) "
                "values ('la_t1', '%2', now(), now(), 'cash', '%1', false);\n"
                "insert into sheets (id, channel, date, status, transfer_id, created_at, updated_at, branch_id) "
                "values ('la_s1', 'cash', '%2', 'transferred', 'la_t1', now(), now(), '%1');\n"
                "insert into reader_rows (id, sheet_id, reader_id, reader_name, home_amount, commercial_amount, high_amount, "
                "agricultural_amount, government_amount, high_commercial_amount, created_at, updated_at, branch_id) "
                "values ('la_rr1', 'la_s1', 'la_r1', 'قارئ العمارة', 7000, 0, 0, 0, 0, 0, now(), now(), '%1');")
                .arg(w.b1, day));
    }

    // Shows a new page and waits up to 20 seconds for its first load to end, well or badly. A
    // timeout is recorded with the view's failure text, but the page is still returned and the
    // test goes on.
    template<class P>
    P *page(P *p)
    {
        window(1360, 860);
        hold(p);
        EXPECT_TRUE(mgmt::waitFor([p] { return p->view()->state() != LoadedView::State::Waiting && !p->view()->busy(); }, 20000))
            << p->view()->failure().toStdString();
        QCoreApplication::processEvents();
        return p;
    }
    // For a page already open whose data is being loaded again. The first event pass lets a queued
    // reload begin; without it the view could look idle too early. The assertion returns from this
    // helper only, not from the test that called it.
    template<class P>
    void settleView(P *p)
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(mgmt::waitFor([p] { return !p->view()->busy(); }, 20000));
        QCoreApplication::processEvents();
    }
    // Sorted by name, so comparisons check which entries are shown and not their rank. Expected
    // lists must be written in sorted order too.
    QStringList names(const QList<Standing> &list)
    {
        QStringList out;
        for (const Standing &s : list)
            out << s.name;
        out.sort();
        return out;
    }
};

TEST_F(LivePages, TheMaysanDepartment)
{
    const World &w = world();
    signInAs(w.adminA);
    // The ranking: its two branches; last year's money against twelve cycles.
    RankingPage *ranking = page(new RankingPage);
    EXPECT_EQ(names(ranking->shown()), (QStringList{QStringLiteral("فرع مبيعات العمارة"), QStringLiteral("فرع مبيعات المجر")}));
    // The seeded day lies in the previous calendar year, so both the yearly view and that year are
    // chosen before waiting.
    ranking->setYearly(true);
    ranking->setYear(QDate::currentDate().year() - 1);
    settleView(ranking);
    const QList<Standing> year = ranking->shown();
    const auto amara = std::find_if(year.begin(), year.end(), [](const Standing &s) { return s.name.endsWith(QStringLiteral("العمارة")); });
    // Checked before the iterator is dereferenced on the next line.
    ASSERT_NE(amara, year.end());
    EXPECT_EQ(amara->amount, 7000);

    // The cycle of المجر saved through the editor, and the limits; both shown again.
    CyclePage *cycle = page(new CyclePage);
    ASSERT_EQ(cycle->rows().size(), 2);
    // The row's position is also used to pick its card, so rows and cards must keep the same
    // order.
    int at = 0;
    for (int i = 0; i < cycle->rows().size(); ++i)
        if (cycle->rows()[i].branch.id == w.b2)
            at = i;
    cycle->cards()[at]->editButton()->click();
    QWidget *dialog = nullptr;
    ASSERT_TRUE(mgmt::waitFor([&] { return (dialog = mgmt::openDialog(m_window.get())) != nullptr; }));
    auto *field = dialog->findChild<AmountField *>(QStringLiteral("CycleAmount"));
    field->setText(QStringLiteral("2,500,000"));
    // The signal is raised by hand after setText, so whatever listens to it receives the new text
    // as it would from typing.
    Q_EMIT field->changed(field->text());
    mgmt::press(dialog, "SaveButton");
    // The dialog closing is the sign that the save was accepted. The page is then left to settle
    // before its figure is read.
    ASSERT_TRUE(mgmt::waitFor([&] { return mgmt::openDialog(m_window.get()) == nullptr; }, 20000));
    settleView(cycle);
    EXPECT_EQ(cycle->cards()[at]->figureTexts().first(), QStringLiteral("2,500,000 د.ع"));
    // The card shows a grouped figure with its currency, while the column holds the bare number;
    // checking both covers the display and the stored value.
    EXPECT_EQ(sql(QStringLiteral("select monthly_cycle from branches where id = '%1'").arg(w.b2)), QStringLiteral("2500000"));
    cycle->findChild<QPushButton *>(QStringLiteral("LimitsSetup"))->click();
    ASSERT_TRUE(mgmt::waitFor([&] { return (dialog = mgmt::openDialog(m_window.get())) != nullptr; }));
    // The limit fields are found by object names in Arabic, which must match exactly.
    dialog->findChild<QLineEdit *>(QStringLiteral("جيد (أخضر) من"))->setText(QStringLiteral("75"));
    dialog->findChild<QLineEdit *>(QStringLiteral("الحد الأدنى (برتقالي) من"))->setText(QStringLiteral("55"));
    mgmt::press(dialog, "SaveButton");
    ASSERT_TRUE(mgmt::waitFor([&] { return mgmt::openDialog(m_window.get()) == nullptr; }, 20000));
    settleView(cycle);
    // With 75 and 55 saved, 80% would be good and 50% low. Entries 0 and 2 are these outer bands,
    // and value() gives an empty string if the legend is too short, so the comparison fails
    // without an index error.
    EXPECT_EQ(cycle->legendTexts().value(0), QStringLiteral("جيد 75% فأكثر"));
    EXPECT_EQ(cycle->legendTexts().value(2), QStringLiteral("منخفض أقل من 55%"));
    // Above 100: the backend refuses and the form says its words.
    cycle->findChild<QPushButton *>(QStringLiteral("LimitsSetup"))->click();
    ASSERT_TRUE(mgmt::waitFor([&] { return (dialog = mgmt::openDialog(m_window.get())) != nullptr; }));
    dialog->findChild<QLineEdit *>(QStringLiteral("جيد (أخضر) من"))->setText(QStringLiteral("120"));
    mgmt::press(dialog, "SaveButton");
    // findChild also finds hidden widgets, so the label can be fetched before the refusal arrives
    // and then watched until it becomes visible.
    auto *error = dialog->findChild<QLabel *>(QStringLiteral("FormError"));
    ASSERT_TRUE(mgmt::waitFor([&] { return error && error->isVisible(); }, 20000));
    EXPECT_EQ(error->text(), QStringLiteral("قيم الإعداد غير صحيحة"));
    // A refused save leaves the dialog open, so it is cancelled here.
    mgmt::press(dialog, "CancelButton");
    // Puts the cycle of b2 back to zero and removes the department's limits, because the database
    // is shared with the other tests.
    sql(QStringLiteral("update branches set monthly_cycle = 0 where id = '%1'; delete from gov_settings where governorate = 'ميسان';")
            .arg(w.b2));

    // The people: العمارة's active reader and cashier; last year's month.
    PeoplePage *people = page(new PeoplePage);
    ASSERT_EQ(people->shownBranches().size(), 2);
    BranchInfo amaraInfo;
    for (const BranchInfo &b : people->shownBranches())
        if (b.id == w.b1)
            amaraInfo = b;
    // With no counts passed for the branch, the text shows zeros.
    EXPECT_EQ(PeoplePage::countsText(w.b1, {}), QStringLiteral("0 قارئ مقياس  •  0 أمين صندوق"));
    auto *one = page(new BranchPeoplePage(amaraInfo));
    // The seeded money is a year old, so the page must be moved to that month before the 7000 can
    // appear.
    one->setMonth(lastYearDay().left(7));
    settleView(one);
    // The reader comes before the cashier, and the size is asserted first because both are then
    // read by index.
    const auto lines = one->lines();
    ASSERT_EQ(lines.size(), 2); // the inactive reader without money is left out
    EXPECT_EQ(lines[0].name, QStringLiteral("قارئ العمارة"));
    EXPECT_EQ(lines[0].sums.total(), 7000);
    EXPECT_TRUE(lines[1].cashier);
}

// Both roles are held to the same expectations, so the checks run once for each. The list of pages
// is then tested for the second one alone.
TEST_F(LivePages, TheDirectorAndTheProgramAdministrator)
{
    const World &w = world();
    for (const Credentials *who : {&w.director, &w.sysadmin}) {
        signInAs(*who);
        RankingPage *ranking = page(new RankingPage);
        EXPECT_EQ(ranking->governorate(), QStringLiteral("البصرة"));
        EXPECT_EQ(names(ranking->shown()), QStringList{QStringLiteral("فرع مبيعات الزبير")});
        // No load is waited for here: one event pass must be enough to turn the list from branches
        // into governorates.
        ranking->setGovernorates(true);
        QCoreApplication::processEvents();
        EXPECT_EQ(names(ranking->shown()), (QStringList{QStringLiteral("البصرة"), QStringLiteral("ميسان")}));
        CyclePage *cycle = page(new CyclePage);
        EXPECT_EQ(cycle->rows().size(), 3);
        EXPECT_EQ(cycle->findChild<QPushButton *>(QStringLiteral("CycleSetup")), nullptr);
        // A governorate chosen narrows the page without a load.
        const int loads = cycle->view()->loadsStarted();
        GovScope::choose(QStringLiteral("ميسان"));
        QCoreApplication::processEvents();
        EXPECT_EQ(cycle->rows().size(), 2);
        EXPECT_EQ(cycle->view()->loadsStarted(), loads);
        // Clears the choice, so the people page shows all three branches again and the next role
        // does not start narrowed.
        GovScope::choose(std::nullopt);
        PeoplePage *people = page(new PeoplePage);
        EXPECT_EQ(people->shownBranches().size(), 3);
    }
    // The program administrator's list opens the three pages by their labels.
    window(1360, 860);
    auto *shell = new SysadminPage;
    hold(shell);
    const QMap<QString, QString> pages{{QStringLiteral("ترتيب المبيعات"), QStringLiteral("RankingPage")},
                                       {QStringLiteral("النسبة الشهرية"), QStringLiteral("CyclePage")},
                                       {QStringLiteral("القرّاء والأمناء"), QStringLiteral("PeoplePage")}};
    // Items with other labels are passed over, so this loop alone would not notice a missing page.
    // The three checks by destination after it require each label to be present.
    for (int i = 0; i < shell->items().size(); ++i)
        if (pages.contains(shell->items()[i].label)) {
            shell->open(i);
            QCoreApplication::processEvents();
            EXPECT_EQ(shell->currentPage()->objectName(), pages.value(shell->items()[i].label));
        }
    EXPECT_EQ(shell->items()[shell->indexOf(Dest::ranking)].label, QStringLiteral("ترتيب المبيعات"));
    EXPECT_EQ(shell->items()[shell->indexOf(Dest::cycle)].label, QStringLiteral("النسبة الشهرية"));
    EXPECT_EQ(shell->items()[shell->indexOf(Dest::people)].label, QStringLiteral("القرّاء والأمناء"));
}
