/*
 * Checks what the program shows for the state of its store: a home page for the saved role, a look
 * for the saved settings, or a message when the store cannot be opened. The first two tests open
 * the store before they make the app, then save settings through Repo and look at the result at
 * once, with no wait between. The third goes through prepareApplication instead.
 */
#include "testsupport.h"

#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "app/main.h"

#include <QDir>
#include <QLabel>

#include <memory>

using namespace testing_support;

namespace {
class Root : public TempSupport
{
};

void setRole(const QString &role) { Repo::instance().saveSettings({{QStringLiteral("account_role"), role}}); }
} // namespace

// One app serves all the rows, so each role has to replace the home left by the row before.
// "Admin" and "branches" show that the role must match in full, letter case included.
TEST_F(Root, ChoosesTheHomeByRoleAndAnUnknownRoleGetsTheSignIn)
{
    openRepo();
    VarnodApp app;
    EXPECT_EQ(app.home()->objectName(), "LoginPage");
    const struct
    {
        const char *role;
        const char *home;
    } cases[] = {
        {"reader", "ReaderPage"},
        {"auditor", "AuditorPage"},
        {"booker", "BookerPage"},
        {"sysadmin", "SysadminPage"},
        {"director", "DirectorPage"},
        {"admin", "AdminPage"},
        {"branch", "Shell"},
        // A role this program does not know is nobody's: never the branch's
        // home (whose writes would never go up), the sign-in instead.
        {"something-else", "LoginPage"},
        {"Admin", "LoginPage"},
        {"branches", "LoginPage"},
        {"", "LoginPage"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        setRole(QString::fromLatin1(c.role));
        EXPECT_EQ(app.home()->objectName(), QString::fromLatin1(c.home));
    }
}

TEST_F(Root, RebuildsTheLooksOnlyWhenASettingTheyReadChanges)
{
    openRepo();
    Repo &repo = Repo::instance();
    repo.saveSettings({{QStringLiteral("theme"), QStringLiteral("light")}});
    VarnodApp app;
    EXPECT_EQ(theme::current().brightness, theme::Brightness::Light);

    // A look put in place by hand survives notifications that change no
    // setting the looks read: none of them rebuilt it.
    VarnodApp::applyTheme(theme::buildTheme(theme::Brightness::Dark, {}, false));
    repo.saveSettings({{QStringLiteral("account_role"), QStringLiteral("branch")}});
    // The looks do read this key, but light is already stored. A rebuild here would bring Light
    // back and fail the check below.
    repo.saveSettings({{QStringLiteral("theme"), QStringLiteral("light")}});
    EXPECT_EQ(theme::current().brightness, theme::Brightness::Dark);

    // The steps build on each other: each saves one key and the other keeps its value, so dark
    // stays when the look turns formal, and formal stays when the theme turns light.
    const struct
    {
        const char *key, *value;
        theme::Brightness brightness;
        bool formal;
    } steps[] = {
        {"theme", "dark", theme::Brightness::Dark, false},
        {"look", "formal", theme::Brightness::Dark, true},
        {"theme", "light", theme::Brightness::Light, true},
        {"look", "", theme::Brightness::Light, false},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(std::string(s.key) + "=" + s.value);
        repo.saveSettings({{QString::fromLatin1(s.key), QString::fromLatin1(s.value)}});
        EXPECT_EQ(theme::current().brightness, s.brightness);
        EXPECT_EQ(theme::current().formal, s.formal);
    }
}

TEST_F(Root, AStoreThatCannotBeOpenedShowsWhyInTheWindow)
{
    Cloud::instance().resetForTests();
    // A folder where the database file should be: SQLite cannot open it.
    ASSERT_TRUE(QDir().mkpath(QDir(platform::supportDir()).filePath(QStringLiteral("varnod.db"))));
    // A window returned here means the start failed; the test owns it and must delete it.
    const std::unique_ptr<QWidget> failure(prepareApplication());
    auto *label = qobject_cast<QLabel *>(failure.get());
    ASSERT_TRUE(label) << "a window that says why, in place of the root";
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("تعذّر فتح قاعدة البيانات"))) << label->text().toStdString();
    EXPECT_FALSE(Repo::instance().isOpen());
    EXPECT_FALSE(Cloud::instance().ready()) << "the backend client is not started over no store";
}
