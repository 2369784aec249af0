/*
 * Drives one shared Cloud client through the set-up, sign-in and teardown that management tests
 * need, against the local backend or a fake server. SetUp gives each test an in-memory secure
 * store and a reset client; the test then calls startReal or startFake before it signs in.
 * settle() stands around these steps so that one step's syncing does not run into the next.
 * world() fills a process-wide World on first use and hands the same one to later tests, gathering
 * RepoError texts in its error field.
 */
#include "admin_world.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <QDateTime>

namespace admintest {

using testing_support::LocalBackend;

namespace {

// Turns a throw into a value, so waiting for the task cannot itself throw these errors. An
// exception with an empty message still counts as a failure: the optional is then engaged and
// holds an empty string.
QCoro::Task<std::optional<QString>> catching(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const RepoError &e) {
        co_return e.message();
    } catch (const std::exception &e) {
        co_return QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}

// Kept outside the fixture because gtest builds a new AdminTest for each test, while the accounts
// stay in the backend's database.
World g_world;
bool g_built = false;

} // namespace

std::optional<QString> failureOf(QCoro::Task<> task) { return testing_support::waitFor(catching(std::move(task))); }

void AdminTest::SetUp()
{
    TempSupport::SetUp();
    openRepo();
    platform::setSecureStore(std::make_unique<platform::MemorySecureStore>());
    cloud.resetForTests();
    if (!LocalBackend::instance().ok())
        GTEST_FAIL() << "local backend: " << LocalBackend::instance().error().toStdString();
}

void AdminTest::TearDown()
{
    // The client must be idle and reset before the fake server it may be configured for is
    // destroyed.
    settle();
    cloud.resetForTests();
    fake.reset();
    platform::setSecureStore(nullptr);
    TempSupport::TearDown();
}

BackendConfig AdminTest::realConfig() const
{
    const LocalBackend &b = LocalBackend::instance();
    BackendConfig c;
    c.url = b.baseUrl();
    c.key = QString::fromUtf8(b.anonKey());
    c.signInDomain = b.signinDomain();
    return c;
}

BackendConfig AdminTest::fakeConfig() const
{
    BackendConfig c;
    c.url = fake->url();
    c.key = QStringLiteral("publishable-test-key");
    c.signInDomain = QStringLiteral("example.test");
    return c;
}

void AdminTest::startReal()
{
    cloud.init(realConfig());
    settle();
}

void AdminTest::startFake(bool signedIn)
{
    fake = std::make_unique<fake::Http>();
    fake->keepAlive = true;
    fake->otherwise = fake::Response{200, "[]"};
    if (signedIn) {
        Session kept;
        kept.accessToken = QStringLiteral("fake-access");
        kept.refreshToken = QStringLiteral("fake-refresh");
        kept.userId = QStringLiteral("fake-user");
        // One hour ahead, so the kept session has not expired when the client starts.
        kept.expiresAt = QDateTime::currentSecsSinceEpoch() + 3600;
        // The write is waited for, so the session is in the store before init() runs.
        testing_support::waitFor(
            platform::secureStore().write(QStringLiteral("varnod_session"), QString::fromUtf8(kept.toJson())));
    }
    cloud.init(fakeConfig());
    settle();
    // Drops what start-up itself requested; a test then sees only requests made after this point.
    fake->requests.clear();
}

void AdminTest::settle()
{
    testing_support::waitUntil([this] { return !cloud.syncing(); }, 30000);
    QCoreApplication::processEvents();
}

void AdminTest::signInAs(const Credentials &who)
{
    settle();
    const auto failure = failureOf(cloud.signIn(who.username, who.code));
    // The failure text is dereferenced only when the assertion fails, that is, when there is one.
    ASSERT_FALSE(failure.has_value()) << who.username.toStdString() << ": " << failure->toStdString();
    settle();
}

QString AdminTest::sql(const QString &statements)
{
    QString out;
    const bool ok = LocalBackend::instance().sql(statements, &out);
    EXPECT_TRUE(ok) << out.toStdString();
    return out.trimmed();
}

const World &AdminTest::world()
{
    if (g_built)
        return g_world;
    // Set before the work starts: a failed build is not tried again, and later callers get the
    // same World with its error text.
    g_built = true;
    World &w = g_world;
    const bool wasReady = cloud.ready();
    if (!wasReady)
        startReal();
    // A RepoError is noted and yields nullopt, which the callers turn into empty Credentials, so
    // the remaining steps still run.
    const auto step = [&](auto task) -> std::optional<Credentials> {
        try {
            return testing_support::waitFor(std::move(task));
        } catch (const RepoError &e) {
            w.error += e.message() + QLatin1Char(' ');
        }
        return std::nullopt;
    };
    const auto signIn = [&](const Credentials &c) {
        settle();
        if (const auto f = failureOf(cloud.signIn(c.username, c.code)))
            w.error += c.username + QStringLiteral(": ") + *f + QLatin1Char(' ');
        settle();
    };
    QJsonObject boot{{QStringLiteral("action"), QStringLiteral("bootstrap")},
                     {QStringLiteral("governorate"), QStringLiteral("ميسان")}};
    try {
        w.adminA = ManagementCalls::credentials(testing_support::waitFor(cloud.management().accountsCall(boot)));
    } catch (const RepoError &e) {
        w.error += QStringLiteral("bootstrap: ") + e.message();
        return w;
    }
    // Each sign-in decides who the following calls act as: adminA makes br1, br2 and the director,
    // the director makes adminB and the sysadmin, and adminB makes br3.
    signIn(w.adminA);
    w.br1 = step(cloud.management().createBranch(QStringLiteral("فرع مبيعات العمارة"))).value_or(Credentials{});
    w.br2 = step(cloud.management().createBranch(QStringLiteral("فرع مبيعات المجر"))).value_or(Credentials{});
    w.director = step(cloud.management().makeDirector()).value_or(Credentials{});
    signIn(w.director);
    w.adminB = step(cloud.management().createDepartment(QStringLiteral("البصرة"))).value_or(Credentials{});
    w.sysadmin = step(cloud.management().makeSysadmin()).value_or(Credentials{});
    signIn(w.adminB);
    w.br3 = step(cloud.management().createBranch(QStringLiteral("فرع مبيعات الزبير"))).value_or(Credentials{});
    const auto branchOf = [&](const Credentials &c) {
        return sql(QStringLiteral("select branch_id from accounts where username = '%1'").arg(c.username));
    };
    w.b1 = branchOf(w.br1);
    w.b2 = branchOf(w.br2);
    w.b3 = branchOf(w.br3);
    // Later tests start from a signed-out client.
    cloud.resetForTests();
    // A new store drops any session the sign-ins above left behind, and the blank settings below
    // do the same for the last account's role and branch.
    platform::setSecureStore(std::make_unique<platform::MemorySecureStore>());
    Repo::instance().saveSettings({{QStringLiteral("account_role"), QString()},
                                   {QStringLiteral("branch_id"), QString()},
                                   {QStringLiteral("governorate"), QString()}});
    if (wasReady)
        startReal();
    return w;
}

} // namespace admintest
