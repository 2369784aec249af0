// The session on its own, with a client of its own and no Cloud: the sign-in
// and what it keeps, a new start reading the session back, the check that a
// session still stands, and the way back in for the stored account only.
#include "failure_of.h"
#include "fake_http.h"
#include "testsupport.h"
#include "wait_for.h"

#include "core/platform/secure_store.h"
#include "data/cloud/backend_client.h"
#include "data/cloud/cloud_session.h"
#include "data/store/repo.h"

#include <memory>
#include <optional>

namespace {

using testing_support::failureOf;

class SessionTest : public testing_support::TempSupport
{
protected:
    void SetUp() override
    {
        TempSupport::SetUp();
        openRepo();
        auto s = std::make_unique<platform::MemorySecureStore>();
        secure = s.get();
        platform::setSecureStore(std::move(s));
        backend = std::make_unique<fake::Backend>();
        backend->accounts = {
            {QStringLiteral("u-br1"), QStringLiteral("BR000001"), QStringLiteral("22222222"), QStringLiteral("branch"),
             QStringLiteral("b1"), QStringLiteral("بغداد"), {}},
            {QStringLiteral("u-br2"), QStringLiteral("BR000002"), QStringLiteral("33333333"), QStringLiteral("branch"),
             QStringLiteral("b2"), QStringLiteral("البصرة"), {}},
        };
        client = newClient();
        session = std::make_unique<CloudSession>();
        session->attach(client.get());
    }
    void TearDown() override
    {
        session.reset();
        client.reset();
        backend.reset();
        platform::setSecureStore(nullptr);
        TempSupport::TearDown();
    }
    std::unique_ptr<BackendClient> newClient() { return std::make_unique<BackendClient>(backend->config()); }
    QString setting(const char *key) const { return Repo::instance().setting(QLatin1String(key)); }
    void signIn()
    {
        const auto failure = failureOf(session->signIn(QStringLiteral(" br000001 "), QStringLiteral("22222222"), false));
        ASSERT_FALSE(failure) << failure->toStdString();
        // The kept session is written in the background, once the client tells of it.
        ASSERT_TRUE(testing_support::waitUntil([&] { return !secure->entries.isEmpty(); }));
    }
    void stopAccount() { backend->accounts[0].disabled = true; }

    platform::MemorySecureStore *secure = nullptr; // owned by the platform layer
    std::unique_ptr<fake::Backend> backend;
    std::unique_ptr<BackendClient> client;
    std::unique_ptr<CloudSession> session;
};

TEST_F(SessionTest, ASignInKeepsTheAccountAndANewStartReadsTheSessionBack)
{
    signIn();
    EXPECT_TRUE(session->hasSession());
    EXPECT_EQ(setting("account_id"), QStringLiteral("u-br1"));
    EXPECT_EQ(setting("account_username"), QStringLiteral("BR000001"));
    EXPECT_EQ(setting("branch_id"), QStringLiteral("b1"));
    EXPECT_EQ(setting("governorate"), QStringLiteral("بغداد"));
    EXPECT_FALSE(session->lost());

    // The next start: a new client and session over the same secure store.
    auto again = newClient();
    CloudSession restored;
    restored.attach(again.get());
    testing_support::waitFor(restored.restore());
    EXPECT_TRUE(restored.hasSession());
    EXPECT_EQ(again->session().userId, QStringLiteral("u-br1"));

    // A session another data folder's account kept in the keyring is not
    // this device's: the device stays signed out of it, and says why.
    Repo::instance().saveSettings({{QStringLiteral("account_id"), QStringLiteral("u-br2")}});
    auto other = newClient();
    CloudSession foreign;
    foreign.attach(other.get());
    testing_support::waitFor(foreign.restore());
    EXPECT_FALSE(foreign.hasSession());
    EXPECT_TRUE(foreign.lost());
    EXPECT_FALSE(foreign.lostWhy().isEmpty());
}

TEST_F(SessionTest, AConfirmedSessionStandsAndAStoppedOrEndedOneIsLostWithItsReason)
{
    signIn();
    EXPECT_FALSE(failureOf(session->confirm()));
    EXPECT_TRUE(session->hasSession());

    struct Case
    {
        const char *name;
        std::function<void()> onServer;
        QString why; // the start of the reason the screens show
    };
    const QList<Case> cases = {
        {"the account stopped", [&] { stopAccount(); }, QStringLiteral("هذا الحساب موقوف — راجع الدائرة.")},
        {"the session ended", [&] { backend->endSessions(QStringLiteral("u-br1")); },
         QStringLiteral("انتهت جلسة الدخول على هذا الجهاز")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend->accounts[0].disabled = false;
        signIn();
        c.onServer();
        EXPECT_TRUE(failureOf(session->confirm()));
        EXPECT_FALSE(session->hasSession());
        EXPECT_TRUE(session->lost());
        EXPECT_TRUE(session->lostWhy().startsWith(c.why)) << session->lostWhy().toStdString();
        // The account stays stored: its rows wait for the way back in.
        EXPECT_EQ(setting("account_id"), QStringLiteral("u-br1"));
    }
}

TEST_F(SessionTest, SigningInAgainTakesOnlyTheStoredAccount)
{
    signIn();
    session->end(QStringLiteral("ended here"));
    ASSERT_TRUE(session->lost());

    // Another account would wipe the books here with their waiting rows.
    const auto other = failureOf(session->signIn(QStringLiteral("BR000002"), QStringLiteral("33333333"), true));
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->startsWith(QStringLiteral("هذا الجهاز مسجّل بحساب آخر"))) << other->toStdString();
    EXPECT_FALSE(session->hasSession());
    EXPECT_EQ(setting("account_id"), QStringLiteral("u-br1"));
    EXPECT_EQ(setting("branch_id"), QStringLiteral("b1"));

    // A stopped one is refused and the loss now says why.
    stopAccount();
    EXPECT_EQ(failureOf(session->signIn(QStringLiteral("BR000001"), QStringLiteral("22222222"), true)),
              CloudSession::disabledText());
    EXPECT_TRUE(session->lostWhy().startsWith(QStringLiteral("هذا الحساب موقوف — راجع الدائرة.")));

    backend->accounts[0].disabled = false;
    EXPECT_FALSE(failureOf(session->signIn(QStringLiteral("BR000001"), QStringLiteral("22222222"), true)));
    EXPECT_TRUE(session->hasSession());
    EXPECT_FALSE(session->lost());
    EXPECT_TRUE(session->lostWhy().isEmpty());
}

TEST_F(SessionTest, SigningOutHereLeavesNoSessionNorAccountWhateverTheBackendSays)
{
    signIn();
    backend->logoutFails = true;
    testing_support::waitFor(session->signOutHere());
    EXPECT_FALSE(session->hasSession());
    EXPECT_TRUE(secure->entries.isEmpty());
    EXPECT_TRUE(setting("account_role").isEmpty());
    EXPECT_TRUE(setting("branch_id").isEmpty());
    EXPECT_FALSE(session->lost()) << "nobody is signed in";
}

} // namespace
