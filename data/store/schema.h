#pragma once

#include <QString>

#include <functional>

namespace SQLite {
class Database;
}

// The local database's schema: the statements that create a new database at
// the current version and the steps that bring an older one up to it. Both run
// inside the opening's transaction, before foreign keys are switched on.
namespace schema {

inline constexpr int version = 22;

void create(SQLite::Database &db);
// `now` stamps rows that the steps create or move; `newId` makes row ids.
void upgrade(SQLite::Database &db, int from, const QString &now, const std::function<QString()> &newId);

} // namespace schema
