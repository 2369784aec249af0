#pragma once

// The management world the backend tests share: a client against the local
// stand-in or a fake server, and the governorates, branches and accounts
// every management role signs in with.

#include "backend_fixture.h"
#include "wait_for.h"
#include "core/platform/secure_store.h"
#include "data/cloud/cloud.h"
#include "fake_http.h"
#include "testsupport.h"

#include <QCoroTask>

#include <optional>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace admintest {

// The text a task failed with, or none.
std::optional<QString> failureOf(QCoro::Task<> task);

template<typename T>
T resultOf(QCoro::Task<T> task)
{
    return testing_support::waitFor(std::move(task));
}

// Fails with the RepoError text (or what() of anything else) a task threw.
template<typename T>
std::optional<QString> failureOfValue(QCoro::Task<T> task)
{
    return failureOf([](QCoro::Task<T> t) -> QCoro::Task<> { co_await std::move(t); }(std::move(task)));
}

// Two governorates, three branches and the management accounts, created
// once per program through the accounts function as the administrators
// would: "ميسان" with the branches b1 and b2 under adminA, "البصرة" with b3
// under adminB, one director and one program administrator.
struct World
{
    Credentials adminA, adminB, director, sysadmin, br1, br2, br3;
    QString b1, b2, b3; // branch ids
    QString error;      // empty when everything was created
};

class AdminTest : public testing_support::TempSupport
{
protected:
    void SetUp() override;
    void TearDown() override;

    BackendConfig realConfig() const;
    BackendConfig fakeConfig() const;
    // Cloud against the stand-in, or against the fake server (signed in:
    // with a session kept on the device, as after a restart).
    void startReal();
    void startFake(bool signedIn = false);
    void signInAs(const Credentials &who);
    const World &world();
    // Superuser SQL; fails the test on error and returns psql's rows.
    QString sql(const QString &statements);
    void settle();

    Cloud &cloud = Cloud::instance();
    std::unique_ptr<fake::Http> fake;
};

} // namespace admintest
