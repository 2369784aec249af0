#pragma once

// Helpers shared by the store's own operation files; not for callers of Repo.

#include "data/store/repo.h"

namespace SQLite {
class Column;
}

namespace repo_internal {

// A column's value as the rows of Repo::query carry it.
QVariant columnValue(const SQLite::Column &c);

// The day's sheet of the channel to write into: the untransferred one (open
// or ready), else the newest transferred one, else a new open sheet. Runs in
// the caller's transaction and does not notify.
QString sheetOfDay(Repo &repo, models::Channel channel, const QString &day);

// A column value as text; "" for NULL or a missing column.
QString textOf(const QVariant &v);

} // namespace repo_internal
