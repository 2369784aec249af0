#pragma once

#include "data/records/account_check.h"
#include "data/records/bills.h"
#include "data/records/book_rules.h"
#include "data/records/cost_types.h"
#include "data/records/models.h"
#include "data/records/reservation_book.h"
#include "data/store/repo_error.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

namespace repo_internal {
class TableShape;
class SheetSumsCache;
}

using Row = QVariantMap;
using Rows = QList<QVariantMap>;

// The one local store: owns varnod.db and the in-memory copy of the settings.
// Every screen and the backend client read and write branch data only through
// it. Reads never notify; every public write is one transaction that ends with
// exactly one changed() signal. All calls come from the UI thread.
class Repo : public QObject
{
    Q_OBJECT

public:
    static Repo &instance();

    // ---- opening, location ---------------------------------------------
    // Opens (creating or upgrading) the database at `path`, or where
    // whereData() finds it. Does not notify.
    void open(const QString &path = {});
    bool isOpen() const;
    // Writes the write-ahead log out to its checkpoint size with zeros, so
    // commits overwrite the file instead of growing it (a growing file makes
    // each commit's disk sync write its new size too: a save took nearly twice
    // as long, and SQLite deletes the log at every close). Runs by itself a
    // second after open; true when it wrote.
    bool writeOutLog();
    QString dbPath() const { return m_dbPath; }
    QString dataFolder() const;
    static QString defaultPath();
    static QString pointerPath();
    // Where the database lives: the pointer's folder, the default file, the
    // first lettered drive D..Z holding the data folder, else the default.
    static QString whereData();
    static constexpr const char *dbFileName = "varnod.db";
    static const QString &dataFolderName();

    // ---- generic row writes --------------------------------------------
    // Inserts a new row (empty id: returns the new UUID) or updates the row
    // with `id`. Throws RowGone when the row with `id` no longer exists.
    // Does not notify; runs inside the caller's transaction when one is open.
    QString upsert(const QString &table, const QString &id, const QVariantMap &values);
    // Deletes a row and leaves a tombstone, all or nothing. Does not notify.
    void remove(const QString &table, const QString &id);

    // ---- time stamps -----------------------------------------------------
    // Local time, ISO-8601 without zone, milliseconds and (unless zero)
    // microseconds.
    QString now() const;
    // A UTC stamp with a fixed six-digit fraction and "Z", so text order is
    // time order.
    static QString utc(qint64 microsSinceEpoch);
    static QString utc(const class QDateTime &time);
    QString utcNow() const;
    static QString newId();

    // ---- small shared queries -------------------------------------------
    static QString marks(int n);
    qint64 sum(const QString &sql, const QVariantList &args = {});
    QStringList tableColumns(const QString &table);
    QStringList columnsOf(const QString &table);
    bool hasTable(const QString &table);
    Rows rawRows(const QString &sql, const QVariantList &args = {});

    // ---- schema knowledge -------------------------------------------------
    static const QStringList &syncedTables();
    static const QStringList &allTables();
    // Throws RepoError unless `table` is one of the schema's tables.
    static void checkTable(const QString &table);

    // ---- settings (cache) -------------------------------------------------
    QString setting(const QString &key) const;

    // ==== settings: typed readers and writers ==================================
    // (settings section)
    // Stores every pair (values trimmed) in one transaction; after the commit
    // the cache holds the new values and listeners are notified once, also
    // when nothing changed. A failing write leaves cache and listeners alone.
    // Call it outside any open Tx: the cache must only see committed values.
    void saveSettings(const QMap<QString, QString> &values);

    enum class ThemeMode { system, light, dark };

