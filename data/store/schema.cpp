/*
 * Keeps the SQL of the local database as text constants and runs it along two paths. create()
 * makes the tables, later columns and indexes of a new database; upgrade() runs the steps that a
 * database of a given version lacks, and a few statements that can be repeated. Both draw on the
 * same constants, so a schema change needs a place in each path and a higher version number. Along
 * either path a table comes before its added columns, and a column before an index that uses it.
 */
#include "data/store/schema.h"

#include "data/store/synced_tables.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QRegularExpression>
#include <QStringList>

namespace schema {
namespace {

// A macro and not a constant, so that the compiler can join it to the literals around it.
#define BOOKKEEPING "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, synced INTEGER NOT NULL DEFAULT 0"

// Tables as they were first created; later columns come by ALTER TABLE.
const char *const kSettings = "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)";
const char *const kReaders = "CREATE TABLE readers (id TEXT PRIMARY KEY, name TEXT NOT NULL, seal_no TEXT NOT NULL, "
                             "active INTEGER NOT NULL DEFAULT 1, " BOOKKEEPING ")";
const char *const kSheets = "CREATE TABLE sheets (id TEXT PRIMARY KEY, channel TEXT NOT NULL, date TEXT NOT NULL, "
                            "status TEXT NOT NULL DEFAULT 'open', transfer_id TEXT, " BOOKKEEPING ")";
// Only create() uses this text, and it already holds receipts, held and four of the amounts, which
// upgrade() adds to older databases one by one. A column can therefore stand at different
// positions in two databases, so code that reads these rows must go by name and not by a fixed
// number. The rows go with their sheet once foreign keys are on.
const char *const kReaderRows =
    "CREATE TABLE reader_rows (id TEXT PRIMARY KEY, "
    "sheet_id TEXT NOT NULL REFERENCES sheets(id) ON DELETE CASCADE, reader_id TEXT, reader_name TEXT NOT NULL, "
    "seal_no TEXT NOT NULL DEFAULT '', home_amount INTEGER NOT NULL DEFAULT 0, "
    "commercial_amount INTEGER NOT NULL DEFAULT 0, high_amount INTEGER NOT NULL DEFAULT 0, "
    "agricultural_amount INTEGER NOT NULL DEFAULT 0, government_amount INTEGER NOT NULL DEFAULT 0, "
    "high_commercial_amount INTEGER NOT NULL DEFAULT 0, receipts INTEGER NOT NULL DEFAULT 0, "
    "held INTEGER NOT NULL DEFAULT 0, " BOOKKEEPING ")";
const char *const kPayments =
    "CREATE TABLE payments (id TEXT PRIMARY KEY, "
    "sheet_id TEXT NOT NULL REFERENCES sheets(id) ON DELETE CASCADE, owner_name TEXT, account_no TEXT NOT NULL, "
    "account_type TEXT NOT NULL, amount INTEGER NOT NULL, " BOOKKEEPING ")";
// Costs get no foreign key to a sheet or a transfer: sheet_id is added later as plain text. So a
// cost does not go with its sheet by a cascade, and one with neither id is still open.
const char *const kCosts = "CREATE TABLE costs (id TEXT PRIMARY KEY, date TEXT NOT NULL, type INTEGER NOT NULL, "
                           "account_no TEXT NOT NULL DEFAULT '', name TEXT NOT NULL DEFAULT '', "
                           "amount INTEGER NOT NULL DEFAULT 0, notes TEXT NOT NULL DEFAULT '', transfer_id TEXT, " BOOKKEEPING
                           ")";
const char *const kTransfers = "CREATE TABLE transfers (id TEXT PRIMARY KEY, date TEXT NOT NULL, "
                               "notes TEXT NOT NULL DEFAULT '', " BOOKKEEPING ")";
const char *const kClosures = "CREATE TABLE closures (id TEXT PRIMARY KEY, kind TEXT NOT NULL, date_from TEXT NOT NULL, "
                              "date_to TEXT NOT NULL, " BOOKKEEPING ")";
// From here on the CREATE TABLE texts carry IF NOT EXISTS, since upgrade() runs them too. pay,
// overrun and day_id must stay out of this text: create() adds them afterwards with run(), which
// throws on a column that is there already.
const char *const kBills =
    "CREATE TABLE IF NOT EXISTS bills (id TEXT PRIMARY KEY, reader_id TEXT NOT NULL, account_no TEXT NOT NULL, "
    "amount INTEGER NOT NULL, printed_total INTEGER, partial INTEGER NOT NULL DEFAULT 0, "
    "account_type TEXT NOT NULL DEFAULT 'home', taken_at TEXT NOT NULL, half TEXT NOT NULL, "
    "status TEXT NOT NULL DEFAULT 'new', sheet_id TEXT, scanned INTEGER NOT NULL DEFAULT 0, " BOOKKEEPING ")";
// Edits hold the bill's id without a foreign key, so deleting a bill does not by itself delete
// them.
const char *const kBillEdits =
    "CREATE TABLE IF NOT EXISTS bill_edits (id TEXT PRIMARY KEY, bill_id TEXT NOT NULL, field TEXT NOT NULL, "
    "old_value TEXT NOT NULL, new_value TEXT NOT NULL, edited_by_name TEXT NOT NULL DEFAULT '', " BOOKKEEPING ")";
// The agricultural, government and high commercial amounts are added afterwards by both paths, so
// they must not be written in here.
const char *const kReaderDays =
    "CREATE TABLE IF NOT EXISTS reader_days (id TEXT PRIMARY KEY, reader_id TEXT NOT NULL, date TEXT NOT NULL, "
    "pay TEXT NOT NULL DEFAULT 'cash', overrun INTEGER NOT NULL DEFAULT 0, status TEXT NOT NULL DEFAULT 'sent', "
    "bills_count INTEGER NOT NULL DEFAULT 0, home_amount INTEGER NOT NULL DEFAULT 0, "
    "commercial_amount INTEGER NOT NULL DEFAULT 0, high_amount INTEGER NOT NULL DEFAULT 0, sent_at TEXT, "
    "audited_at TEXT, audited_by_name TEXT NOT NULL DEFAULT '', cashbox_at TEXT, received_at TEXT, "
    "received_sheet_id TEXT, " BOOKKEEPING ")";
// The serials are integers so that a range check compares them as numbers: as text, '9' would come
// after '10'.
const char *const kAccountRanges =
    "CREATE TABLE IF NOT EXISTS account_ranges (id TEXT PRIMARY KEY, overruns INTEGER NOT NULL DEFAULT 0, "
    "prefix TEXT NOT NULL, from_serial INTEGER NOT NULL, to_serial INTEGER NOT NULL, "
    "stray INTEGER NOT NULL DEFAULT 0, upload_id TEXT, " BOOKKEEPING ")";
// cost_id may be NULL and is no declared reference, so the schema does not remove a reservation
// when its cost goes.
const char *const kReservedAccounts =
    "CREATE TABLE IF NOT EXISTS reserved_accounts (id TEXT PRIMARY KEY, account_no TEXT NOT NULL, "
    "overruns INTEGER NOT NULL DEFAULT 0, source TEXT NOT NULL DEFAULT 'cost', cost_id TEXT, "
    "holder TEXT NOT NULL DEFAULT '', reserved_on TEXT NOT NULL, " BOOKKEEPING ")";
// The pair of table and row id is the key, so a row has at most one entry however often it is
// deleted; a plain INSERT of the same pair fails. upgrade() runs this at each call, which IF NOT
// EXISTS allows.
const char *const kTombstones = "CREATE TABLE IF NOT EXISTS tombstones (table_name TEXT NOT NULL, row_id TEXT NOT NULL, "
                                "deleted_at TEXT NOT NULL, synced INTEGER NOT NULL DEFAULT 0, "
                                "PRIMARY KEY (table_name, row_id))";

const char *const kCostsSheetIndex = "CREATE INDEX costs_sheet ON costs(sheet_id)";
const char *const kBillsReaderTaken = "CREATE INDEX IF NOT EXISTS bills_reader_taken ON bills(reader_id, taken_at)";
const char *const kBillsAccountHalf = "CREATE INDEX IF NOT EXISTS bills_account_half ON bills(account_no, half)";
const char *const kBillEditsBill = "CREATE INDEX IF NOT EXISTS bill_edits_bill ON bill_edits(bill_id)";
const char *const kReaderDaysReaderDate =
    "CREATE INDEX IF NOT EXISTS reader_days_reader_date ON reader_days(reader_id, date)";
// Needs bills.day_id, so it can run only after that column is added; the CREATE text of bills does
// not have it.
const char *const kBillsDay = "CREATE INDEX IF NOT EXISTS bills_day ON bills(day_id)";
const char *const kAccountRangesPrefix = "CREATE INDEX IF NOT EXISTS account_ranges_prefix ON account_ranges(prefix)";
const char *const kReservedNo = "CREATE INDEX IF NOT EXISTS reserved_accounts_no ON reserved_accounts(account_no)";
const char *const kReservedDay =
    "CREATE INDEX IF NOT EXISTS reserved_accounts_day ON reserved_accounts(source, reserved_on)";
// Two sheets of one channel and day clash only while both have a NULL transfer_id. Once the first
// is transferred, a second may be opened for that day.
const char *const kSheetsOpenDay =
    "CREATE UNIQUE INDEX sheets_open_day ON sheets(channel, date) WHERE transfer_id IS NULL";

QString add(const QString &table, const char *declaration)
{
    return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, QLatin1String(declaration));
}
QString add(const char *table, const char *declaration) { return add(QString::fromLatin1(table), declaration); }

// The leading space keeps the column name apart: "ready" INT0 becomes ready INTEGER NOT NULL
// DEFAULT 0. SQLite accepts a NOT NULL column in ADD COLUMN only with a default that is not NULL,
// which the rows already there then read.
#define INT0 " INTEGER NOT NULL DEFAULT 0"

// Column declarations added after a table's first creation.
const char *const kCostsSheetId = "sheet_id TEXT";
// Shared by transfers, closures and costs. Rows from before the column read as 'cash', since ALTER
// TABLE gives them the default.
const char *const kTransfersScope = "scope TEXT NOT NULL DEFAULT 'cash'";
const char *const kCostsMeterSize = "meter_size TEXT NOT NULL DEFAULT ''";
const char *const kReadersRole = "role TEXT NOT NULL DEFAULT 'reader'";
const char *const kCashierId = "cashier_id TEXT";
const char *const kCashierName = "cashier_name TEXT NOT NULL DEFAULT ''";
const char *const kBillsPay = "pay TEXT NOT NULL DEFAULT 'cash'";
const char *const kBillsDayId = "day_id TEXT";
const char *const kEditorRole = "editor_role TEXT NOT NULL DEFAULT 'auditor'";
const char *const kKind = "kind TEXT NOT NULL DEFAULT ''";
const char *const kParent = "parent TEXT NOT NULL DEFAULT ''";
// Rows from before the column count as one slot, not zero.
const char *const kPlotSlots = "plot_slots INTEGER NOT NULL DEFAULT 1";
const char *const kHolderPhone = "holder_phone TEXT NOT NULL DEFAULT ''";
// The backend's stamp of the version a row was last pulled at: sent back with
// an edit, it tells the backend which version the edit was made on.
const char *const kServerAt = "server_at TEXT";

// Indexes that a created database has but older upgrade steps never made.
const char *const kReaderRowsSheet = "CREATE INDEX IF NOT EXISTS reader_rows_sheet ON reader_rows(sheet_id)";
// Without it, finding a sheet's payments, and the cascade from a deleted sheet, would scan the
// whole table.
const char *const kPaymentsSheet = "CREATE INDEX IF NOT EXISTS payments_sheet ON payments(sheet_id)";
const char *const kCostsTransfer = "CREATE INDEX IF NOT EXISTS costs_transfer ON costs(transfer_id)";

// What waits for upload is counted and read after every quiet period: a
// partial index holds only the waiting rows, so neither grows with history.
QString waitingIndex(const QString &table)
{
    // Both %1 are filled with the same name: for bills the index is bills_waiting on
    // bills(synced). SQLite uses a partial index only when the query's own condition implies
    // synced = 0.
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1_waiting ON %1(synced) WHERE synced = 0").arg(table);
}
// The waiting dots ask which channels have days in the cash box; the index
// answers it without reading a day.
const char *const kReaderDaysStatus =
    "CREATE INDEX IF NOT EXISTS reader_days_status ON reader_days(status, pay, overrun)";
// The sums of transferred money over a period (the home's year and month)
// start from that period's transfers and reach their sheets and rows, instead
// of reading every row the branch ever had.
const char *const kTransfersScopeDate = "CREATE INDEX IF NOT EXISTS transfers_scope_date ON transfers(scope, date)";
// A book's open costs of one day (a kept list reads again only the days of
// the costs written), without a pass over every open cost.
const char *const kCostsScopeDate = "CREATE INDEX IF NOT EXISTS costs_scope_date ON costs(scope, date)";
// The costs a book has ready for its next transfer (read at each reload of
// the new transfer), found among the ready ones alone, not by a pass over
// every open cost of the years behind.
const char *const kCostsOpenReady =
    "CREATE INDEX IF NOT EXISTS costs_open_ready ON costs(scope, ready) WHERE sheet_id IS NULL AND transfer_id IS NULL";
const char *const kSheetsTransfer = "CREATE INDEX IF NOT EXISTS sheets_transfer ON sheets(transfer_id)";
// The home reads the sheets of today and of the last week by channel, and
// counts the sheets ready for transfer, after every save.
const char *const kSheetsChannelDate = "CREATE INDEX IF NOT EXISTS sheets_channel_date ON sheets(channel, date)";
const char *const kSheetsStatus = "CREATE INDEX IF NOT EXISTS sheets_status ON sheets(status, channel)";

void run(SQLite::Database &db, const QString &sql) { db.exec(sql.toStdString()); }
void run(SQLite::Database &db, const char *sql) { db.exec(sql); }

// Steps from version 12 on tolerate a column that is already there.
void tolerant(SQLite::Database &db, const QString &sql)
{
    // An ALTER TABLE refused for a duplicate column changes nothing and leaves the surrounding
    // transaction open, so the later steps can go on.
    try {
        db.exec(sql.toStdString());
    } catch (const SQLite::Exception &e) {
        // SQLite reports a duplicate with its general error code, so only the message tells it
        // apart; it reads like "duplicate column name: pay". Other errors go on to the caller.
        if (!QString::fromUtf8(e.what()).contains(QLatin1String("duplicate column")))
            throw;
    }
}
void tolerant(SQLite::Database &db, const char *sql) { tolerant(db, QString::fromUtf8(sql)); }

// Violation costs once shared the "overruns" sheets with the readers' money;
// they move to "overrun_costs" sheets of the same day, status and transfer.
void splitOverrunCosts(SQLite::Database &db, const QString &now, const std::function<QString()> &newId)
{
    // A copy of one old sheet, with hasTransfer beside the text because an empty string alone
    // would not tell a NULL apart.
    struct Old
    {
        std::string id, date, status;
        bool hasTransfer;
        std::string transfer;
    };
    std::vector<Old> sheets;
    // DISTINCT because the join yields a sheet once per cost: a sheet with three costs is still
    // one sheet to split. Sheets without costs do not come up and stay as they are.
    SQLite::Statement q(db, "SELECT DISTINCT s.id, s.date, s.status, s.transfer_id FROM sheets s "
                            "JOIN costs c ON c.sheet_id = s.id WHERE s.channel = 'overruns'");
    // The sheets are all read before the first write, since writing to tables under an open SELECT
    // can change what it returns.
    while (q.executeStep())
        sheets.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(), q.getColumn(2).getString(),
                          !q.getColumn(3).isNull(), q.getColumn(3).getString()});
    const std::string stamp = now.toStdString();
    for (const Old &s : sheets) {
        const std::string id = newId().toStdString();
        SQLite::Statement ins(db, "INSERT INTO sheets (id, channel, date, status, transfer_id, created_at, updated_at, "
                                  "synced) VALUES (?, 'overrun_costs', ?, ?, ?, ?, ?, 0)");
        ins.bind(1, id);
        ins.bind(2, s.date);
        ins.bind(3, s.status);
        // A missing transfer must stay NULL: sheets_open_day tests IS NULL and would take an empty
        // string for a transfer.
        if (s.hasTransfer)
            ins.bind(4, s.transfer);
        else
            ins.bind(4);
        ins.bind(5, stamp);
        ins.bind(6, stamp);
        ins.exec();
        SQLite::Statement mv(db, "UPDATE costs SET sheet_id = ?, updated_at = ?, synced = 0 WHERE sheet_id = ?");
        mv.bind(1, id);
        mv.bind(2, stamp);
        mv.bind(3, s.id);
        mv.exec();
    }
}

