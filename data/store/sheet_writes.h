#pragma once

// Which sheets the store wrote, so a screen of one sheet can tell a write of
// its own rows from a write of another sheet's: SQLite's pre-update hook
// names the sheet of every reader row, list and cost written (the old row's
// and the new one's) and every sheet row itself, whoever wrote it. Where the
// store cannot say which sheets moved (a raw statement naming those tables,
// a pull, an open, another connection's commit) every sheet counts as
// written.

#include <QString>
#include <QStringList>

#include <optional>

struct sqlite3;

namespace sheet_writes {

// Where the writes stood when a screen read its sheet.
struct Mark
{
    quint64 at = 0;
};

// Now.
Mark mark();
// Whether a write since `mark` may have changed the rows of sheet `sheetId`
// (its own row in "sheets", its reader rows, lists or costs).
bool touched(const QString &sheetId, const Mark &mark);
// The sheets written since `mark`, each once, in no order; none when the
// store cannot say which (every sheet counts as written then).
std::optional<QStringList> since(const Mark &mark);
// The tables whose rows belong to one sheet, as Repo::allTables() names them.
const QStringList &tables();

// ---- the store's side ----------------------------------------------------------
// The columns that name a row's sheet (-1 where missing), found at each open.
void attach(int readerRowSheet, int paymentSheet, int costSheet, int sheetId);
// From the pre-update hook: a row of `table` written.
void written(sqlite3 *db, const char *table, int op);
// From here on the store cannot say which sheets moved.
void forget();

} // namespace sheet_writes
