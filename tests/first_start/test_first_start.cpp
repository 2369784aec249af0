// The README's first start, walked offscreen against the local backend: the
// first administrator is made, its credentials shown, it signs in, reaches
// its settings and signs out; then every other role signs in and out.
#include "backend_fixture.h"
#include "devices.h"
#include "screen_support.h"
#include "testsupport.h"

#include "core/platform/secure_store.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "app/main.h"
#include "ui/account/account_settings.h"
#include "ui/account/login_page.h"
#include "ui/frame/side_button.h"
#include "ui/roles/admin_shell.h"
#include "ui/admin/admin_settings.h"
#include "ui/frame/shell.h"
#include "ui/frame/side_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

using testing_support::LocalBackend;
using testing_support::waitUntil;

namespace {

// Fixture that runs the whole application window in the test process and works it the way a person
// would, finding widgets by object name and sending clicks and keys. SetUp installs process-wide
// state (motion, secure store, the Cloud singleton) and TearDown removes it again. A test calls
// start() first, because the other lookups go through m_root. Sign-in, settings and sign-out then
// follow in that order, each step waiting for the page that the next one needs. Results that come
// back from the backend are awaited with a time limit instead of being read straight after the
// click.
class FirstStart : public testing_support::TempSupport
{
protected:
    void SetUp() override
    {
        TempSupport::SetUp();
        openRepo();
        theme::loadFonts();
        // Must be in place before start(), which allows the intro only three seconds to end.
        platform::setMotion(std::make_unique<testing_support::ReducedMotion>());
        platform::setSecureStore(std::make_unique<platform::MemorySecureStore>());
        LocalBackend &b = LocalBackend::instance();
        // A fatal failure here skips the test body but not TearDown, so TearDown has to cope with
        // a window that was never made.
        ASSERT_TRUE(b.ok()) << b.error().toStdString();
        // Cloud is one object for the whole process, so what an earlier test left in it is cleared
        // before it is configured again.
        Cloud::instance().resetForTests();
        Cloud::instance().init(e2e::standinConfig());
        ASSERT_TRUE(Cloud::instance().ready());
    }
    void TearDown() override
    {
        // The window goes first, while the Cloud, secure store and motion objects it was started
        // with are still in place. Resetting an empty pointer does nothing, so this also holds
        // when start() was never called.
        m_root.reset();
        QApplication::processEvents();
        // Gives a running synchronisation up to ten seconds to finish before Cloud is reset
        // beneath it. The result is not checked, so running out of time does not itself fail the
        // test.
        waitUntil([] { return !Cloud::instance().syncing(); }, 10000);
        Cloud::instance().resetForTests();
        platform::setSecureStore(nullptr);
        platform::setMotion(nullptr);
        // processEvents() does not carry out deleteLater() requests, so they are flushed by hand
        // here, before the base class takes down what it set up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TempSupport::TearDown();
    }