// Early databases declared UNIQUE(channel, date) on the table itself, which
// forbids two transferred sheets of one day; rebuild the table without it.
void rebuildSheets(SQLite::Database &db)
{
    QString sql;
    {
        // The inner scope ends the SELECT before the table is dropped; SQLite refuses to drop a
        // table while a statement is still reading.
        SQLite::Statement q(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'sheets'");
        if (!q.executeStep())
            return;
        sql = QString::fromStdString(q.getColumn(0).getString());
    }
    static const QRegularExpression unique(QStringLiteral(R"(,\s*UNIQUE\s*\(\s*channel\s*,\s*date\s*\))"));
    QString changed = sql;
    const QRegularExpressionMatch m = unique.match(changed);
    // No match means the table was made without the constraint, and there is nothing to rebuild.
    if (!m.hasMatch())
        return;
    // Editing the stored text keeps the columns in their order, those added later included, and
    // that is what makes the SELECT * below line up column by column.
    changed.remove(m.capturedStart(), m.capturedLength());
    static const QRegularExpression head(QStringLiteral(R"(CREATE TABLE\s+"?sheets"?)"));
    const QRegularExpressionMatch h = head.match(changed);
    if (h.hasMatch())
        changed.replace(h.capturedStart(), h.capturedLength(), QStringLiteral("CREATE TABLE sheets_v9"));
    run(db, changed);
    run(db, "INSERT INTO sheets_v9 SELECT * FROM sheets");
    // With foreign keys on, dropping the table would first delete its rows and so cascade into
    // reader_rows and payments; this step depends on their being off. The indexes of the old table
    // go with it.
    run(db, "DROP TABLE sheets");
    run(db, "ALTER TABLE sheets_v9 RENAME TO sheets");
}

void addLookupIndexes(SQLite::Database &db)
{
    for (const QString &table : synced_tables::names())
        run(db, waitingIndex(table));
    run(db, waitingIndex(QStringLiteral("tombstones")));
    run(db, kReaderDaysStatus);
    run(db, kTransfersScopeDate);
    run(db, kSheetsTransfer);
}

void addSheetIndexes(SQLite::Database &db)
{
    run(db, kSheetsChannelDate);
    run(db, kSheetsStatus);
}

} // namespace

