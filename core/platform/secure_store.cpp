#include "core/platform/secure_store.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <qt6keychain/keychain.h>

#include <stdexcept>

namespace platform {
namespace {

const QString kService = QStringLiteral("varnod");

// QtKeychain without its insecure fallback: a system without a keyring
// fails instead of writing the secrets into a plain file.
class KeychainStore final : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        auto *job = new QKeychain::ReadPasswordJob(kService);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(key);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        if (job->error() == QKeychain::EntryNotFound)
            co_return std::nullopt;
        if (job->error() != QKeychain::NoError)
            throw std::runtime_error(job->errorString().toStdString());
        co_return job->textData();
    }

    QCoro::Task<> write(QString key, QString value) override
    {
        auto *job = new QKeychain::WritePasswordJob(kService);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(key);
        job->setTextData(value);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        if (job->error() != QKeychain::NoError)
            throw std::runtime_error(job->errorString().toStdString());
    }

    QCoro::Task<> remove(QString key) override
    {
        auto *job = new QKeychain::DeletePasswordJob(kService);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        job->setKey(key);
        job->start();
        co_await qCoro(job, &QKeychain::Job::finished);
        if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
            throw std::runtime_error(job->errorString().toStdString());
    }
};

std::unique_ptr<SecureStore> &storeSlot()
{
    static std::unique_ptr<SecureStore> slot = std::make_unique<KeychainStore>();
    return slot;
}

} // namespace

SecureStore &secureStore() { return *storeSlot(); }
void setSecureStore(std::unique_ptr<SecureStore> store)
{
    storeSlot() = store ? std::move(store) : std::make_unique<KeychainStore>();
}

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
