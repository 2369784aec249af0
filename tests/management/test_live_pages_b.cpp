// The branches, a branch's page, the violations and the governorates against
// the local stand-in, in the shared world (ميسان: العمارة b1, المجر b2;
// البصرة: الزبير b3): what each management role sees, a warning from the
// department to the branch's device and on to the backend's summons, and a
// governorate chosen on the governorates page narrowing the other pages.
// Its rows are its own and go at the end.
#include "management_fixture.h"

#include "ui/frame/app_bar.h"
#include "ui/frame/loaded_view.h"
#include "ui/management/branch_page.h"
#include "ui/management/pending_tab.h"
#include "ui/management/branches.h"
#include "ui/management/warn_box.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_card.h"
#include "ui/management/governorates.h"
#include "ui/management/overruns.h"
#include "ui/management/oversight_parts.h"

#include <QDateTime>
#include <QPushButton>

using namespace models;
using namespace ui;
using namespace admintest;

namespace {
// Both conditions are needed: a view that has left its waiting state can be busy again with a
// reload.
bool settled(LoadedView *v) { return v->state() != LoadedView::State::Waiting && !v->busy(); }
} // namespace

// Each test inserts the same lb_ rows and removes them afterwards, so the fixed ids can be used
// again by the next test. The pages under test read these rows through the backend, under
// whichever role the test signs in.
class LiveOversight : public LiveTest
{
protected:
    // The inserts are gathered into one string and sent together after the world has been checked,
    // since they need its branch ids.
    void SetUp() override
    {
        LiveTest::SetUp();
        clock->set(QDateTime::currentMSecsSinceEpoch() * 1000);
        startReal();
        const World &w = world();
        ASSERT_TRUE(w.error.isEmpty()) << w.error.toStdString();
        // Gives an SQL expression, not a date, so the database works out the day from its own
        // current date. day(10) becomes to_char(current_date - 10, 'YYYY-MM-DD') and must be
        // placed in the statement without quotes.
        const auto day = [](int back) { return QStringLiteral("to_char(current_date - %1, 'YYYY-MM-DD')").arg(back); };
        QString s;
        // A cash day of b1 ten days old, a violations day of b2 and b3, a
        // violations transfer of b3 this month.
        const auto sheet = [&](const char *id, const QString &branch, const char *channel, int back, const char *transfer) {
            // The transfer pointer decides two columns together. With nullptr the sheet is open
            // and its transfer_id is SQL null; with "lb_t1" it is transferred and the id is put in
            // quotes.
            s += QStringLiteral("insert into sheets (id, channel, date, status, transfer_id, created_at, updated_at, branch_id) "
                                "values ('%1', '%2', %3, '%4', %5, now(), now(), '%6');\n")
                     .arg(QLatin1String(id), QLatin1String(channel), day(back),
                          transfer ? QStringLiteral("transferred") : QStringLiteral("open"),
                          transfer ? QStringLiteral("'%1'").arg(QLatin1String(transfer)) : QStringLiteral("null"), branch);
        };
        // Only the home amount is filled and the other five are zero, so the amount passed is also
        // the row's total.
        const auto row = [&](const char *id, const QString &branch, const char *sheetId, int amount) {
            s += QStringLiteral("insert into reader_rows (id, sheet_id, reader_id, reader_name, home_amount, commercial_amount, "
                                "high_amount, agricultural_amount, government_amount, high_commercial_amount, created_at, "
                                "updated_at, branch_id) values ('%1', '%2', 'mr', 'قارئ', %3, 0, 0, 0, 0, 0, now(), now(), '%4');\n")
                     .arg(QLatin1String(id), QLatin1String(sheetId))
                     .arg(amount)
                     .arg(branch);
        };
        // Goes into the batch before lb_s3, the sheet that refers to it.
        s += QStringLiteral("insert into transfers (id, date, created_at, updated_at, scope, branch_id, deleted) "
                            "values ('lb_t1', %1, now(), now(), 'overruns', '%2', false);\n")
                 .arg(day(0), w.b3);
        // Left open for ten days, these 800 are the waiting money for which the department is
        // offered a warning in the first test.
        sheet("lb_s1", w.b1, "cash", 10, nullptr);
        row("lb_r1", w.b1, "lb_s1", 800);
        sheet("lb_s2", w.b2, "overruns", 6, nullptr);
        row("lb_r2", w.b2, "lb_s2", 120);
        // Dated today and tied to lb_t1, so البصرة has a violations amount of its own. The tests
        // use it to check that a view limited to ميسان leaves it out.
        sheet("lb_s3", w.b3, "overruns", 0, "lb_t1");
        row("lb_r3", w.b3, "lb_s3", 650);
        sql(s);
        Repo::instance().saveSettings({{QStringLiteral("admin_mode"), QString()}, {QStringLiteral("director_gov"), QString()}});
    }
    // Reader rows go before their sheets and sheets before their transfers, so nothing is removed
    // while another row still refers to it. The notices are made during the test and have no lb_
    // id, so they are found by kind and branch. The fixture's own TearDown comes last.
    void TearDown() override
    {
        sql(QStringLiteral("delete from notices where kind in ('warning', 'summons') and branch_id = '%1';\n"
                           "delete from reader_rows where id like 'lb_%';\ndelete from sheets where id like 'lb_%';\n"
                           "delete from transfers where id like 'lb_%';")
                .arg(world().b1));
        LiveTest::TearDown();
    }
    // Stricter than waiting for the view to settle: the view must also end with data, so a page
    // that settles empty or failed is reported with its failure text. The window is made first
    // because the page becomes its child.
    template<class P>
    P *open(P *page, int w = 1360)
    {
        window(w, 860);
        page->setParent(m_window.get());
        hold(page);
        EXPECT_TRUE(mgmt::waitFor([page] { return settled(page->view()); }, 20000));
        QCoreApplication::processEvents();
        EXPECT_EQ(page->view()->state(), LoadedView::State::Data) << page->view()->failure().toStdString();
        return page;
    }
    // Reads the id stored as a property on each card, so the checks do not depend on displayed
    // names.
    QStringList branchIds(BranchesPage *p)
    {
        QStringList out;
        for (QWidget *c : p->cards())
            out << c->property("branchId").toString();
        return out;
    }
};

