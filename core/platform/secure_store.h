#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The operating system's secure key-value store (Windows credential store,
// the desktop keyring elsewhere). Holds the remembered sign-in and the
// backend session, which must never land in the settings table.
namespace platform {

class SecureStore
{
public:
    virtual ~SecureStore() = default;
    // The value under `key`, or none when there is no such entry. Throws
    // std::runtime_error when the store cannot be reached.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Throw std::runtime_error on failure.
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Removing an entry that does not exist is not a failure.
    virtual QCoro::Task<> remove(QString key) = 0;
};

// The store in use: the one a test put, else the registered default, else
// the QtKeychain one (keychainStore).
SecureStore &secureStore();
// A null pointer goes back to the default.
void setSecureStore(std::unique_ptr<SecureStore> store);
void setDefaultSecureStore(std::function<std::unique_ptr<SecureStore>()> factory);
// The desktop's keyring through QtKeychain, without a plain-file fallback,
// in the module varnod_keyring beside the libraries (`module`: another file,
// for tests). The module is loaded on a worker at the first call; one that
// is missing or does not load fails that call with std::runtime_error, as a
// keyring that cannot be reached does, and the next call tries again.
std::unique_ptr<SecureStore> keychainStore(const QString &module = {});

// An in-memory store for tests. `failing` makes every call throw, as a
// locked or missing keyring does.
class MemorySecureStore : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    QHash<QString, QString> entries;
    bool failing = false;
    int delayMs = 0; // a slow keyring: every call waits this long first
};

} // namespace platform