// Meant for an empty database: the first CREATE statements have no IF NOT EXISTS and throw if
// their tables are there. The order of the list matters, as ALTER TABLE and CREATE INDEX need what
// earlier entries made. A column moved into a CREATE text must leave this list, or its ALTER TABLE
// throws.
void create(SQLite::Database &db)
{
    const QStringList statements = {
        QString::fromUtf8(kSettings),
        QString::fromUtf8(kReaders),
        QString::fromUtf8(kSheets),
        QString::fromUtf8(kReaderRows),
        QString::fromUtf8(kPayments),
        QString::fromUtf8(kCosts),
        QString::fromUtf8(kTransfers),
        add("costs", kCostsSheetId),
        QString::fromUtf8(kCostsSheetIndex),
        QString::fromUtf8(kClosures),
        add("transfers", kTransfersScope),
        add("closures", kTransfersScope),
        add("costs", kCostsMeterSize),
        add("costs", "meter_cost" INT0),
        add("costs", "inspection_fee" INT0),
        add("costs", "labor_fee" INT0),
        add("costs", "rename_fee" INT0),
        add("costs", "close_home_fee" INT0),
        add("costs", "close_commercial_fee" INT0),
        add("readers", kReadersRole),
        add("payments", kCashierId),
        add("payments", kCashierName),
        add("costs", "ready" INT0),
        add("costs", kTransfersScope),
        QString::fromUtf8(kBills),
        QString::fromUtf8(kBillsReaderTaken),
        QString::fromUtf8(kBillsAccountHalf),
        QString::fromUtf8(kBillEdits),
        QString::fromUtf8(kBillEditsBill),
        add("bills", kBillsPay),
        add("bills", "overrun" INT0),
        add("bills", kBillsDayId),
        add("bill_edits", kEditorRole),
        QString::fromUtf8(kReaderDays),
        QString::fromUtf8(kReaderDaysReaderDate),
        QString::fromUtf8(kBillsDay),
        QString::fromUtf8(kAccountRanges),
        QString::fromUtf8(kAccountRangesPrefix),
        QString::fromUtf8(kReservedAccounts),
        QString::fromUtf8(kReservedNo),
        QString::fromUtf8(kReservedDay),
        add("costs", "meter_swap" INT0),
        add("reader_days", "agricultural_amount" INT0),
        add("reader_days", "government_amount" INT0),
        add("reader_days", "high_commercial_amount" INT0),
        add("reserved_accounts", kKind),
        add("reserved_accounts", kParent),
        add("reserved_accounts", kPlotSlots),
        add("reserved_accounts", kHolderPhone),
        QString::fromUtf8(kTombstones),
        QString::fromUtf8(kReaderRowsSheet),
        QString::fromUtf8(kPaymentsSheet),
        QString::fromUtf8(kCostsTransfer),
        QString::fromUtf8(kSheetsOpenDay),
    };
    for (const QString &s : statements)
        run(db, s);
    for (const QString &table : synced_tables::names())
        run(db, add(table, kServerAt));
    addLookupIndexes(db);
    addSheetIndexes(db);
    run(db, kCostsScopeDate);
    run(db, kCostsOpenReady);
}

