#include "data/cloud/saved_login.h"

#include "core/platform/secure_store.h"

namespace SavedLogin {
namespace {
const QString kUser = QStringLiteral("varnod_login_user");
const QString kCode = QStringLiteral("varnod_login_code");
} // namespace

QCoro::Task<std::optional<std::pair<QString, QString>>> read()
{
    try {
        auto &store = platform::secureStore();
        const std::optional<QString> user = co_await store.read(kUser);
        const std::optional<QString> code = co_await store.read(kCode);
        if (!user || !code || user->isEmpty())
            co_return std::nullopt;
        co_return std::make_pair(*user, *code);
    } catch (...) {
        co_return std::nullopt;
    }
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
    try {
        co_await store.remove(kCode);
    } catch (...) {
    }
}

} // namespace SavedLogin