// Follows one warning through three sign-ins: the department sends it, the branch receives it, and
// the department finds it turned into a summons. The box must go from offer to sent to summoned.
TEST_F(LiveOversight, AWarningReachesTheBranchAndTurnsIntoASummons)
{
    const World &w = world();
    signInAs(w.adminA);
    BranchesPage *page = open(new BranchesPage);
    EXPECT_EQ(page->cards().size(), 2);
    WarnBox *box = page->warnBox(w.b1);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->view().kind, WarnBox::Kind::offer);
    box->tap();
    // The box is fetched again at each poll, because the cards may be rebuilt after the tap and
    // the earlier pointer may no longer be valid.
    ASSERT_TRUE(mgmt::waitFor([&] { return page->warnBox(w.b1) && page->warnBox(w.b1)->view().kind == WarnBox::Kind::sent; }, 20000));
    shot(m_window.get(), QStringLiteral("branches_live_sent"));
    // The branch office's device reads it after its synchronisation.
    m_window.reset();
    ASSERT_FALSE(failureOf(cloud.signOut()));
    signInAs(w.br1);
    ASSERT_FALSE(failureOf(cloud.sync()));
    const QList<Notice> received = ManagementCalls::notices();
    // Both the kind and a phrase of the body must match in one notice, so other notices held by
    // the branch do not affect the result.
    const bool found = std::any_of(received.begin(), received.end(), [](const Notice &n) {
        return n.kind == NoticeKind::warning && n.body.contains(QStringLiteral("يرجى ترحيلها خلال يومي دوام"));
    });
    EXPECT_TRUE(found);
    ASSERT_FALSE(failureOf(cloud.signOut()));
    // Its deadline passed with the money still waiting: the backend summons.
    // The notices' stamp keeps created_at: its trigger is passed over here.
    sql(QStringLiteral("set session_replication_role = replica; update notices set created_at = now() - interval '8 days' where kind = 'warning' and branch_id = '%1'; "
                       "set session_replication_role = origin;")
            .arg(w.b1));
    // A new page is opened so that its data is loaded after the notice was moved eight days back.
    // The 800 are still open at this point.
    signInAs(w.adminA);
    BranchesPage *again = open(new BranchesPage);
    ASSERT_NE(again->warnBox(w.b1), nullptr);
    EXPECT_EQ(again->warnBox(w.b1)->view().kind, WarnBox::Kind::summoned);
    shot(m_window.get(), QStringLiteral("branches_live_summoned"));
}

