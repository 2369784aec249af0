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
// Stores the trimmed upper-case name and the trimmed code; never fails.
QCoro::Task<> save(QString username, QString code);
// Deletes both entries; never fails.
QCoro::Task<> forget();

} // namespace SavedLogin