    QString governorate() const;
    QString branchName() const;
    QString readerId() const;
    bool needsSetup() const; // no account role yet
    bool keepPlace() const;
    bool tabletMode() const;
    bool bookingRequired() const;
    bool formalLook() const;
    ThemeMode themeMode() const;
    QString fontChoice() const; // "cairo", "system" or "tajawal"
    QString fontFamily() const; // "Cairo", "" (platform default) or "Tajawal"
    int pctGood() const;        // 80 unless a whole number is stored
    int pctMin() const;         // 60 unless a whole number is stored
    qint64 monthlyCycle() const; // 0 unless a whole number is stored
    int warnDays() const;        // 3 unless a whole number is stored
    bool payPinned() const;
    models::PayKind pinnedPay() const;
    QSet<int> hiddenCostTypes() const;
    // Refusals logged after the user last looked at them.
    int refusedUnseen() const;
    // The firm's name, " / " and the governorate; heads printed reports.
    QString orgName() const;
    models::HomeMode branchMode() const;

    // Each writer is one saveSettings call.
    void pinPay(std::optional<models::PayKind> kind);
    void markRefusedSeen();
    // Throws RepoError "أبقِ نوع كلفة واحداً على الأقل" instead of hiding the
    // last shown catalogue type.
    void setCostTypeShown(int code, bool shown);
    void showAllCostTypes();
    void setBranchMode(models::HomeMode mode);



    // ==== reservation-book rules (stored setting) ===============================
    // (book rules section)
    // The book rules of the setting `slot_rules`; the defaults while the
    // device has received none. Throws RepoError for a damaged setting.
    reservation_book::SlotSettings slotSettings() const;



    // ==== synchronisation bookkeeping ==========================================
    // (sync section)
    // The seven counted branch tables with the label the status page shows.
    static const QList<QPair<QString, QString>> &syncLabels();
    // At most 500 waiting rows (synced = 0) of `table`, without `synced`.
    Rows unsynced(const QString &table);
    // Marks uploaded rows in step where id and updated_at still match what
    // was read, so a row written again meanwhile keeps waiting. One batch.
    void markSynced(const QString &table, const Rows &rows);
    // The same, and each row in `versions` (id -> the backend's stamp of the
    // version it stored from this upload) takes that stamp as the version its
    // next edit is made on, also when it was written again meanwhile.
    void markSynced(const QString &table, const Rows &rows, const QHash<QString, QString> &versions);
    // Every waiting tombstone, all columns.
    Rows unsyncedDeletions();
    void markDeletionsSynced(const Rows &tombstones);
    // Applies rows pulled from the backend under the conflict rule: a newer
    // unsent local edit wins, otherwise the server's version. A row SQLite
    // refuses is skipped. Returns whether any local row changed; notifies
    // once when one did.
    //
    // `Commit::deferred` is for a page of a pull: it goes into the pull's own
    // transaction, opened by its first page and kept open between pages
    // until commitPulled, or until any other write begins (the other write
    // never shares it), and committed without waiting for the disk: the
    // server keeps the rows and the pull's watermark is saved only after
    // its last page, in a commit that waits for the disk and takes every
    // earlier one along (the log keeps commits in order). A crash before
    // that loses pages the next pull fetches again. A page that fails
    // leaves the pages before it.
    enum class Commit { durable, deferred };
    bool applyRemote(const QString &table, const Rows &rows, Commit commit = Commit::durable);
    // Commits the pulled pages kept open, if any (without waiting for the
    // disk). Throws when they, or pages an earlier write committed, could
    // not be stored, once per loss: then the pull must not move its
    // watermark.
    void commitPulled();
    // While a pull runs: a page cache that holds the indexes its random ids
    // reach, and the log's checkpoints held back, so each page's commit does
    // not copy again the index pages the one before it wrote. Both are put
    // back at its end (and with the connection they were set on only).
    class PullScope
    {
    public:
        explicit PullScope(Repo &repo);
        ~PullScope();
        PullScope(const PullScope &) = delete;
        PullScope &operator=(const PullScope &) = delete;