    VarnodApp *start(int width = 1360)
    {
        m_root = std::make_unique<VarnodApp>();
        m_root->resize(width, 860);
        m_root->show();
        // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(waitUntil([this] { return !m_root->showIntro(); }, 3000)) << "the intro ends at once under reduced motion";
        return m_root.get();
    }
    template<class T>
    T *find(const QString &name = {}) const
    {
        // Searches the whole widget tree under the window. An empty name matches the first child
        // of type T, and null comes back when nothing matches.
        return m_root->findChild<T *>(name);
    }
    // Null while the home page is not a Shell, as on the sign-in page, so callers check it.
    ui::Shell *shell() const { return qobject_cast<ui::Shell *>(m_root->home()); }
    // A user of the local backend with an accounts row of `role`.
    void addAccount(const QString &user, const QString &role, const QString &branchId = {}, const QString &readerId = {})
    {
        LocalBackend &b = LocalBackend::instance();
        // The address uses the lower-case user name while the accounts row keeps it as given:
        // RD000001 signs up as rd000001@ plus the sign-in domain. The password is the same code
        // that the role test types later.
        const QString id = b.addUser(user.toLower() + QLatin1Char('@') + b.signinDomain(), QStringLiteral("24680"));
        ASSERT_FALSE(id.isEmpty());
        // Adds the quotes itself so that an empty value can become a bare SQL null. That is why %4
        // and %5 stand unquoted in the statement: a reader gets 'roles-branch' and 'reader-1', a
        // director gets null twice.
        auto lit = [](const QString &v) { return v.isEmpty() ? QStringLiteral("null") : QLatin1Char('\'') + v + QLatin1Char('\''); };
        QString out;
        ASSERT_TRUE(b.sql(QStringLiteral("INSERT INTO public.accounts (id, username, role, branch_id, governorate, reader_id)"
                                         " VALUES ('%1', '%2', '%3', %4, 'البصرة', %5);")
                              .arg(id, user, role, lit(branchId), lit(readerId)),
                          &out))
            << out.toStdString();
    }
    bool signInThroughTheScreen(const QString &user, const QString &code)
    {
        // Any home page other than the sign-in page gives false at once, which also exposes a
        // sign-out that did not finish.
        auto *page = qobject_cast<ui::LoginPage *>(m_root->home());
        if (!page)
            return false;
        page->findChild<QLineEdit *>(QStringLiteral("user"))->setText(user);
        auto *codeField = page->findChild<QLineEdit *>(QStringLiteral("code"));
        codeField->setText(code);
        codeField->setFocus();
        QTest::keyClick(codeField, Qt::Key_Return);
        // Only waits for the sign-in page to be left; which page came instead is for the caller to
        // check.
        return waitUntil([] { return VarnodApp::homeName() != QLatin1String("LoginPage"); }, 30000);
    }
    // Opens the role's settings through its side-bar button, as a click would.
    QWidget *openSettings()
    {
        ui::Shell *s = shell();
        if (!s)
            return nullptr;
        // Settings is taken to be the last item, so nine items give index 8. The role test checks
        // the last label before relying on this.
        const int last = int(s->items().size()) - 1;
        QList<ui::SideButton *> buttons = s->sideBar()->buttons();
        // The item index is used on the button list, which is only right while there is exactly
        // one button for each item.
        if (buttons.size() != s->items().size())
            return nullptr;
        QTest::mouseClick(buttons.at(last), Qt::LeftButton);
        QApplication::processEvents();
        return s->currentPage();
    }
    // The open question's confirm button (answered ones wait for deletion).
    QPushButton *openConfirm() const
    {
        for (QPushButton *b : m_root->findChildren<QPushButton *>(QStringLiteral("ConfirmButton")))
            if (b->isVisible())
                return b;
        return nullptr;
    }
    bool confirm()
    {
        if (!waitUntil([this] { return openConfirm() != nullptr; }))
            return false;
        openConfirm()->click();
        return true;
    }
    void signOutFrom(QWidget *settings)
    {
        waitUntil([] { return !Cloud::instance().syncing(); }, 15000);
        // The two settings pages are left differently: the administrator's through its button, the
        // account page through its signOut() method. Both then raise the question that confirm()
        // answers. A null or unknown page ends in FAIL.
        if (auto *admin = qobject_cast<ui::AdminSettingsPage *>(settings))
            admin->findChild<QPushButton *>(QStringLiteral("signOut"))->click();
        else if (auto *account = qobject_cast<ui::AccountSettings *>(settings))
            account->signOut();
        else
            FAIL() << "no settings page";
        ASSERT_TRUE(confirm());
        // A branch-side sign-out runs one more synchronisation first.
        const bool out = waitUntil([] { return VarnodApp::homeName() == QLatin1String("LoginPage"); }, 60000);
        // Looked up only to put the application's own message into the failure text when the
        // sign-in page does not come back.
        QWidget *snack = find<QWidget>(QStringLiteral("SnackBar"));
        EXPECT_TRUE(out) << VarnodApp::homeName().toStdString() << " "
                         << (snack ? snack->property("snackText").toString().toStdString() : std::string());
    }
    void shot(const QString &name) { testing_support::saveShot(m_root.get(), name); }

