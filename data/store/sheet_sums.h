#pragma once

// The amounts of each sheet (its row count, its readers' and lists' sums by
// tariff class and its total), kept between reads. The home and the sheet
// lists read the same few sheets after every save; reading their rows again
// each time costs a pass over every row of the day. SQLite's pre-update hook
// shows the cache the old and the new values of every row inserted, updated
// or deleted, whoever wrote it (the store's own writes, a pull, a raw
// statement, a trigger or a cascade): a kept sheet takes the old row out and
// the new one in, so a save costs the same on a sheet of 5 rows or of 500.
// A rollback empties the cache. Not for callers of Repo.

#include "data/records/models.h"

#include <QByteArray>
#include <QHash>

struct sqlite3;
struct sqlite3_stmt;

namespace repo_internal {

struct SheetSums
{
    qint64 rowCount = 0; // held reader rows included
    models::LoadSums readers; // held reader rows left out
    models::LoadSums lists;
    qint64 total = 0;
};

class SheetSumsCache
{
public:
    SheetSumsCache() = default;
    ~SheetSumsCache();
    SheetSumsCache(const SheetSumsCache &) = delete;
    SheetSumsCache &operator=(const SheetSumsCache &) = delete;

    // Starts watching the connection (after its schema is current); detach
    // before the connection closes.
    void attach(sqlite3 *db);
    void detach();
    void clear() { m_sums.clear(); }
    // Called with the table's name before every row change the hook sees
    // (the one pre-update hook of the connection serves both).
    void onRowChange(void (*touched)(void *context, const char *table), void *context)
    {
        m_touched = touched;
        m_touchedContext = context;
    }

    // The sheet's sums, read from its rows when not kept.
    SheetSums of(const QByteArray &sheetId);

private:
    static void preUpdate(void *self, sqlite3 *db, int op, const char *base, const char *table, long long oldRow,
                          long long newRow);
    static void rolledBack(void *self);
    enum class Kind { readers, lists, costs };
    // Takes the old row out of its sheet's sums (sign -1) or the new one in (+1).
    void apply(sqlite3 *db, Kind kind, bool old, int sign);
    SheetSums read(const QByteArray &sheetId);

    sqlite3 *m_db = nullptr;
    void (*m_touched)(void *, const char *) = nullptr;
    void *m_touchedContext = nullptr;
    // Column positions of the tables whose rows add to a sheet; all found, or
    // nothing is kept.
    struct Columns
    {
        int readerSheet = -1, held = -1, amounts[6] = {-1, -1, -1, -1, -1, -1};
        int listSheet = -1, accountType = -1, listAmount = -1;
        int costSheet = -1, costAmount = -1;
        bool complete() const;
    } m_col;
    sqlite3_stmt *m_readerSums = nullptr;
    sqlite3_stmt *m_listSums = nullptr;
    sqlite3_stmt *m_costSums = nullptr;
    QHash<QByteArray, SheetSums> m_sums;
};

// A write statement on the connection failed: SQLite undid its rows
// without telling the hooks, so the connection's cache lets go of what
// it keeps.
void writeFailed(sqlite3 *db);

} // namespace repo_internal