    private:
        Repo &m_repo;
        quint64 m_opens = 0;
        qint64 m_cacheSize = 0;
        qint64 m_checkpoint = 0;
        bool m_set = false;
    };
    // The insert step of applyRemote, with the merge of two devices' open
    // sheets of one channel and day.
    void insertPulled(const QString &table, const QVariantMap &values);
    // Whether any reader row, payment or cost stands on the sheet.
    bool sheetHoldsRows(const QString &sheetId);
    // A row the backend refused for good (or an update that reached no row
    // there), kept so the branch can see what never arrived and why.
    struct RefusedRow
    {
        QString table;
        QString rowId;
        QString message; // the server's own words
        QString at;      // local time stamp
    };
    // Marks the row sent (as read for upload: id and updated_at) and logs it
    // with the server's message, in one transaction; notifies.
    void refuseRow(const QString &table, const Row &row, const QString &message);
    // The refused rows, newest first (at most the newest 300).
    QList<RefusedRow> refusedRows() const;
    // Waiting rows per counted table in syncLabels() order, then tombstones.
    QList<QPair<QString, qint64>> pendingSync();
    qint64 pendingTotal();
    // Empties the branch data, the reservations that never went up and the
    // pull watermarks; notifies.
    void wipeData();
    // Drops delivered bills taken before this year (and their delivered
    // edits) unless `keep`; returns how many bills went; notifies then.
    int closeBillYears(bool keep);



    // ==== daily sheets, reader rows, payments, people ==========================
    // (sheets section)
    // The one sheet query: every column of the sheet (alias `s`) plus its
    // transfer's date, its row count (held rows too) and its sums and total
    // (held rows left out), newest day first. `condition` is the store's own
    // SQL on alias `s`, never outside text.
    QList<models::Sheet> sheetsWhere(const QString &condition, const QVariantList &args = {});
    // Throws RepoError when no sheet has the id.
    models::Sheet sheet(const QString &sheetId);
    QList<models::Sheet> sheets(models::Channel channel);
    // The day's untransferred sheet of the channel (open or ready), else its
    // newest transferred one, else a new open sheet. Always notifies.
    models::Sheet openSheet(models::Channel channel, const QString &day);
    // Deletes the sheet when it is open, holds nothing and never reached the
    // server; notifies only when it deleted.
    void dropIfEmpty(const QString &sheetId);
    // Makes the sheet ready (or open again) and releases its held rows, in
    // one transaction.
    void setSheetReady(const QString &sheetId, bool ready);
    // False only for an existing sheet without a transfer; a null id gives true.
    bool sheetTransferred(const QString &sheetId);
    // Fails unless the sheet is open: the guard of every write into a sheet.
    void requireOpen(const QString &sheetId);
    // Ids of open sheets that hold nothing and never reached the server (a
    // sheet that did may have been filled on another device, and deleting it
    // would cascade those rows away there). Limited to `sheetId` when given.
    QStringList disposableSheets(const QString &sheetId = {});

    QList<models::ReaderRow> readerRows(const QString &sheetId);
    // readerTotals() of one sheet's rows, held rows included.
    QList<models::ReaderTotal> sheetReaderTotals(const QString &sheetId);
    // Adds (empty `rowId`) or updates a reader's row of the sheet.
    QString saveReaderRow(const QString &sheetId, const QString &rowId, const models::Reader &reader,
                          const models::LoadSums &amounts, qint64 receipts);
    void deleteReaderRow(const models::ReaderRow &row);
    void setRowHeld(const models::ReaderRow &row, bool held);

    QList<models::Payment> payments(const QString &sheetId);
    QString savePayment(const QString &sheetId, const QString &paymentId, const QString &accountNo,
                        models::AccountType type, qint64 amount, const std::optional<models::Reader> &cashier,
                        const QString &ownerName);
    void deletePayment(const models::Payment &payment);

