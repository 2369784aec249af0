/*
 * Keeps one sign-in as two separate secure-store entries, awaited one after the other. `look` does
 * the reading and `read` drops its store flag; `save` and `forget` swallow what a write or removal
 * throws, so callers get no word of it.
 */
#include "data/cloud/saved_login.h"

#include "core/platform/secure_store.h"

namespace SavedLogin {
namespace {
const QString kUser = QStringLiteral("varnod_login_user");
const QString kCode = QStringLiteral("varnod_login_code");
} // namespace

QCoro::Task<Found> look()
{
    Found found;
    try {
        auto &store = platform::secureStore();
        const std::optional<QString> user = co_await store.read(kUser);
        const std::optional<QString> code = co_await store.read(kCode);
        if (user && code && !user->isEmpty())
            found.login = std::make_pair(*user, *code);
    } catch (...) {
        // A throw from either read lands here too; `login` is still empty, being set only after
        // both.
        found.storeMissing = true;
    }
    co_return found;
}

QCoro::Task<std::optional<std::pair<QString, QString>>> read()
{
    const Found found = co_await look();
    co_return found.login;
}

QCoro::Task<> save(QString username, QString code)
{
    try {
        auto &store = platform::secureStore();
        co_await store.write(kUser, username.trimmed().toUpper());
        co_await store.write(kCode, code.trimmed());
    } catch (...) {
    }
}

QCoro::Task<> forget()
{
    auto &store = platform::secureStore();
    try {
        co_await store.remove(kUser);
    } catch (...) {
    }
    // A try of its own: a failed removal of the name must not leave the code behind.
    try {
        co_await store.remove(kCode);
    } catch (...) {
    }
}

} // namespace SavedLogin
