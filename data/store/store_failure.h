#pragma once

#include <QString>

#include <exception>
#include <optional>

// The store's failures as the user reads them. SQLite speaks English about
// its file ("file is not a database", "database or disk is full"): a screen
// names a damaged file and a full disk as such, with what to do, and the
// English goes to the log.
namespace store_failure {

extern const QString damaged;
extern const QString diskFull;
extern const QString cannotWrite;

// The text for a failure of the store's file, or none for a failure that is
// not one (a constraint, a busy file: the caller's own text stands).
std::optional<QString> text(const std::exception &e);
// What the window says when the store cannot be opened at start.
QString openText(const std::exception &e);

} // namespace store_failure