    // People of a role, by seal number read as a number, then as text, then name.
    QList<models::Reader> readers(bool activeOnly = false, models::PersonRole role = models::PersonRole::reader);
    QList<models::Reader> cashiers(bool activeOnly = false);
    QString saveReader(const QString &id, const QString &name, const QString &sealNo, models::PersonRole role,
                       bool active);
    void deleteReader(const QString &id);
    void setReaderActive(const QString &id, bool active);



    // ==== costs, account checks, reservations ==================================
    // (costs section)
    // The scope's costs outside sheets with their transfer's date, newest
    // first. `transferred`: none all, true transferred only, false the rest.
    QList<models::Cost> costs(models::TransferScope scope, std::optional<bool> transferred = std::nullopt);
    QList<models::Cost> sheetCosts(const QString &sheetId);
    // Costs whose transfer of `scope` is dated from..to (inclusive).
    QList<models::Cost> rangeCosts(const QString &from, const QString &to, models::TransferScope scope);
    // Every column of the costs matching `condition` on alias `c`, by date
    // then creation. `condition` is the store's own SQL, never outside text.
    QList<models::Cost> costsWhere(const QString &condition, const QVariantList &args = {});

    struct CostInput
    {
        QString id; // empty for a new cost
        models::CostType type = models::CostType::of(10);
        models::PartAmounts parts; // used only for the cost difference
        QString accountNo;         // as typed
        QString holder;
        QString date;                  // day key; a sheet's cost takes the sheet's
        models::TransferScope scope = models::TransferScope::cash;
        QString sheetId;               // empty outside sheets
        bool meterSwap = false;
    };
    // Checks the cost against the registers and reservations and stores it
    // with its reservation link in one transaction; returns its id.
    QString saveCost(const CostInput &cost);
    // Deletes the stored cost unless it is (by now) transferred or ready,
    // and releases the reservation it made or took.
    void deleteCost(const models::Cost &cost);
    // Marks untransferred costs outside sheets ready or editable again;
    // returns how many rows changed their flag.
    int setCostsReady(const QStringList &ids, bool ready);
    // None when no register of that book is loaded.
    std::optional<models::AccountState> accountState(const QString &accountNo, bool overruns);
    QList<models::ReservedAccount> newReservations(const QString &from, const QString &to, bool overruns);
    // Raw reservation rows booked from the book and not used by a cost yet.
    Rows pendingBookings();
    RegisterBook registerBook(const QString &prefix, bool overruns);
    // (prefix, violations book) of every register with a non-stray range.
    QList<std::pair<QString, bool>> bookRegisters();



    // ==== transfers, closures, summaries =======================================
    // (transfers section)
    // Transfers (alias `t`) with their counts and totals, newest first.
    // `conditions` are the store's own SQL, joined with AND.
    QList<models::Transfer> transfersWhere(const QStringList &conditions, const QVariantList &args = {});
    // Reader rows (alias `r`) of sheets (alias `s`) matching `condition`,
    // summed per person: every listed meter reader first (an inactive one only
    // when it has rows), then rows of people no longer listed.
    QList<models::ReaderTotal> readerTotals(const QString &condition, const QVariantList &args = {});
    // Payments (alias `x`) of sheets (alias `s`) matching `condition`, by
    // sheet day then creation.
    QList<models::Payment> paymentsWhere(const QString &condition, const QVariantList &args = {});

    // Moves everything ready of the scope into one new transfer dated `day`,
    // all or nothing; held rows go on in a new open sheet of their day.
    // Returns the transfer's id; notifies.
    QString transfer(models::TransferScope scope, const QString &day);
    // Runs between reading what is ready and writing the transfer (tests
    // change rows there the way a synchronisation might); empty: none.
    static void setTransferHookForTests(std::function<void()> hook);
    QList<models::Transfer> transfers(models::TransferScope scope, const QString &from = {}, const QString &to = {});
    QList<models::Closure> closures(models::TransferScope scope);
    QString saveClosure(const QString &id, models::ClosureKind kind, models::TransferScope scope, const QString &from,
                        const QString &to);
    struct ClosureSave
    {
        QString id; // empty for a new closure
        models::ClosureKind kind = models::ClosureKind::half;
        models::TransferScope scope = models::TransferScope::cash;
        QString from, to;
    };
    // Several closures in one transaction and one notification: a failure of
    // any leaves none written. Returns the ids in the given order.
    QStringList saveClosures(const QList<ClosureSave> &saves);
    void deleteClosure(const QString &id);

