#pragma once

#include "fake_http.h"
#include "wait_for.h"

#include "core/platform/secure_store.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "testsupport.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace cloudtest {

// Runs a task to its end; the text of what it threw, or none.
std::optional<QString> failureOf(QCoro::Task<> task);

template<typename T>
T resultOf(QCoro::Task<T> task)
{
    return testing_support::waitFor(std::move(task));
}

// A fresh store and secure store per test, Cloud reset, and a fake backend
// with a few accounts.
class CloudTest : public testing_support::TempSupport
{
protected:
    void SetUp() override;
    void TearDown() override;

    BackendConfig config() const;
    // init() against the fake backend.
    void start();
    // Signs in and waits for the sync that sign-in starts.
    void signInAs(const QString &user, const QString &code);
    void settle();
    void save(const QMap<QString, QString> &values) { Repo::instance().saveSettings(values); }

    Cloud &cloud = Cloud::instance();
    platform::MemorySecureStore *secure = nullptr; // owned by the platform layer
    std::unique_ptr<fake::Backend> backend;
};

} // namespace cloudtest
