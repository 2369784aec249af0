#include "core/platform/secure_store.h"

#include "core/await_signal.h"
#include "core/platform/service_slot.h"

#include <QCoroTimer>
#include <qt6keychain/keychain.h>

#include <memory>
#include <stdexcept>

namespace platform {
namespace {

const QString kService = QStringLiteral("varnod");

// A job lives on the awaiting call's frame and is awaited to its end: a job
// left to delete itself (autoDelete) would be gone by the wake, and its
// answer with it. Returns the wake of its end, armed before the start.
auto start(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    auto finished = async::awaitSignal(&job, &QKeychain::Job::finished);
    job.start();
    return finished;
}

// QtKeychain without its insecure fallback: a system without a keyring
// fails instead of writing the secrets into a plain file.
class KeychainStore final : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        QKeychain::ReadPasswordJob job(kService);
        job.setKey(key);
        auto finished = start(job);
        co_await std::move(finished);
        if (job.error() == QKeychain::EntryNotFound)
            co_return std::nullopt;
        if (job.error() != QKeychain::NoError)
            throw std::runtime_error(job.errorString().toStdString());
        co_return job.textData();
    }

    QCoro::Task<> write(QString key, QString value) override
    {
        QKeychain::WritePasswordJob job(kService);
        job.setKey(key);
        job.setTextData(value);
        auto finished = start(job);
        co_await std::move(finished);
        if (job.error() != QKeychain::NoError)
            throw std::runtime_error(job.errorString().toStdString());
    }

    QCoro::Task<> remove(QString key) override
    {
        QKeychain::DeletePasswordJob job(kService);
        job.setKey(key);
        auto finished = start(job);
        co_await std::move(finished);
        if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
            throw std::runtime_error(job.errorString().toStdString());
    }
};

detail::ServiceSlot<SecureStore, KeychainStore> &storeSlot()
{
    static detail::ServiceSlot<SecureStore, KeychainStore> slot;
    return slot;
}

} // namespace

SecureStore &secureStore() { return storeSlot().get(); }
void setSecureStore(std::unique_ptr<SecureStore> store) { storeSlot().set(std::move(store)); }
void setDefaultSecureStore(std::function<std::unique_ptr<SecureStore>()> factory)
{
    storeSlot().setDefault(std::move(factory));
}
std::unique_ptr<SecureStore> keychainStore() { return std::make_unique<KeychainStore>(); }

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    if (delayMs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    if (failing)
        throw std::runtime_error("secure store unavailable");
    const auto it = entries.constFind(key);
    if (it == entries.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    if (delayMs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    if (failing)
        throw std::runtime_error("secure store unavailable");
    entries.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    if (delayMs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
    if (failing)
        throw std::runtime_error("secure store unavailable");
    entries.remove(key);
    co_return;
}

} // namespace platform