    QList<models::Sheet> transferSheets(const QString &transferId);
    QList<models::ReaderTotal> transferReaderTotals(const QString &transferId);
    QList<models::Payment> transferPayments(const QString &transferId);

    // The sheet's reader totals (every listed reader) without held rows: what
    // its statement prints.
    QList<models::ReaderTotal> sheetReaderTotalsUnheld(const QString &sheetId);
    QList<models::Cost> transferCosts(const QString &transferId);

    // What transfer() would move now, oldest day first.
    QList<models::Sheet> readySheets(models::TransferScope scope);
    QList<models::ReaderTotal> readyReaderTotals(models::TransferScope scope);
    // The ready sheets' lists of the scope's payments channel; for the
    // electronic book, of both its channels.
    QList<models::Payment> readyPayments(models::TransferScope scope);
    QList<models::Cost> readyCosts(models::TransferScope scope);
    // Costs of the ready violation-cost sheets; only for overruns and eOverruns.
    QList<models::Cost> readyOverrunCosts(models::TransferScope scope);

    // Transferred figures; days are inclusive day keys of the transfer's date.
    QList<models::ReaderTotal> rangeReaderTotals(const QString &from, const QString &to,
                                                 models::TransferScope scope = models::TransferScope::cash,
                                                 const QList<models::TransferScope> &scopes = {});
    QList<models::Payment> rangePayments(const QString &from, const QString &to, models::TransferScope scope);
    struct ReaderInTransfer
    {
        models::Transfer transfer;
        models::LoadSums sums;
        qint64 receipts = 0;
    };
    QList<ReaderInTransfer> readerByTransfer(const QString &readerId, const QString &from, const QString &to,
                                             const QList<models::TransferScope> &scopes);
    // Month key -> sums of transferred reader rows and payments, by the
    // month of the transfer.
    QMap<QString, models::LoadSums> monthLoads(const QList<models::TransferScope> &scopes, const QString &from,
                                               const QString &to);
    QMap<QString, models::LoadSums> yearLoads(const QList<models::TransferScope> &scopes, int year);
    // Years with transfers of the scopes plus the current year, newest first.
    QList<int> transferYears(const QList<models::TransferScope> &scopes);
    // Transfer day -> amount transferred that day.
    QMap<QString, qint64> dayTransferred(const QList<models::TransferScope> &scopes, const QString &from,
                                         const QString &to);
    models::OverrunsMonthSums overrunsMonth(const QString &month);
    struct Untransferred
    {
        qint64 total = 0;
        int sheets = 0;
        std::optional<QString> earliest;
    };
    Untransferred untransferred(const QList<models::Channel> &channels);
    // Seven (day key, total) pairs ending today, oldest first.
    QList<QPair<QString, qint64>> recentCash(const QList<models::Channel> &channels);
    models::HomeStats homeStats();



