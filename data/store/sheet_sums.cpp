// The hook's declarations are behind this switch; Debian's library is built
// with it.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include "data/store/sheet_sums.h"

#include "data/store/cost_writes.h"
#include "data/store/sheet_writes.h"

#include "data/store/repo_error.h"

#include <sqlite3.h>

#include <cstring>

namespace repo_internal {

namespace {

// Keeps memory bounded when a screen walks years of sheets.
constexpr qsizetype kMostKept = 50000;

// The cache watching each open connection (one in the program).
QHash<sqlite3 *, SheetSumsCache *> &watching()
{
    static QHash<sqlite3 *, SheetSumsCache *> caches;
    return caches;
}

// The position of each column of the tables the hook follows, by
// "table.column": a table_info pragma a table (a quarter of a million
// instructions of an open, against 0.6 million for one statement joining the
// four over pragma_table_info, and half a millisecond for one a column).
QHash<QByteArray, int> followedColumns(sqlite3 *db)
{
    // The hook reads a row's values by position, and positions differ between a database made at
    // once and one upgraded column by column. A table that cannot be read leaves its columns out,
    // and attach() then marks them -1.
    QHash<QByteArray, int> found;
    for (const char *table : {"reader_rows", "payments", "costs", "sheets"}) {
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = QByteArray("PRAGMA table_info(") + table + ')';
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            continue;
        while (sqlite3_step(st) == SQLITE_ROW)
            found.insert(QByteArray(table) + '.' + reinterpret_cast<const char *>(sqlite3_column_text(st, 1)),
                         sqlite3_column_int(st, 0));
        sqlite3_finalize(st);
    }
    return found;
}

RepoError failed(sqlite3 *db)
{
    return RepoError(QStringLiteral("تعذّر قراءة مجاميع الكشف: %1").arg(QString::fromUtf8(sqlite3_errmsg(db))));
}

// One pass over a sheet's rows of one table, the sheet's id bound first;
// the statement is prepared at its first use and kept.
qint64 step(sqlite3 *db, sqlite3_stmt *&st, const char *sql, const QByteArray &sheetId, qint64 *out, int n)
{
    // `st` refers to the cache's own member, so the statement made here is there for the next
    // call. A failed prepare leaves it null, and the next call tries again.
    if (!st && sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
        throw failed(db);
    sqlite3_bind_text(st, 1, sheetId.constData(), int(sheetId.size()), SQLITE_STATIC);
    if (sqlite3_step(st) != SQLITE_ROW) {
        // The message is taken before the reset, as later calls on the connection may replace it.
        const RepoError error = failed(db);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        throw error;
    }
    for (int i = 0; i < n; ++i)
        out[i] = sqlite3_column_int64(st, i);
    // The id was bound without a copy, so the binding must not outlast `sheetId`.
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return out[0];
}

// COUNT(*) takes held rows too, while the sums leave them out; apply() must keep the same rule.
// After the count, the order is the one sumsOf() expects. SUM over no rows is NULL, hence
// COALESCE.
const char *const kReaderSums =
    "SELECT COUNT(*), "
    "COALESCE(SUM(CASE WHEN held = 0 THEN home_amount ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN held = 0 THEN commercial_amount ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN held = 0 THEN agricultural_amount ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN held = 0 THEN government_amount ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN held = 0 THEN high_amount ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN held = 0 THEN high_commercial_amount ELSE 0 END), 0) "
    "FROM reader_rows WHERE sheet_id = ?";
// The last column sums the amounts of every type, also of one that no CASE column names, so it can
// differ from the other six added together.
const char *const kListSums =
    "SELECT COUNT(*), "
    "COALESCE(SUM(CASE WHEN account_type = 'home' THEN amount ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN account_type = 'commercial' THEN amount ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN account_type = 'agricultural' THEN amount ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN account_type = 'government' THEN amount ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN account_type IN ('industrial', 'ct') THEN amount ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN account_type = 'commercialHigh' THEN amount ELSE 0 END), 0), "
    "COALESCE(SUM(amount), 0) "
    "FROM payments WHERE sheet_id = ?";
const char *const kCostSums = "SELECT COUNT(*), COALESCE(SUM(amount), 0) FROM costs WHERE sheet_id = ?";

// `v` must hold six values in this order; the fifth, high_amount in a reader's row, goes to
// industrial.
models::LoadSums sumsOf(const qint64 *v)
{
    models::LoadSums s;
    s.home = v[0];
    s.commercial = v[1];
    s.agricultural = v[2];
    s.government = v[3];
    s.industrial = v[4];
    s.highCommercial = v[5];
    return s;
}

} // namespace

SheetSumsCache::~SheetSumsCache() { detach(); }

// -1 stands for a column that was not found; 0 is a valid position.
bool SheetSumsCache::Columns::complete() const
{
    for (int c : amounts) {
        if (c < 0)
            return false;
    }
    return readerSheet >= 0 && held >= 0 && listSheet >= 0 && accountType >= 0 && listAmount >= 0 && costSheet >= 0
           && costAmount >= 0;
}

void SheetSumsCache::attach(sqlite3 *db)
{
    detach();
    m_db = db;
    m_col = Columns{};
    const QHash<QByteArray, int> cols = followedColumns(db);
    const auto columnOf = [&cols](const char *table, const char *column) {
        return cols.value(QByteArray(table) + '.' + column, -1);
    };
    m_col.readerSheet = columnOf("reader_rows", "sheet_id");
    m_col.held = columnOf("reader_rows", "held");
    const char *amounts[6] = {"home_amount",       "commercial_amount", "agricultural_amount",
                              "government_amount", "high_amount",       "high_commercial_amount"};
    for (int i = 0; i < 6; ++i)
        m_col.amounts[i] = columnOf("reader_rows", amounts[i]);
    m_col.listSheet = columnOf("payments", "sheet_id");
    m_col.accountType = columnOf("payments", "account_type");
    m_col.listAmount = columnOf("payments", "amount");
    m_col.costSheet = columnOf("costs", "sheet_id");
    m_col.costAmount = columnOf("costs", "amount");
    cost_writes::attach({columnOf("costs", "id"), columnOf("costs", "date"), columnOf("costs", "sheet_id"),
                         columnOf("costs", "transfer_id"), columnOf("costs", "scope")});
    sheet_writes::attach(m_col.readerSheet, m_col.listSheet, m_col.costSheet, columnOf("sheets", "id"));
    // SQLite keeps one hook of each kind per connection, so these replace any set before. They
    // hold `this`, so the cache must stay where it is until detach().
    sqlite3_preupdate_hook(db, &SheetSumsCache::preUpdate, this);
    sqlite3_rollback_hook(db, &SheetSumsCache::rolledBack, this);
    watching().insert(db, this);
}

void SheetSumsCache::detach()
{
    // Needs the connection still open, so the cache must be detached or destroyed before it
    // closes.
    if (m_db) {
        sqlite3_preupdate_hook(m_db, nullptr, nullptr);
        sqlite3_rollback_hook(m_db, nullptr, nullptr);
        watching().remove(m_db);
    }
    for (sqlite3_stmt **st : {&m_readerSums, &m_listSums, &m_costSums}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    m_db = nullptr;
    m_sums.clear();
}

// SQLite calls this before it changes a row, so the old values can still be read. m_touched,
// cost_writes and sheet_writes are told first, even when no sums are kept; the sums come last.
void SheetSumsCache::preUpdate(void *self, sqlite3 *db, int op, const char *base, const char *table, long long,
                               long long)
{
    auto *cache = static_cast<SheetSumsCache *>(self);
    if (cache->m_touched)
        cache->m_touched(cache->m_touchedContext, table);
    if (std::strcmp(table, "costs") == 0 && std::strcmp(base, "main") == 0)
        cost_writes::written(db, op);
    if (std::strcmp(base, "main") == 0)
        sheet_writes::written(db, table, op);
    else
        sheet_writes::forget();
    if (cache->m_sums.isEmpty() || std::strcmp(base, "main") != 0)
        return;
    Kind kind;
    if (std::strcmp(table, "reader_rows") == 0)
        kind = Kind::readers;
    else if (std::strcmp(table, "payments") == 0)
        kind = Kind::lists;
    else if (std::strcmp(table, "costs") == 0)
        kind = Kind::costs;
    else
        return;
    // An update is taken as the old row leaving and the new row coming. A payment changed from
    // home 100 to commercial 150 takes 100 from home, adds 150 to commercial and 50 to the total,
    // and leaves the row count as it was. A row moved to another sheet leaves one sum and joins
    // the other in the same way.
    if (op != SQLITE_INSERT)
        cache->apply(db, kind, true, -1);
    if (op != SQLITE_DELETE)
        cache->apply(db, kind, false, +1);
}

// A rollback restores rows without reporting them to the pre-update hook, so the kept sums may no
// longer match and are read again when asked for.
void SheetSumsCache::rolledBack(void *self) { static_cast<SheetSumsCache *>(self)->m_sums.clear(); }

void SheetSumsCache::apply(sqlite3 *db, Kind kind, bool old, int sign)
{
    // With a column missing the change cannot be followed, so the kept sums go and of() reads from
    // the tables again.
    if (!m_col.complete()) {
        m_sums.clear();
        return;
    }
    // SQLite gives old values only for an update or delete and new ones only for an insert or
    // update; preUpdate() keeps to that. The values belong to SQLite and last only for this call
    // of the hook.
    const auto value = [db, old](int column) {
        sqlite3_value *v = nullptr;
        const int rc = old ? sqlite3_preupdate_old(db, column, &v) : sqlite3_preupdate_new(db, column, &v);
        return rc == SQLITE_OK ? v : nullptr;
    };
    const auto number = [&value](int column) -> qint64 {
        sqlite3_value *v = value(column);
        return v ? sqlite3_value_int64(v) : 0;
    };
    const int sheetColumn = kind == Kind::readers ? m_col.readerSheet
                            : kind == Kind::lists ? m_col.listSheet
                                                  : m_col.costSheet;
    sqlite3_value *sheet = value(sheetColumn);
    if (!sheet || sqlite3_value_type(sheet) != SQLITE_TEXT)
        return; // a cost of no sheet
    // The key borrows SQLite's bytes without a copy, which is enough for a lookup but must not be
    // stored.
    const auto kept =
        m_sums.find(QByteArray::fromRawData(reinterpret_cast<const char *>(sqlite3_value_text(sheet)),
                                            sqlite3_value_bytes(sheet)));
    // Sums not kept need no change: they are read whole when first asked for.
    if (kept == m_sums.end())
        return;
    SheetSums &s = *kept;
    // Stands before the test for held, since COUNT(*) in kReaderSums counts held rows as well.
    s.rowCount += sign;
    switch (kind) {
    case Kind::readers: {
        sqlite3_value *held = value(m_col.held);
        // A NULL held is left out too, as held = 0 is not true of NULL in the query.
        if (!held || sqlite3_value_type(held) == SQLITE_NULL || sqlite3_value_int64(held) != 0)
            return; // a held row stays out of the sums
        qint64 a[6];
        for (int i = 0; i < 6; ++i)
            a[i] = sign * number(m_col.amounts[i]);
        s.readers += sumsOf(a);
        s.total += a[0] + a[1] + a[2] + a[3] + a[4] + a[5];
        return;
    }
    case Kind::lists: {
        const qint64 amount = sign * number(m_col.listAmount);
        sqlite3_value *t = value(m_col.accountType);
        const QByteArray type = t && sqlite3_value_type(t) == SQLITE_TEXT
                                    ? QByteArray::fromRawData(reinterpret_cast<const char *>(sqlite3_value_text(t)),
                                                              sqlite3_value_bytes(t))
                                    : QByteArray();
        // The same types as in kListSums; an unlisted type changes none of the parts but still the
        // total.
        if (type == "home")
            s.lists.home += amount;
        else if (type == "commercial")
            s.lists.commercial += amount;
        else if (type == "agricultural")
            s.lists.agricultural += amount;
        else if (type == "government")
            s.lists.government += amount;
        else if (type == "industrial" || type == "ct")
            s.lists.industrial += amount;
        else if (type == "commercialHigh")
            s.lists.highCommercial += amount;
        s.total += amount;
        return;
    }
    case Kind::costs:
        s.total += sign * number(m_col.costAmount);
        return;
    }
}

void writeFailed(sqlite3 *db)
{
    // A failed statement inside a transaction is undone on its own (a
    // constraint found at its end, say a row moved onto a sheet that is not
    // there) and the transaction goes on: the rows it touched are as before.
    if (SheetSumsCache *cache = watching().value(db))
        cache->clear();
    // The costs it wrote may be as before too: the counts that follow them read again.
    cost_writes::forget();
}

SheetSums SheetSumsCache::of(const QByteArray &sheetId)
{
    const auto kept = m_sums.constFind(sheetId);
    if (kept != m_sums.cend())
        return *kept;
    const SheetSums read = this->read(sheetId);
    if (m_db) {
        // Clearing the whole cache costs only time, since the sums can be read from the tables
        // again.
        if (m_sums.size() >= kMostKept)
            m_sums.clear();
        m_sums.insert(sheetId, read);
    }
    return read;
}

SheetSums SheetSumsCache::read(const QByteArray &sheetId)
{
    if (!m_db)
        throw RepoError(QStringLiteral("قاعدة البيانات غير مفتوحة"));
    qint64 r[7] = {};
    qint64 l[8] = {};
    qint64 c[2] = {};
    SheetSums s;
    // With 4 reader rows, 10 payments and 1 cost the count is 15. The lengths 7, 8 and 2 must
    // match the columns of each query and the arrays above.
    s.rowCount = step(m_db, m_readerSums, kReaderSums, sheetId, r, 7)
                 + step(m_db, m_listSums, kListSums, sheetId, l, 8)
                 + step(m_db, m_costSums, kCostSums, sheetId, c, 2);
    // The + 1 here and on the next line steps over the row count.
    s.readers = sumsOf(r + 1);
    s.lists = sumsOf(l + 1);
    // l[7] and not the sum of the parts, so payments of an unlisted type count, as they do in
    // apply().
    s.total = s.readers.total() + l[7] + c[1];
    return s;
}

} // namespace repo_internal