    // Owns the window; null until start() and again once TearDown has reset it.
    std::unique_ptr<VarnodApp> m_root;
};

TEST_F(FirstStart, TheFirstAdministratorIsMadeSignsInAndFindsItsWayOut)
{
    start();
    auto *login = qobject_cast<ui::LoginPage *>(m_root->home());
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), login->findChild<QLineEdit *>(QStringLiteral("user")))
        << "the user name takes the focus on opening";
    auto *bootstrap = login->findChild<QPushButton *>(QStringLiteral("makeAdmin"));
    // The button shows only some time after the page opens, hence the wait. This step needs a
    // backend that has no administrator yet.
    ASSERT_TRUE(waitUntil([&] { return bootstrap->isVisible(); }, 10000)) << "a new backend has no administrator";
    shot(QStringLiteral("first_start_login"));

    bootstrap->click();
    ASSERT_TRUE(waitUntil([this] { return find<QWidget>(QStringLiteral("CredentialsDialog")) != nullptr; }, 15000));
    QWidget *dialog = find<QWidget>(QStringLiteral("CredentialsDialog"));
    // Both lines of the dialog hold a label named "value", so the line is found first and the
    // label inside it; a search from the dialog could return the wrong one.
    const QString user = dialog->findChild<QWidget *>(QStringLiteral("usernameLine"))->findChild<QLabel *>(QStringLiteral("value"))->text();
    const QString code = dialog->findChild<QWidget *>(QStringLiteral("codeLine"))->findChild<QLabel *>(QStringLiteral("value"))->text();
    EXPECT_FALSE(user.isEmpty());
    EXPECT_FALSE(code.isEmpty());
    // The page stays busy as long as the dialog is open; the wait after closing it relies on this.
    EXPECT_TRUE(login->busy());
    shot(QStringLiteral("first_start_credentials"));

    // A tap outside and Esc leave it open; copying puts the value on the
    // clipboard and names the line.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClick(dialog, Qt::Key_Escape);
    QApplication::processEvents();
    ASSERT_TRUE(dialog->isVisible());
    dialog->findChild<QWidget *>(QStringLiteral("codeLine"))->findChild<QPushButton *>(QStringLiteral("copy"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), code);
    QWidget *snack = find<QWidget>(QStringLiteral("SnackBar"));
    ASSERT_NE(snack, nullptr);
    EXPECT_EQ(snack->property("snackText").toString(), u"نُسخ "_s + u"الرمز"_s) << "the snack names what was copied";
    dialog->findChild<QWidget *>(QStringLiteral("usernameLine"))->findChild<QPushButton *>(QStringLiteral("copy"))->click();
    EXPECT_EQ(QApplication::clipboard()->text(), user);
    // The snack bar is looked up afresh, since the second copy may have put a new one in place of
    // the first.
    EXPECT_EQ(find<QWidget>(QStringLiteral("SnackBar"))->property("snackText").toString(), u"نُسخ "_s + u"اسم المستخدم"_s);

    dialog->findChild<QPushButton *>(QStringLiteral("close"))->click();
    ASSERT_TRUE(waitUntil([&] { return !login->busy(); }));
    // Closing the dialog has filled in both fields, so the sign-in click below needs no typing.
    EXPECT_EQ(login->findChild<QLineEdit *>(QStringLiteral("user"))->text(), user);
    EXPECT_EQ(login->findChild<QLineEdit *>(QStringLiteral("code"))->text(), code);
    EXPECT_FALSE(bootstrap->isVisible()) << "an administrator exists now";

    login->findChild<QPushButton *>(QStringLiteral("signIn"))->click();
    ASSERT_TRUE(waitUntil([] { return VarnodApp::homeName() == QLatin1String("AdminPage"); }, 15000))
        << login->error().toStdString();
    ui::Shell *home = shell();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->items().size(), 9);
    EXPECT_EQ(home->split(), 7);
    EXPECT_EQ(home->currentPage()->windowTitle(), u"الرئيسية"_s);
    shot(QStringLiteral("first_start_admin_home"));

    QWidget *settings = openSettings();
    ASSERT_NE(qobject_cast<ui::AdminSettingsPage *>(settings), nullptr);
    EXPECT_EQ(home->index(), 8);
    shot(QStringLiteral("first_start_admin_settings"));
    // Runs only when pictures are asked for, and puts back the light theme and the 1360 width so
    // the remaining steps meet the same window either way.
    if (testing_support::shotsWanted()) {
        // The same page on a phone-sized window in the dark look.
        Repo::instance().saveSettings({{QStringLiteral("theme"), QStringLiteral("dark")}});
        m_root->resize(420, 860);
        QApplication::processEvents();
        shot(QStringLiteral("first_start_admin_settings_420_dark"));
        Repo::instance().saveSettings({{QStringLiteral("theme"), QStringLiteral("light")}});
        m_root->resize(1360, 860);
        QApplication::processEvents();
    }
    signOutFrom(settings);
    // A failed ASSERT inside signOutFrom() leaves only that helper, so the page is checked again
    // here before it is used.
    ASSERT_NE(qobject_cast<ui::LoginPage *>(m_root->home()), nullptr);
    // Remembered: the next sign-in screen opens filled in.
    auto *again = qobject_cast<ui::LoginPage *>(m_root->home());
    EXPECT_TRUE(waitUntil([&] { return again->findChild<QLineEdit *>(QStringLiteral("user"))->text() == user; }));
    shot(QStringLiteral("first_start_after_sign_out"));
}

