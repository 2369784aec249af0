#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>
#include <utility>

// The remembered sign-in: user name and code in the OS secure store, under
// `varnod_login_user` and `varnod_login_code`. No state of its own; a store
// that cannot be reached just means nothing is remembered.
namespace SavedLogin {

// (user name, code) when both entries exist and the name is not empty.
QCoro::Task<std::optional<std::pair<QString, QString>>> read();
// The same, and whether the store could not be reached at all (then
// nothing can be remembered on this device, and the sign-in screen says so).
struct Found
{
    std::optional<std::pair<QString, QString>> login;
    bool storeMissing = false;
};
QCoro::Task<Found> look();
// Stores the trimmed upper-case name and the trimmed code; never fails.
QCoro::Task<> save(QString username, QString code);
// Deletes both entries; never fails.
QCoro::Task<> forget();

} // namespace SavedLogin