    // ==== bills, reader days, audit =============================================
    // (bills section)
    // Answers true when the backend already holds a bill of that account in
    // this half-month. A check that fails or takes too long counts as false.
    using BillCheck = std::function<QCoro::Task<bool>(const QString &accountNo)>;
    struct NewBill
    {
        QString accountNo; // as typed
        qint64 amount = 0;
        bool overrun = false;
        bool partial = false;
        models::PayKind pay = models::PayKind::cash;
        std::optional<qint64> printedTotal;
        bool scanned = false;
        BillCheck serverCheck;
        models::AccountType accountType = models::AccountType::home;
        std::chrono::milliseconds checkLimit{5000};
    };
    // Records a collected bill unless its account was already collected in
    // this half-month, here or on the server; returns the stored bill.
    QCoro::Task<models::Bill> addBill(NewBill bill);
    struct BillChange
    {
        QString accountNo;
        qint64 amount = 0;
        bool partial = false;
        models::PayKind pay = models::PayKind::cash;
        models::AccountType accountType = models::AccountType::home;
    };
    // The reader's correction of an unsent bill, logged field by field.
    void readerEditBill(const models::Bill &bill, const BillChange &change);
    void deleteBill(const models::Bill &bill);
    // One new reader day per local date of the unsent bills, newest date first.
    QList<models::ReaderDay> sendBills(bool overrun, models::PayKind pay);
    // The auditor's correction of a sent bill, logged field by field.
    void editBill(const models::Bill &bill, const QString &accountNo, qint64 amount, const QString &editorName,
                  models::AccountType accountType);
    void setBillChecked(const models::Bill &bill, bool checked);
    void auditDay(const models::ReaderDay &day, const QString &auditorName);
    void sendDayToCashbox(const models::ReaderDay &day);
    // Adds the day's sums to its reader's row in today's open sheet of the
    // day's channel; returns that sheet.
    models::Sheet receiveDay(const models::ReaderDay &day);
    // A bill the backend refused: deleted with its edits, no tombstone, and logged.
    void refuseBill(const QVariantMap &row, const QString &reason = QString::fromUtf8(
                                                "مكررة — استلمها قارئ آخر في هذا النصف من الشهر"));
    void logRefused(const QString &accountNo, qint64 amount, const QString &reason);
    QList<models::RefusedBill> refusedLog() const;

    struct BillFilter
    {
        std::optional<QString> readerId;
        std::optional<QDate> day; // local date
        std::optional<QString> dayId;
        std::optional<int> year;
        std::optional<models::PayKind> pay;
        std::optional<bool> overrun;
        bool unsentOnly = false;
    };
    // Newest first.
    QList<models::Bill> bills(const BillFilter &filter);
    QList<models::Bill> bills() { return bills(BillFilter()); }
    // The sums of the bills `filter` selects, added up by the store.
    models::BillSums billSums(const BillFilter &filter);
    // What the reader's home shows of one reader's book (`overrun`), summed
    // by the store.
    struct ReaderTotals
    {
        models::BillSums today;            // taken on `day`, both pay kinds, sent or not
        models::BillSums unsentCash;       // no reader day yet
        models::BillSums unsentElectronic;
        int months = 0;          // months of his cash reader days
        int edits = 0;           // edits of his bills, by anyone
        int newAuditorEdits = 0; // edits not his own stamped after `editsSeen`
    };
    ReaderTotals readerTotals(const QString &readerId, bool overrun, const QDate &day, const QString &editsSeen);
    // Month key yyyy-MM -> sums of the reader's bills of that year, newest first.
    QList<std::pair<QString, models::BillSums>> billMonths(int year, const QString &readerId);
    struct DayFilter
    {
        std::optional<QString> readerId;
        std::optional<QList<models::DayStatus>> statuses; // never empty when given
        std::optional<bool> overrun;
        std::optional<models::PayKind> pay;
        std::optional<QString> date;
    };
    QList<models::ReaderDay> readerDays(const DayFilter &filter);
    QList<models::ReaderDay> readerDays() { return readerDays(DayFilter()); }
    // Throws RowGone when the day is not in the store.
    models::ReaderDay readerDay(const QString &dayId);
    QList<models::BillEdit> billEdits(const std::optional<QString> &readerId = std::nullopt);
    // The type of the newest bill of exactly that number.
    std::optional<models::AccountType> rememberedType(const QString &accountNo);
    static models::Channel channelOf(const models::ReaderDay &day);
    // The channels of the reader days waiting in the cash box (channelOf of
    // each): one indexed query, answered from memory until the next write,
    // so every waiting dot of one notification shares it.
    QList<models::Channel> waitingChannels();



