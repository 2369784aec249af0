#include "testsupport.h"

#include "data/store/repo.h"
#include "main.h"

using namespace testing_support;

namespace {
class Root : public TempSupport
{
};

void setRole(const QString &role) { Repo::instance().saveSettings({{QStringLiteral("account_role"), role}}); }
} // namespace

TEST_F(Root, ChoosesTheHomeByRoleFirstMatchWins)
{
    openRepo();
    VarnodApp app;
    EXPECT_EQ(app.home()->objectName(), "LoginPage");
    const struct
    {
        const char *role;
        const char *home;
    } cases[] = {
        {"reader", "ReaderPage"},     {"auditor", "AuditorPage"}, {"booker", "BookerPage"},
        {"sysadmin", "SysadminPage"}, {"director", "DirectorPage"}, {"admin", "AdminPage"},
        {"branch", "Shell"},          {"something-else", "Shell"},  {"Admin", "Shell"},
        {"", "LoginPage"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        setRole(QString::fromLatin1(c.role));
        EXPECT_EQ(app.home()->objectName(), QString::fromLatin1(c.home));
    }
}