// `v` is the version the database has, and the step for version n runs when v < n. From version
// 20, only the steps for 21 and 22 run, besides the four statements that have no condition.
// Nothing here stores the new version number.
void upgrade(SQLite::Database &db, int v, const QString &now, const std::function<QString()> &newId)
{
    if (v < 2) {
        run(db, add("costs", kCostsSheetId));
        run(db, kCostsSheetIndex);
        run(db, kClosures);
    }
    if (v < 3) {
        run(db, add("transfers", kTransfersScope));
        run(db, add("closures", kTransfersScope));
        // Runs after step 2, which gave costs the sheet_id that the split joins on.
        splitOverrunCosts(db, now, newId);
    }
    if (v < 4) {
        run(db, add("costs", kCostsMeterSize));
        run(db, add("costs", "meter_cost" INT0));
        run(db, add("costs", "inspection_fee" INT0));
        run(db, add("costs", "labor_fee" INT0));
    }
    if (v < 5) {
        run(db, add("costs", "rename_fee" INT0));
        run(db, add("costs", "close_home_fee" INT0));
        run(db, add("costs", "close_commercial_fee" INT0));
    }
    if (v < 6) {
        run(db, add("readers", kReadersRole));
        run(db, add("payments", kCashierId));
        run(db, add("payments", kCashierName));
    }
    if (v < 7)
        run(db, add("costs", "ready" INT0));
    if (v < 8)
        run(db, add("reader_rows", "receipts" INT0));
    if (v < 9) {
        rebuildSheets(db);
        run(db, add("reader_rows", "held" INT0));
        // Comes after the rebuild, since dropping the old table would take the index away with it.
        run(db, kSheetsOpenDay);
    }
    if (v < 10)
        run(db, add("costs", kTransfersScope));
    if (v < 11)
        run(db, add("reader_rows", "high_amount" INT0));
    if (v < 12) {
        run(db, kBills);
        run(db, kBillsReaderTaken);
        run(db, kBillsAccountHalf);
        run(db, kBillEdits);
        run(db, kBillEditsBill);
    }
    if (v < 13) {
        tolerant(db, add("bills", kBillsPay));
        tolerant(db, add("bills", "overrun" INT0));
        tolerant(db, add("bills", kBillsDayId));
        tolerant(db, add("bill_edits", kEditorRole));
        tolerant(db, kReaderDays);
        tolerant(db, kReaderDaysReaderDate);
        tolerant(db, kBillsDay);
    }
    if (v < 14) {
        tolerant(db, kAccountRanges);
        tolerant(db, kAccountRangesPrefix);
        tolerant(db, kReservedAccounts);
        tolerant(db, kReservedNo);
        tolerant(db, kReservedDay);
        tolerant(db, add("costs", "meter_swap" INT0));
    }
    if (v < 15) {
        tolerant(db, add("reader_rows", "agricultural_amount" INT0));
        tolerant(db, add("reader_rows", "government_amount" INT0));
        tolerant(db, add("reader_rows", "high_commercial_amount" INT0));
        tolerant(db, add("reader_days", "agricultural_amount" INT0));
        tolerant(db, add("reader_days", "government_amount" INT0));
        tolerant(db, add("reader_days", "high_commercial_amount" INT0));
    }
    // This step may stand before the one for 16: they add different columns, and neither needs the
    // other's.
    if (v < 17)
        tolerant(db, add("reserved_accounts", kHolderPhone));
    if (v < 16) {
        tolerant(db, add("reserved_accounts", kKind));
        tolerant(db, add("reserved_accounts", kParent));
        tolerant(db, add("reserved_accounts", kPlotSlots));
    }
    if (v < 18) {
        for (const QString &table : synced_tables::names())
            tolerant(db, add(table, kServerAt));
    }
    // The deletion log and the three lookup indexes exist in every created
    // database; an upgraded one must have them too, or the first local
    // deletion fails and sheet lookups scan whole tables.
    run(db, kTombstones);
    run(db, kReaderRowsSheet);
    run(db, kPaymentsSheet);
    run(db, kCostsTransfer);
    if (v < 19)
        addLookupIndexes(db);
    if (v < 20)
        addSheetIndexes(db);
    if (v < 21)
        run(db, kCostsScopeDate);
    // The index names columns that steps 2, 7 and 10 add, so it can run only after them.
    if (v < 22)
        run(db, kCostsOpenReady);
}

} // namespace schema