    // ==== moving the data folder ================================================
    // (move section)
    // Copies the open database into `folder`/بيانات الجباية, points the
    // pointer file there, reopens the store on the copy and sets the old file
    // aside. Returns the new data folder; notifies. On any failure after the
    // store was closed the copy is removed and the old file reopened.
    QString moveDataTo(const QString &folder);
    // Replaces the file copy used by moveDataTo (tests inject failures);
    // an empty function restores the plain copy.
    static void setMoveCopierForTests(std::function<bool(const QString &from, const QString &to)> copier);



    // ---- transactions -------------------------------------------------------
    // One write transaction; nested scopes join the outer one. Commit is
    // explicit; a scope left without commit rolls back.
    class Tx
    {
    public:
        explicit Tx(Repo &repo);
        ~Tx();
        void commit();
        Tx(const Tx &) = delete;
        Tx &operator=(const Tx &) = delete;

    private:
        Repo &m_repo;
        bool m_outer = false;
        bool m_done = false;
    };

    // Runs a statement and returns every row as column -> value.
    Rows query(const QString &sql, const QVariantList &args = {});
    // First row or an empty map.
    Row queryOne(const QString &sql, const QVariantList &args = {});
    // Runs a write statement; returns the number of changed rows.
    int exec(const QString &sql, const QVariantList &args = {});

    // Emits changed(). Public writes call it once after their transaction.
    void notify();

    // ---- what writes touched ------------------------------------------------
    // Every table of allTables() has a count that moves on whenever its rows
    // may have changed: each row written by any path (SQLite's pre-update
    // hook sees the store's writes, pulls, raw statements and cascades alike),
    // each table a raw statement names, and every table at an open, a close
    // or another connection's commit. A screen keeps the stamp of the tables
    // it reads and loads again only when it moved.
    quint64 tableGeneration(const QString &table) const;
    // Not a table: the transferred figures (a transfer's sheets, rows,
    // payments and costs), which move only with writes that may change
    // transferred lines (see transferredMayChange). A screen of transferred
    // sums names it instead of the row tables, so a clerk's save on an open
    // sheet costs it nothing.
    static constexpr const char *transferredFigures = "transferred_figures";
    // Moves exactly when the count of one of `tables` does; an unknown name
    // moves with every write.
    quint64 tablesStamp(const QStringList &tables) const;
    // Inside a changed() listener: the tables touched since the notification
    // before (what the notifying write touched), in allTables() order.
    QStringList changedTables() const;

    // Closes the database and forgets the settings cache, so a test starts
    // from nothing. Never used by the program itself.
    void resetForTests();
    // What the store's hook does for a row written to `table`.
    static void rowTouchedForTests(const char *table) { rowTouched(&instance(), table); }

Q_SIGNALS:
    void changed();

protected:
    Repo();
    ~Repo() override;

private:
    friend class Tx;
    friend class PullScope;
    class HeldPage;
    // Commits the pulled pages kept open, if any, before another write or
    // a close; a failure is kept for the pull (m_pulledLost).
    void settlePulled();
    int m_pulls = 0; // PullScopes open on this connection
    bool m_pulledOpen = false;    // the pull's transaction is open (at depth 0)
    bool m_pulledLost = false;    // pulled pages failed to commit; the pull has not heard yet
    quint64 m_pulledTouches = 0;  // rows touched when it opened
    SQLite::Statement &statement(const QString &sql);
    void bindAll(SQLite::Statement &st, const QVariantList &args);
    void closeDb();
    void cleanEmptySheets();
    // Inside the caller's transaction: drops the "cost" reservations of the
    // cost and frees the bookings it took, except those of `keepNumber`.
    void releaseReservations(const QString &costId, const QString &keepNumber);
    // The costs a statement selects, read column by column with the checks
    // of Cost::fromMap (a row it would refuse is refused the same way).
    QList<models::Cost> readCosts(const QString &sql, const QVariantList &args);
    void loadSettings();

