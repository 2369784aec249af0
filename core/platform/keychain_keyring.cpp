// The module varnod_keyring: the secure store over QtKeychain (and through it
// libsecret and the desktop's Secret Service), loaded by platform::
// keychainStore() at the store's first use, so that a start does not load and
// relocate QtKeychain before its first frame.
#include "core/await_signal.h"
#include "core/platform/secure_store.h"

#include <qt6keychain/keychain.h>

#include <stdexcept>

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
class QtKeychainStore final : public platform::SecureStore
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

} // namespace

extern "C" Q_DECL_EXPORT platform::SecureStore *varnod_keyring_store() { return new QtKeychainStore; }
