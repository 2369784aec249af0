/*
 * Readies one Cloud test at a time around the Cloud singleton: SetUp opens a store, installs an
 * in-memory secure store and builds a fake backend, and TearDown undoes this. A test calls start
 * to connect the client to the backend and may then call signInAs. Both end in settle, which waits
 * until no synchronisation is running.
 */
#include "cloud_fixture.h"
#include "failure_of.h"
#include "wait_for.h"

namespace cloudtest {

std::optional<QString> failureOf(QCoro::Task<> task) { return testing_support::failureOf(std::move(task)); }

void CloudTest::SetUp()
{
    TempSupport::SetUp();
    openRepo();
    auto s = std::make_unique<platform::MemorySecureStore>();
    // The plain pointer is taken before the move gives up ownership, so a test can still look into
    // the store.
    secure = s.get();
    platform::setSecureStore(std::move(s));
    cloud.resetForTests();
    backend = std::make_unique<fake::Backend>();
    backend->accounts = {
        {QStringLiteral("u-admin"), QStringLiteral("AD000001"), QStringLiteral("11111111"), QStringLiteral("admin"), {},
         QStringLiteral("بغداد"), {}},
        {QStringLiteral("u-br1"), QStringLiteral("BR000001"), QStringLiteral("22222222"), QStringLiteral("branch"),
         QStringLiteral("b1"), QStringLiteral("بغداد"), {}},
        {QStringLiteral("u-br2"), QStringLiteral("BR000002"), QStringLiteral("33333333"), QStringLiteral("branch"),
         QStringLiteral("b2"), QStringLiteral("بغداد"), {}},
        {QStringLiteral("u-rd1"), QStringLiteral("RD000001"), QStringLiteral("44444444"), QStringLiteral("reader"),
         QStringLiteral("b1"), QStringLiteral("بغداد"), QStringLiteral("r1")},
        {QStringLiteral("u-off"), QStringLiteral("BR000009"), QStringLiteral("99999999"), QStringLiteral("branch"),
         QStringLiteral("b9"), QStringLiteral("بغداد"), {}, true},
    };
}

void CloudTest::TearDown()
{
    // A run still under way must end, and the client be reset, while the backend it talks to still
    // exists.
    settle();
    cloud.resetForTests();
    backend.reset();
    platform::setSecureStore(nullptr);
    secure = nullptr;
    TempSupport::TearDown();
}

BackendConfig CloudTest::config() const { return backend->config(); }

void CloudTest::start()
{
    cloud.init(config());
    settle();
}

void CloudTest::settle()
{
    testing_support::waitUntil([this] { return !cloud.syncing(); }, 20000);
    QCoreApplication::processEvents();
}

void CloudTest::signInAs(const QString &user, const QString &code)
{
    const auto failure = failureOf(cloud.signIn(user, code));
    // A failed ASSERT leaves only this helper, so the calling test goes on without the wait below.
    ASSERT_FALSE(failure.has_value()) << failure->toStdString();
    settle();
}

} // namespace cloudtest
