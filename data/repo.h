#pragma once

#include "data/bills.h"
#include "data/book_rules.h"
#include "data/models.h"
#include "data/repo_error.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace SQLite {
class Database;
class Statement;
} // namespace SQLite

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
    // Every waiting tombstone, all columns.
    Rows unsyncedDeletions();
    void markDeletionsSynced(const Rows &tombstones);
    // Applies rows pulled from the backend under the conflict rule: a newer
    // unsent local edit wins, otherwise the server's version. A row SQLite
    // refuses is skipped. Returns whether any local row changed; notifies
    // once when one did.
    bool applyRemote(const QString &table, const Rows &rows);
    // The insert step of applyRemote, with the merge of two devices' open
    // sheets of one channel and day.
    void insertPulled(const QString &table, const QVariantMap &values);
    // Waiting rows per counted table in syncLabels() order, then tombstones.
    QList<QPair<QString, qint64>> pendingSync();
    qint64 pendingTotal();
    // Empties the branch data and the pull watermarks; notifies.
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
    void deleteClosure(const QString &id);

    QList<models::Sheet> transferSheets(const QString &transferId);
    QList<models::ReaderTotal> transferReaderTotals(const QString &transferId);
    QList<models::Payment> transferPayments(const QString &transferId);
    QList<models::Cost> transferCosts(const QString &transferId);

    // What transfer() would move now, oldest day first.
    QList<models::Sheet> readySheets(models::TransferScope scope);
    QList<models::ReaderTotal> readyReaderTotals(models::TransferScope scope);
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

    // Closes the database and forgets the settings cache, so a test starts
    // from nothing. Never used by the program itself.
    void resetForTests();

Q_SIGNALS:
    void changed();

protected:
    Repo();
    ~Repo() override;

private:
    friend class Tx;
    SQLite::Statement &statement(const QString &sql);
    void bindAll(SQLite::Statement &st, const QVariantList &args);
    void closeDb();
    void cleanEmptySheets();
    void loadSettings();

    std::unique_ptr<SQLite::Database> m_db;
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> m_statements;
    QString m_dbPath;
    QHash<QString, QString> m_settings;
    QHash<QString, QStringList> m_columns;
    int m_txDepth = 0;
};
