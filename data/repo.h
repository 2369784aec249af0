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



    // ==== daily sheets, reader rows, payments, people ==========================
    // (sheets section)



    // ==== costs, account checks, reservations ==================================
    // (costs section)



    // ==== transfers, closures, summaries =======================================
    // (transfers section)



    // ==== bills, reader days, audit =============================================
    // (bills section)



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
