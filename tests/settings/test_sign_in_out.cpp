// A branch account against the local backend: signing in lands on the
// shell, signing out from the settings page waits for the rows first.
#include "settings_fixture.h"
#include "wait_for.h"

#include "backend_fixture.h"
#include "devices.h"
#include "core/platform/secure_store.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "ui/account/account_settings.h"
#include "ui/frame/tile_row.h"
#include "ui/roles/branch_shell.h"
#include "ui/account/settings_page.h"
#include "ui/frame/shell.h"

#include <QApplication>
#include <QPushButton>

using namespace settingstest;
using testing_support::LocalBackend;
using testing_support::waitUntil;

namespace {

// Gives each test its own user and branch on the shared backend, a secure store held in memory and
// a freshly initialised Cloud. SetUp leaves m_root null: a test that needs the whole app window
// builds it itself, after the backend is ready.
class BranchAccount : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        LocalBackend &b = LocalBackend::instance();
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
        platform::setSecureStore(std::make_unique<platform::MemorySecureStore>());
        // The counter is static because gtest builds a new fixture object for each test. The first
        // test in a process gets BRS1 and settings-branch-1, the second BRS2 and
        // settings-branch-2, so rows left in the backend by one test cannot clash with the next.
        static int n = 0;
        ++n;
        m_user = QStringLiteral("BRS%1").arg(n);
        m_branch = QStringLiteral("settings-branch-%1").arg(n);
        // The sign-in address uses the lower-case name, brs1@ plus the domain, while the accounts
        // row below keeps BRS1. The returned id ties the two together.
        const QString id = b.addUser(m_user.toLower() + QLatin1Char('@') + b.signinDomain(), QStringLiteral("4321"));
        ASSERT_FALSE(id.isEmpty());
        QString out;
        // The branch goes in before the account, whose branch_id refers to it. Both statements
        // share %1, and out holds the backend's output for the failure message.
        ASSERT_TRUE(b.sql(QStringLiteral("INSERT INTO public.branches (id, name, governorate) VALUES ('%1', "
                                         "'فرع الجمهورية', 'البصرة');"
                                         "INSERT INTO public.accounts (id, username, role, branch_id) VALUES "
                                         "('%2', '%3', 'branch', '%1');")
                              .arg(m_branch, id, m_user),
                          &out))
            << out.toStdString();
        // Cloud is a singleton shared by the tests of a process, so earlier state is dropped
        // before the new configuration is applied.
        Cloud::instance().resetForTests();
        Cloud::instance().init(e2e::standinConfig());
        ASSERT_TRUE(Cloud::instance().ready());
    }
    void TearDown() override
    {
        // The window goes first, so its widgets are gone before the singletons under them are
        // reset. A sync still running then gets up to 10 seconds to end; the result of that wait
        // is ignored, so a timeout does not stop the cleanup.
        m_root.reset();
        QApplication::processEvents();
        waitUntil([] { return !Cloud::instance().syncing(); }, 10000);
        Cloud::instance().resetForTests();
        platform::setSecureStore(nullptr);
        SettingsTest::TearDown();
    }
    // Null both without a window and while the home is some other page, such as the login page, so
    // a non-null result is itself the sign that the shell is up.
    ui::Shell *shell() const { return m_root ? qobject_cast<ui::Shell *>(m_root->home()) : nullptr; }
    // Returns at once when no sync is running and gives up quietly after 15 seconds. It says
    // nothing about whether a sync succeeded, so callers check the outcome themselves.
    void settle() { waitUntil([] { return !Cloud::instance().syncing(); }, 15000); }

    QString m_user;
    QString m_branch;
    std::unique_ptr<VarnodApp> m_root;
};

