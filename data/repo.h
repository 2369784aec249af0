#pragma once

#include "data/account_check.h"
#include "data/bills.h"
#include "data/book_rules.h"
#include "data/cost_types.h"
#include "data/models.h"
#include "data/reservation_book.h"
#include "data/repo_error.h"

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



    // ==== daily sheets, reader rows, payments, people ==========================
    // (sheets section)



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
    // Deletes the stored cost unless it is (by now) transferred or ready.
    void deleteCost(const models::Cost &cost);
    // Marks untransferred costs outside sheets ready or editable again.
    void setCostsReady(const QStringList &ids, bool ready);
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



    // ==== moving the data folder ================================================
    // (move section)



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
