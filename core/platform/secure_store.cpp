#include "core/platform/secure_store.h"

#include "core/platform/modules.h"
#include "core/platform/service_slot.h"

#include <QCoroFuture>
#include "core/await_signal.h"
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>
#include <stdexcept>

namespace platform {
namespace {

// The module's one entry (core/platform/keychain_keyring.cpp): a new store.
using StoreEntry = SecureStore *(*)();
constexpr char kStoreEntry[] = "varnod_keyring_store";

struct Loaded
{
    StoreEntry entry = nullptr;
    QString error; // why the module did not load
};

// The desktop's keyring through the module varnod_keyring. The module is
// loaded at the first call, on a worker: the session's restore asks before
// the first frame, and the window paints meanwhile. A module that does not
// load fails that call as an unreachable keyring does (std::runtime_error),
// and the next call tries again.
class KeychainStore final : public SecureStore
{
public:
    explicit KeychainStore(QString module = {})
        : m_module(module.isEmpty() ? QStringLiteral("varnod_keyring") : std::move(module))
    {
    }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        auto loading = loaded();
        SecureStore *store = co_await std::move(loading);
        auto reading = store->read(std::move(key));
        co_return co_await std::move(reading);
    }

    QCoro::Task<> write(QString key, QString value) override
    {
        auto loading = loaded();
        SecureStore *store = co_await std::move(loading);
        auto writing = store->write(std::move(key), std::move(value));
        co_await std::move(writing);
    }

    QCoro::Task<> remove(QString key) override
    {
        auto loading = loaded();
        SecureStore *store = co_await std::move(loading);
        auto removing = store->remove(std::move(key));
        co_await std::move(removing);
    }

private:
    QCoro::Task<SecureStore *> loaded()
    {
        if (!m_store) {
            // Calls made while it loads wait for the same load.
            if (!m_loading.isValid())
                startLoading();
            QFuture<Loaded> loading = m_loading;
            const Loaded out = co_await loading;
            if (!m_store) {
                if (!out.entry) {
                    m_loading = {};
                    throw std::runtime_error(out.error.toStdString());
                }
                m_store.reset(out.entry());
            }
        }
        co_return m_store.get();
    }

    // Not a coroutine: GCC 12 destroys a lambda handed on inside one once
    // too often.
    void startLoading()
    {
        m_loading = QtConcurrent::run([module = m_module] {
            Loaded out;
            try {
                out.entry = reinterpret_cast<StoreEntry>(moduleEntry(module, kStoreEntry,
                                                                     QStringLiteral("the keyring module is not installed"),
                                                                     QStringLiteral("%1 is not a keyring module")));
            } catch (const std::exception &e) {
                out.error = QString::fromUtf8(e.what());
            }
            return out;
        });
    }

    QString m_module;
    QFuture<Loaded> m_loading;
    std::unique_ptr<SecureStore> m_store;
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
std::unique_ptr<SecureStore> keychainStore(const QString &module) { return std::make_unique<KeychainStore>(module); }

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    if (delayMs > 0)
        co_await async::sleepFor(std::chrono::milliseconds(delayMs));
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
        co_await async::sleepFor(std::chrono::milliseconds(delayMs));
    if (failing)
        throw std::runtime_error("secure store unavailable");
    entries.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    if (delayMs > 0)
        co_await async::sleepFor(std::chrono::milliseconds(delayMs));
    if (failing)
        throw std::runtime_error("secure store unavailable");
    entries.remove(key);
    co_return;
}

} // namespace platform
