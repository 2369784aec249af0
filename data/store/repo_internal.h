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

// The count of `table` (Repo::tableGeneration) less the rows written under a
// fresh id: it moves at every write that may change or take a row already
// there or bring one another row may refer to (an update, a deletion, a
// pull, a raw statement naming it, an open), not at a new row the store made.
// What is read through a table's existing rows (the edits of a reader's
// bills) keeps across a new row of it.
quint64 tableRewrites(const Repo &repo, const QString &table);

} // namespace repo_internal