    // The table's columns and its cached row statements.
    repo_internal::TableShape &shape(const QString &table);
    // Whether the table has rows of its own in the deletion log.
    bool hasTombstones(const QString &table);

    std::unique_ptr<SQLite::Database> m_db;
    // After m_db: it lets go of the connection before the connection closes.
    std::unique_ptr<repo_internal::SheetSumsCache> m_sheetSums;
    QHash<QString, std::shared_ptr<SQLite::Statement>> m_statements;
    QHash<QString, std::shared_ptr<repo_internal::TableShape>> m_shapes;
    // Moves on with every write and notification: what was read at one value
    // still holds while it stays.
    quint64 m_generation = 0;
    quint64 m_waitingAt = ~quint64(0);
    QList<models::Channel> m_waiting;
    // Sums of transferred money over a period, kept until a write that may
    // change transferred lines (any raw statement, a transfer, a sheet, a
    // pulled row, a row on a transferred sheet, a transferred cost) moves
    // m_transferredGeneration.
    // `sheetsMayMove`: the write may also move sheets into or out of
    // transfers (anything but a row, payment or cost written through upsert).
    void transferredMayChange(bool sheetsMayMove = true)
    {
        ++m_transferredGeneration;
        if (sheetsMayMove)
            ++m_sheetsMovedGeneration;
    }
    // Whether an upsert of `values` into `table` (row `id`, empty for a new
    // row) may touch transferred lines.
    bool touchesTransferred(const QString &table, const QString &id, const QVariantMap &values);
    // Sheets looked up by touchesTransferred: untransferred or not, while
    // m_sheetsMovedGeneration stays at m_untransferredAt.
    QHash<QString, bool> m_untransferredSheets;
    quint64 m_untransferredAt = 0;
    void renewTransferredSums();
    // Drops what the store keeps when another connection (a second copy of
    // the program on the same file) has committed since the last look.
    void seeOthersWrites();
    qint64 m_dataVersion = -1;
    quint64 m_transferredGeneration = 0;
    quint64 m_sheetsMovedGeneration = 0;
    quint64 m_transferredSumsAt = ~quint64(0);
    QHash<QString, QMap<QString, models::LoadSums>> m_monthLoads;
    QHash<QString, QMap<QString, qint64>> m_dayTransferred;
    QHash<QString, models::OverrunsMonthSums> m_overrunsMonths;
    QString m_dbPath;
    QHash<QString, QString> m_settings;
    QHash<QString, QStringList> m_columns;
    int m_txDepth = 0;
    // A read transaction held while the listeners of one notification read
    // (see notify()); any write ends it first.
    bool m_sharedRead = false;
    // Moves on with every open: a log write-out planned for an earlier
    // opening does not run.
    quint64 m_opens = 0;
    void planLogWriteOut(int afterMs);
    // Per table of allTables(), then the count every touch moves.
    static constexpr int trackedTables = 14;
    quint64 m_tableGen[trackedTables + 1] = {};
    quint64 m_notifiedGen[trackedTables + 1] = {};
    quint32 m_lastChanged = 0;
    QByteArray m_lastTouchedName; // a copy: SQLite may free the name and place another there
    int m_lastTouchedIndex = -1;
    QHash<QString, quint32> m_execTables;
    static void rowTouched(void *self, const char *table);
    void touchTables(quint32 mask);
    // Every table, and the costs' log of written rows forgotten.
    void touchAllTables();
    // An outer write rolled back, `touchesAtStart` the count of rows touched
    // when it began.
    void undone(quint64 touchesAtStart);
    bool beginSharedRead();
    void endSharedRead();
};