TEST_F(BranchAccount, SignedInLandsOnTheShellAndSignsOutOnlyWithNothingWaiting)
{
    m_root = std::make_unique<VarnodApp>();
    m_root->resize(1300, 860);
    m_root->show();
    QApplication::processEvents();
    EXPECT_EQ(VarnodApp::homeName(), QStringLiteral("LoginPage"));

    auto signIn = Cloud::instance().signIn(m_user.toLower(), QStringLiteral("4321"));
    // Polling for readiness bounds the wait and lets events run. The future is then moved into
    // waitFor, so signIn must not be used afterwards.
    ASSERT_TRUE(waitUntil([&] { return signIn.isReady(); }, 15000));
    testing_support::waitFor(std::move(signIn)); // rethrows a failure
    settle();
    ASSERT_TRUE(waitUntil([&] { return shell() != nullptr; }));
    ui::Shell *s = shell();
    // Compares addresses, not contents: the shell must show the shared destination list itself
    // rather than a copy.
    EXPECT_EQ(&s->items(), &ui::shell::destinations());
    QStringList labels;
    for (const ui::Destination &d : s->items())
        labels << d.label;
    EXPECT_EQ(labels, (QStringList{QStringLiteral("الرئيسية"), QStringLiteral("الجباية اليومية"),
                                   QStringLiteral("الكلف"), QStringLiteral("الجباية الإلكترونية"),
                                   QStringLiteral("الترحيل"), QStringLiteral("التجاوزات"),
                                   QStringLiteral("الكشوفات"), QStringLiteral("الجرد السنوي"),
                                   QStringLiteral("تحويلات الحاسبة"), QStringLiteral("قارئو المقياس"),
                                   QStringLiteral("المزامنة"), QStringLiteral("الإعدادات")}));
    EXPECT_EQ(s->index(), 0);

    s->select(s->indexOf(ui::Dest::settings));
    auto *page = qobject_cast<ui::SettingsPage *>(s->currentPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->figureValue(QStringLiteral("branch")), QStringLiteral("فرع الجمهورية"));
    EXPECT_EQ(page->figureValue(QStringLiteral("governorate")), QStringLiteral("البصرة"));
    EXPECT_EQ(page->figureValue(QStringLiteral("user")), m_user);

    // A row the server will not take keeps waiting: sign-out refuses.
    LocalBackend &b = LocalBackend::instance();
    // With the write rights gone the server still answers but refuses the row, which is a
    // different case from being offline. The GRANT further down gives the rights back.
    ASSERT_TRUE(b.sql(QStringLiteral("REVOKE INSERT, UPDATE ON public.readers FROM authenticated;")));
    // The empty id makes this a new reader, the one row that the counts below expect.
    Repo::instance().saveReader({}, QStringLiteral("علي"), QStringLiteral("7"), models::PersonRole::reader, true);
    settle();
    auto *out = page->findChild<QPushButton *>(QStringLiteral("signOut"));
    ASSERT_TRUE(out);
    out->click();
    // click() returns with the question still open, so its texts can be read and yes pressed from
    // here.
    const Question q = answer(m_root.get(), true);
    EXPECT_EQ(q.title, QStringLiteral("تسجيل الخروج"));
    EXPECT_EQ(q.confirmLabel, QStringLiteral("خروج"));
    EXPECT_EQ(q.message, QStringLiteral("تُرسل بيانات هذا الجهاز إلى الخادم أولاً، ثم تُمسح من الجهاز. تعود كاملة عند "
                                        "الدخول من جديد."));
    bool error = false;
    // The poll fills error along with the text, so the flag belongs to the snack that ended the
    // wait.
    ASSERT_TRUE(waitUntil([&] { return !snack(m_root.get(), &error).isEmpty(); }, 15000));
    // The server answered and refused: the snack says so, not "no internet".
    EXPECT_TRUE(snack(m_root.get()).startsWith(QStringLiteral("توجد بيانات لم يقبلها الخادم بعد («")))
        << snack(m_root.get()).toStdString();
    EXPECT_TRUE(error);
    EXPECT_EQ(VarnodApp::homeName(), QStringLiteral("Shell"));
    // The same pointer as before shows that the shell was kept, not torn down and built again
    // after the refusal.
    EXPECT_EQ(shell(), s) << "the page stays";
    EXPECT_EQ(Repo::instance().readers().size(), 1);

    // Once the server takes the row, the same button signs out.
    ASSERT_TRUE(b.sql(QStringLiteral("GRANT INSERT, UPDATE ON public.readers TO authenticated;")));
    settle();
    // The button found earlier can be pressed again because the refused attempt left the page in
    // place.
    out->click();
    answer(m_root.get(), true);
    ASSERT_TRUE(waitUntil([] { return VarnodApp::homeName() == QLatin1String("LoginPage"); }, 15000));
    EXPECT_TRUE(Repo::instance().setting(QStringLiteral("account_role")).isEmpty());
    EXPECT_TRUE(Repo::instance().readers().isEmpty()) << "local branch data wiped";
    QString rows;
    // Counting by this test's own branch keeps rows of other branches out, and trimmed() drops
    // white space around the printed number.
    ASSERT_TRUE(b.sql(QStringLiteral("SELECT count(*) FROM public.readers WHERE branch_id = '%1'").arg(m_branch), &rows));
    EXPECT_EQ(rows.trimmed(), QStringLiteral("1")) << "the row reached the server first";
    QApplication::processEvents();
    EXPECT_EQ(m_root->home()->objectName(), QStringLiteral("LoginPage"));
}

TEST_F(BranchAccount, TheSendingRowShowsTheLastRun)
{
    // Signs in with the upper-case name, where the test above uses lower case, so both spellings
    // have to work.
    auto signIn = Cloud::instance().signIn(m_user, QStringLiteral("4321"));
    ASSERT_TRUE(waitUntil([&] { return signIn.isReady(); }, 15000));
    testing_support::waitFor(std::move(signIn));
    settle();
    auto *page = new ui::AccountSettings;
    host(page, 800);
    // Runs a sync of its own, so that an empty lastError and a valid lastSyncAt are certain before
    // the row's text is compared.
    auto sync = Cloud::instance().sync();
    ASSERT_TRUE(waitUntil([&] { return sync.isReady(); }, 15000));
    ASSERT_TRUE(Cloud::instance().lastError().isEmpty()) << Cloud::instance().lastError().toStdString();
    ASSERT_TRUE(Cloud::instance().lastSyncAt().isValid());
    QApplication::processEvents();
    // The time is shown in local time to the minute: a run at 14:05:40 UTC reads 17:05 in a zone
    // three hours ahead.
    EXPECT_EQ(page->row(QStringLiteral("send"))->subtitle(),
              QStringLiteral("آخر إرسال ") + Cloud::instance().lastSyncAt().toLocalTime().toString(QStringLiteral("HH:mm")));
    EXPECT_TRUE(page->row(QStringLiteral("send"))->isEnabled());
}

} // namespace