TEST_F(FirstStart, EveryOtherRoleReachesItsShellItsSettingsAndSignsOut)
{
    QString out;
    // Added before the loop because the branch-side accounts are given this branch's id.
    ASSERT_TRUE(LocalBackend::instance().sql(
        QStringLiteral("INSERT INTO public.branches (id, name, governorate) VALUES ('roles-branch', 'فرع الجمهورية', 'البصرة');"),
        &out))
        << out.toStdString();
    struct Case
    {
        QString user, role, readerId;
        QString home;
        int count, split;
        QString settings;
    };
    const QList<Case> cases = {
        {QStringLiteral("RD000001"), QStringLiteral("reader"), QStringLiteral("reader-1"), QStringLiteral("ReaderPage"), 3, 2,
         QStringLiteral("AccountSettings")},
        {QStringLiteral("AU000001"), QStringLiteral("auditor"), {}, QStringLiteral("AuditorPage"), 4, 3,
         QStringLiteral("AccountSettings")},
        {QStringLiteral("BK000001"), QStringLiteral("booker"), {}, QStringLiteral("BookerPage"), 3, 2,
         QStringLiteral("AccountSettings")},
        {QStringLiteral("DR000001"), QStringLiteral("director"), {}, QStringLiteral("DirectorPage"), 10, 8,
         QStringLiteral("AdminSettingsPage")},
        {QStringLiteral("SY000001"), QStringLiteral("sysadmin"), {}, QStringLiteral("SysadminPage"), 12, 11,
         QStringLiteral("AdminSettingsPage")},
    };
    // One window serves all the cases, so each pass must end on the sign-in page for the next to
    // begin.
    start();
    for (const Case &c : cases) {
        // Names the role in every failure of this pass, including those raised inside the helpers.
        SCOPED_TRACE(c.role.toStdString());
        // Readers, auditors and bookers get the branch; the director and sysadmin rows get a null
        // branch_id.
        const bool branchSide = c.role == QLatin1String("reader") || c.role == QLatin1String("auditor")
            || c.role == QLatin1String("booker");
        addAccount(c.user, c.role, branchSide ? QStringLiteral("roles-branch") : QString(), c.readerId);
        ASSERT_TRUE(signInThroughTheScreen(c.user, QStringLiteral("24680")));
        EXPECT_EQ(VarnodApp::homeName(), c.home);
        ui::Shell *home = shell();
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(home->objectName(), c.home);
        EXPECT_EQ(home->items().size(), c.count);
        EXPECT_EQ(home->split(), c.split);
        EXPECT_EQ(home->items().last().label, u"الإعدادات"_s);
        shot(QStringLiteral("role_%1_home").arg(c.role));
        QWidget *settings = openSettings();
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(settings->objectName(), c.settings);
        shot(QStringLiteral("role_%1_settings").arg(c.role));
        signOutFrom(settings);
    }
}

} // namespace