TEST_F(LiveOversight, EveryPageForTheMaysanDepartment)
{
    const World &w = world();
    signInAs(w.adminA);
    BranchesPage *branches = open(new BranchesPage);
    EXPECT_EQ(branchIds(branches).size(), 2);
    EXPECT_FALSE(branchIds(branches).contains(w.b3));
    // Filled by hand with the id, name and governorate, so this check does not depend on the
    // branches page.
    BranchInfo b1;
    b1.id = w.b1;
    b1.name = QStringLiteral("العمارة");
    b1.governorate = QStringLiteral("ميسان");
    // The shared open helper waits for the page's own view. Here the view to wait for belongs to
    // the pending tab, so the steps are written out and the tab is shown first.
    auto *page = new BranchPage(b1);
    window(1360, 860);
    page->setParent(m_window.get());
    hold(page);
    page->showTab(1);
    PendingTab *tab = page->pendingTab();
    ASSERT_TRUE(mgmt::waitFor([&] { return settled(tab->view()); }, 20000));
    // The open sheet of b1 must give at least one day card, and the department must have the
    // button for composing.
    EXPECT_FALSE(tab->dayCards().isEmpty());
    EXPECT_NE(tab->composeButton(), nullptr);
    OverrunsAdminPage *overruns = open(new OverrunsAdminPage);
    // Violations exist for both b2 (120) and b3 (650), so the absence of b3 comes from the
    // department's governorate and not from a lack of data.
    QStringList ids;
    for (const admin_overruns::Line &l : overruns->lines())
        ids << l.branch.id;
    EXPECT_TRUE(ids.contains(w.b2));
    EXPECT_FALSE(ids.contains(w.b3));
}

TEST_F(LiveOversight, TheDirectorAndTheProgramAdministratorNarrowedByAGovernorate)
{
    const World &w = world();
    for (const Credentials *who : {&w.director, &w.sysadmin}) {
        // The previous turn ends with ميسان chosen, so the setting is blanked before the next role
        // signs in.
        Repo::instance().saveSettings({{QStringLiteral("director_gov"), QString()}});
        signInAs(*who);
        GovernoratesPage *govs = open(new GovernoratesPage);
        GovCard *maysan = nullptr;
        for (GovCard *c : govs->cards())
            if (c->gov().governorate == QStringLiteral("ميسان"))
                maysan = c;
        ASSERT_NE(maysan, nullptr);
        EXPECT_GE(maysan->gov().branchCount, 2);
        BranchesPage *branches = open(new BranchesPage);
        // Seeing b3 now gives meaning to its absence after the choice. The missing warning box on
        // b1, whose 800 are waiting, shows that these roles are not offered the department's
        // warning.
        EXPECT_TRUE(branchIds(branches).contains(w.b3));
        EXPECT_EQ(branches->warnBox(w.b1), nullptr);
        // Choose it on the governorates page: the other pages narrow in place.
        window(1360, 860);
        // All three pages live in one window at the same time, so the choice has to reach pages
        // that are already loaded.
        auto *govPage = new GovernoratesPage(m_window.get());
        auto *branchPage = new BranchesPage(m_window.get());
        auto *overrunPage = new OverrunsAdminPage(m_window.get());
        hold(govPage);
        hold(branchPage);
        hold(overrunPage);
        // Every page must finish its first load before the choice is made; otherwise a page could
        // simply load narrowed and the change in place would not be tested.
        ASSERT_TRUE(mgmt::waitFor([&] { return settled(govPage->view()) && settled(branchPage->view()) && settled(overrunPage->view()); }, 20000));
        for (GovCard *c : govPage->cards())
            if (c->gov().governorate == QStringLiteral("ميسان"))
                c->chooseScope();
        ASSERT_TRUE(mgmt::waitFor([] { return GovScope::selected() == std::optional<QString>(QStringLiteral("ميسان")); }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(branchIds(branchPage).contains(w.b3));
        EXPECT_TRUE(branchIds(branchPage).contains(w.b1));
        // The violations line of b3 belongs to البصرة and would fail this check if the page had
        // not narrowed.
        for (const admin_overruns::Line &l : overrunPage->lines())
            EXPECT_EQ(l.branch.governorate, QStringLiteral("ميسان"));
        EXPECT_EQ(govPage->cards().size(), 4 + 0); // the governorates page keeps every governorate
        // Signing out and dropping the window let the second role start without the first one's
        // session or pages.
        ASSERT_FALSE(failureOf(cloud.signOut()));
        m_window.reset();
    }
    // Clears the last turn's choice, so later tests do not start narrowed to ميسان.
    Repo::instance().saveSettings({{QStringLiteral("director_gov"), QString()}});
}
