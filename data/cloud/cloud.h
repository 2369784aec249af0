#pragma once

#include "data/cloud/backend_client.h"
#include "data/store/repo.h"
#include "data/records/account_check.h"
#include "data/records/book_rules.h"
#include "data/records/registry.h"
#include "data/records/server_records.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// One row of the sign-in log.
struct SignInEvent
{
    bool isSignIn = false;
    bool isPhone = false;
    QString deviceName;
    QString username;
    QString appVersion;
    QDateTime at;

    static SignInEvent fromJson(const QJsonObject &row);
};

// User name and one-time code handed out by the accounts function.
struct Credentials
{
    QString username;
    QString code;
};

// The one client of the hosted backend: start-up (online or offline), the
// session, sign-in and sign-out, the role tests and the two-way
// synchronisation of the branch-side roles. Listenable: changed() whenever
// its state moves.
class Cloud : public QObject
{
    Q_OBJECT

public:
    static Cloud &instance();

    // ---- start -----------------------------------------------------------
    // Initialises with the build's configuration; never fails outward (an
    // unusable configuration leaves the run offline). Needs no network.
    void init();
    void init(const BackendConfig &config);
    // Back to the state before init (tests only).
    void resetForTests();

    bool ready() const { return m_ready; }
    bool syncing() const { return m_syncing; }
    // Text of the last synchronisation failure, empty when none.
    QString lastError() const { return m_lastError; }
    // The last synchronisation found no server: no connection, no answer in
    // time, or a gateway's 5xx; not a server that refused some rows.
    bool foundNoServer() const { return m_foundNoServer; }
    // End of the last successful run, invalid when none.
    QDateTime lastSyncAt() const { return m_lastSyncAt; }
    QTimer *debounce() const { return m_debounce; }
    QTimer *periodic() const { return m_periodic; }
    // The HTTP client; null before a successful init.
    BackendClient *client() const { return m_client.get(); }
    bool hasSession() const { return m_client && m_client->hasSession(); }
    // Completes once the kept session has been read back at start.
    QCoro::Task<> sessionRestored();
    // An account is stored here but the client holds no session for it (the
    // restore found none, or the auth service ended it): nothing reaches the
    // backend until signInAgain.
    bool sessionLost() const;
    // Why the session is lost, in Arabic for the screens (the account
    // stopped, the session ended on the server, none kept here); empty while
    // it is not.
    QString sessionLostWhy() const;
    // The secure store could not keep (or give back) the session: it lasts
    // for this run only. Cleared when the store takes it.
    bool sessionStoreFailed() const { return m_storeFailed; }

    // ---- roles (the stored `account_role`) ---------------------------------
    static bool isBranch();
    static bool isReader();
    static bool isAuditor();
    static bool isBooker();
    static bool isSysadmin();
    static bool isDirector();
    static bool isAdmin();
    static bool seesAll();
    // branch, reader, auditor or booker: the roles that synchronise.
    static bool isSyncRole();
    static QString username();

    // ---- account -------------------------------------------------------------
    // The e-mail the backend knows a user name by.
    QString email(const QString &username) const;
    // Throws RepoError with the Arabic text of the failure.
    QCoro::Task<> signIn(QString username, QString code);
    // The way back in for a device whose session is gone: a sign-in of the
    // stored account over the books this device holds (nothing is wiped,
    // nothing it has is fetched again), then a run takes up what waits.
    // Another account is refused and leaves everything as it was. Throws
    // RepoError with the Arabic text of the failure.
    QCoro::Task<> signInAgain(QString code);
    // Throws RepoError when rows still wait for upload; its text names why
    // they did not go (no session, no connection, refused by the server) and
    // what to do.
    QCoro::Task<> signOut();
    // Also signs out an account stopped on the server (once nothing waits
    // for upload).
    QCoro::Task<> refreshAccount();
    // Why the last session here was ended for the user ("هذا الحساب موقوف —
    // راجع الدائرة" after the refresh found the account stopped); empty
    // from the next sign-in on.
    QString signedOutWhy() const { return m_signedOutWhy; }
    // true/false, or none when it cannot be known.
    QCoro::Task<std::optional<bool>> hasAdmin();
    QCoro::Task<QList<SignInEvent>> signIns(std::optional<QString> accountId = std::nullopt);
    QCoro::Task<> log(QString action);
    // ("computer", the computer name).
    static std::pair<QString, QString> device();
    // Posts to the accounts function; the reply object or RepoError.
    QCoro::Task<QJsonObject> accountsCall(QJsonObject body);
    // Creates the first administrator of a new system.
    QCoro::Task<Credentials> makeAdmin();

    // Store listener: restarts the debounce on local changes.
    void changedHere();

    // ---- synchronisation ---------------------------------------------------------
    // One run; never fails (the outcome is in lastError/lastSyncAt). A
    // request while a run is under way returns at once.
    QCoro::Task<> sync();
    QCoro::Task<> push(QStringList tables, bool forgiving = false, QSet<QString> updateOnly = {});
    QCoro::Task<> pull(QStringList tables);
    QCoro::Task<> syncAccounts(bool upload);
    QCoro::Task<> pullSlotRules();
    QCoro::Task<> pushCostChoice();
    QCoro::Task<> refreshBranch();
    QCoro::Task<> refreshCycle(QString branchId);
    QCoro::Task<> closeBillYears();
    QCoro::Task<> escalate();
    // Whether the backend already holds a bill of `account`; false offline,
    // signed out, on failure or after 5 s.
    QCoro::Task<bool> billTaken(QString account);

    // How long the debounce waits and how long bill_taken may take (tests
    // shorten them).
    int debounceMs = 3000;
    int billTakenMs = 5000;

Q_SIGNALS:
    void changed();
    // A synchronisation run has ended.
    void runEnded();
    // The kept session has been read back.
    void restored();

private:
    Cloud();
    void setSyncing(bool on);
    QCoro::Task<> restoreSession();
    QCoro::Task<> keepSession();
    QCoro::Task<> signInAs(QString username, QString code, bool again);
    // Why a sign-out is refused while rows wait.
    QString waitingWhy() const;
    QCoro::Task<> runPlan();
    QCoro::Task<> finishRun();
    QCoro::Task<> signOutHere();
    QCoro::Task<> pushRows(QString table, bool forgiving, bool updateOnly, QString branchId);
    QCoro::Task<> pushUpdates(QString table, bool forgiving, QString branchId);
    QCoro::Task<> pushPages(QString table, bool forgiving, QString branchId);
    // A refused page again row by row; false when every row stayed waiting.
    QCoro::Task<bool> pushAlone(QString table, QJsonArray rows);
    QCoro::Task<> pushDeletions();
    void keepWaiting(const QString &table, const QString &id, const QString &why);
    void refuseBill(const Row &bill, const QString &reason);
    // A row the backend refused for good: marked sent and logged.
    void refuseRow(const QString &table, const Row &row, const QString &message);
    // A refusal kept back until a check made after it finds the session
    // behind it live (settleRefusals): what an ended session's write met is
    // no refusal of the row, and the row waits.
    void holdRefusal(const QString &table, const Row &row, const QString &message, bool bill = false);
    // Refuses the held rows once the session is confirmed; throws, the rows
    // left waiting, when it has ended.
    QCoro::Task<> settleRefusals();
    // settleRefusals at the first refusal of a pass (`asked` is the pass's
    // own flag); the rest wait for the pass's end.
    QCoro::Task<> settleFirstRefusal(bool &asked);
    // Asks the server whether this device's session is still its account's
    // and the account may still write. Returns when so; otherwise ends the
    // session here with its reason and throws a Session error (or the
    // failure of the way there, which leaves the session as it was).
    QCoro::Task<> confirmSession();
    // Ends the session on this device only, with the reason the screens show.
    void endSession(const QString &why);
    // The signed-in account's own row with `columns`; none when the server
    // holds no single one.
    QCoro::Task<std::optional<QJsonObject>> ownAccount(QString columns);
    void onDebounce();
    void saveSettings(const QMap<QString, QString> &values);
    // An upload's parts one after another, then its last call; a failure
    // after stored parts is told with `stopped` (why, sent, all).
    QCoro::Task<QJsonObject> sendInParts(QString partName, QString lastName, QList<QByteArray> parts, QByteArray last,
                                         qint64 per, qint64 all, std::function<QString(QString, qint64, qint64)> stopped,
                                         std::function<void(qint64, qint64)> progress);

    bool m_ready = false;
    int m_accountsPerCall = kAccountsPerCall;
    bool m_syncing = false;
    bool m_restoring = false;
    bool m_wiping = false;
    bool m_storeFailed = false;
    bool m_foundNoServer = false;
    QString m_lastError;
    // What the server said when the last run's rows were refused, else "".
    QString m_refusedWhy;
    QString m_signedOutWhy;
    // Why the session was ended here (see sessionLostWhy), else "".
    QString m_lostWhy;
    struct HeldRefusal
    {
        QString table;
        Row row;
        QString message;
        bool bill = false;
    };
    QList<HeldRefusal> m_held;
    bool m_confirming = false; // a confirmSession outside a run is under way
    QStringList m_kept; // rows the server would not take, kept waiting this run
    QDateTime m_lastSyncAt;
    QTimer *m_debounce = nullptr;
    QTimer *m_periodic = nullptr;
    std::unique_ptr<BackendClient> m_client;
    QMetaObject::Connection m_listener;

    // ---- management operations ----
public:
    // Reads across branches for the management roles. Each fails at once
    // with "لا يوجد اتصال بالخادم" (sending nothing) when the client did not
    // start, and with its own Arabic text on any other failure.
    // branch id -> month key -> sums
    using CollectionMap = QMap<QString, QMap<QString, models::LoadSums>>;
    // branch id -> person key -> (name, sums)
    using PeopleSums = QMap<QString, QMap<QString, std::pair<QString, models::LoadSums>>>;

    QCoro::Task<QList<models::BranchInfo>> branches();
    QCoro::Task<CollectionMap> collection(QString firstDay, QString lastDay,
                                          QList<models::TransferScope> scopes = {models::TransferScope::cash,
                                                                                 models::TransferScope::electronic});
    QCoro::Task<PeopleSums> peopleSums(QString firstDay, QString lastDay);
    QCoro::Task<QList<models::Person>> people();
    QCoro::Task<QList<models::OverrunMonth>> overrunsByMonth(QString firstDay, QString lastDay);
    QCoro::Task<models::OverrunsMonthSums> overrunsMonth(QString branchId, QString monthKey);
    QCoro::Task<QList<models::PendingDay>> pendingDays();
    // Years with transfers, newest first; the current year alone on failure.
    QCoro::Task<QList<int>> collectionYears();

    // ---- limits, holidays, cycles, archive ----
    // Empty on failure.
    QCoro::Task<QMap<QString, models::AdminLimits>> allLimits();
    // The governorate's limits, else the system's, else the defaults; never fails.
    QCoro::Task<models::AdminLimits> limitsFor(QString governorate);
    QCoro::Task<models::AdminLimits> limits();
    QCoro::Task<> setLimits(models::AdminLimits limits);
    // `governorate` defaults to the setting; empty list on failure.
    QCoro::Task<QList<models::Holiday>> holidays(std::optional<QString> governorate = std::nullopt, bool all = false);
    // The same that fails ("تعذّر جلب العطل — تأكّد من الإنترنت"), for a page
    // where an empty list would invite a second entry of the same holiday.
    QCoro::Task<QList<models::Holiday>> listHolidays(std::optional<QString> governorate = std::nullopt,
                                                     bool all = false);
    QCoro::Task<> addHoliday(QDate firstDay, int days, QString note);
    QCoro::Task<> removeHoliday(QString id);
    QCoro::Task<> setMonthlyCycle(QString branchId, qint64 amount);
    QCoro::Task<> setBookingRequired(bool required);
    // branch id -> (name, governorate)
    QCoro::Task<QMap<QString, std::pair<QString, QString>>> archiveBranches();
    // Live rows of one archived table, newest id first. Only the archived
    // tables are read, a filter only on the table's own date column and
    // only with a period prefix ("2026", "2026-03", "2026-03-05") and "%".
    // Their columns come in the backend's order.
    QCoro::Task<OrderedRows> archiveRows(QString table, std::optional<QString> column = std::nullopt,
                                         std::optional<QString> pattern = std::nullopt);
    // The date column an archived table is filtered on; none for `readers`
    // and for tables outside the archive.
    static std::optional<QString> archiveDateColumn(const QString &table);
    static bool isArchiveTable(const QString &table);

    // ---- account administration (the accounts function) ----
    // Both members must be texts; otherwise RepoError.
    static Credentials credentials(const QJsonObject &reply);
    QCoro::Task<Credentials> createDepartment(QString governorate);
    QCoro::Task<Credentials> createBranch(QString name);
    QCoro::Task<> renameBranch(QString accountId, QString name);
    QCoro::Task<Credentials> makeSysadmin();
    QCoro::Task<Credentials> makeDirector();
    QCoro::Task<Credentials> resetCode(QString accountId);
    // Notifies the listeners after success only.
    QCoro::Task<> setDisabled(QString accountId, bool disabled);
    QCoro::Task<Credentials> createReaderAccount(QString readerId);
    QCoro::Task<Credentials> createAuditorAccount();
    QCoro::Task<Credentials> createBookerAccount();
    // How many codes were renewed.
    QCoro::Task<qint64> renewCodes(std::optional<QString> branchId, bool management);

    QCoro::Task<QList<models::BranchAccount>> accounts();
    QCoro::Task<QList<models::AccountEntry>> everyAccount();
    // The ids of the accounts whose code is kept, without the codes.
    QCoro::Task<QSet<QString>> keptCodeIds();
    // account id -> sign-in code of these accounts only (100 ids a
    // request); ids that are not plain ids are skipped. The codes are
    // secrets: read them only when one is about to be shown or printed,
    // never ahead of time, and never keep the map longer than the screen
    // that shows it.
    QCoro::Task<QMap<QString, QString>> keptCodesOf(QStringList ids);
    // reader id -> (name, seal number)
    QCoro::Task<QMap<QString, std::pair<QString, QString>>> readerNames();
    // reader id -> account
    QCoro::Task<QMap<QString, models::BranchAccount>> readerAccounts();
    QCoro::Task<QList<models::BranchAccount>> auditorAccounts();
    QCoro::Task<QList<models::BranchAccount>> bookerAccounts();
    // True also when it cannot be known.
    QCoro::Task<bool> hasDirector();

    // ---- notices ----
    QCoro::Task<QList<models::Notice>> sentNotices();
    QCoro::Task<> sendNotice(QString body, std::optional<QString> branchId, models::NoticeKind kind, QString title,
                             bool overruns = false);
    QCoro::Task<> sendWarning(QString branchId, QList<models::PendingDay> days);
    static QString warningBody(const QList<models::PendingDay> &days);
    QCoro::Task<> withdrawNotice(QString id);
    // The branch's received notices of its current mode, from the cache.
    static QList<models::Notice> notices();
    static int unreadNotices();
    QCoro::Task<> markNoticesRead();
    QCoro::Task<> refreshNotices();

    // ---- registers and reservations ----
    // A remote procedure whose reply is one JSON object.
    QCoro::Task<QJsonObject> rpcMap(QString name, QJsonObject params);
    // The same with the parameters already written as one JSON object.
    QCoro::Task<QJsonObject> rpcMapJson(QString name, QByteArray params);
    // A register with more starred accounts than one call carries goes up
    // in parts (upload_register_part), then the ranges with the last part;
    // `progress` hears (starred sent, starred in all) after each part. A
    // part stays reserved when a later one fails, and the error says so.
    // A file with more ranges than one call takes is refused before
    // anything is sent (tooManyRanges).
    QCoro::Task<QJsonObject> uploadRegister(QString branchId, registry::RegisterFile file, QString fileName,
                                            bool overruns, std::function<void(qint64, qint64)> progress = {});
    // Starred or listed accounts in one call, far inside the server's bound
    // of 100,000 and its statement limit (tests make it small).
    static constexpr int kAccountsPerCall = 50000;
    void setAccountsPerCall(int n) { m_accountsPerCall = n; }
    // Ranges of one register upload: the server's bound, which one call
    // stores far inside its statement limit.
    static constexpr int kRangesPerCall = 10000;
    // Why a register file of `ranges` ranges cannot go up, and what to do.
    static QString tooManyRanges(qsizetype ranges);
    // A report 01 goes up like a register: in parts (upload_reserved_part)
    // past kAccountsPerCall, `progress` hearing (accounts sent, in all).
    QCoro::Task<QJsonObject> uploadReserved(QString branchId, registry::RegisterFile file, QString fileName,
                                            bool overruns, std::function<void(qint64, qint64)> progress = {});
    QCoro::Task<QList<models::AccountUpload>> accountUploads();
    // (prefix, violations register): regular registers first, each group
    // by prefix.
    QCoro::Task<QList<std::pair<QString, bool>>> branchRegisters(QString branchId);
    struct Book
    {
        qint64 lowest = 0;
        qint64 highest = 0;
        QList<QJsonObject> rows; // reservations of the register, highest number first
    };
    // `prefix` must be a six-digit register prefix.
    QCoro::Task<Book> branchBook(QString branchId, QString prefix, bool overruns);
    // Reservations that a cost has used; an empty list of branch ids is
    // treated like none (every visible branch).
    QCoro::Task<QList<models::ReservedAccount>> reservations(std::optional<QStringList> branchIds, QString firstDay, bool overruns,
                                                 QString lastDay);
    // The book rules with the version they were read at: a save names the
    // version its copy came from, so that it never overwrites rules saved
    // from another screen meanwhile.
    struct SlotRules
    {
        reservation_book::SlotSettings rules;
        qint64 version = 0;
    };
    QCoro::Task<SlotRules> slotRulesCopy();
    QCoro::Task<reservation_book::SlotSettings> slotRules();
    // Saves `rules` over the copy of `version`. `saved` false: the rules had
    // changed since (nothing was saved); `held` is then what the backend
    // holds, else the saved rules and their new version. Either way the
    // local setting takes the held rules.
    struct SlotRulesSave
    {
        bool saved = false;
        SlotRules held;
    };
    QCoro::Task<SlotRulesSave> setSlotRules(reservation_book::SlotSettings rules, qint64 version);
    QCoro::Task<> bookAccounts(QStringList accountNumbers, QString holder, QString holderPhone, QString kind,
                               bool overruns, QString parent, int plotSlots);

private:
    QCoro::Task<QJsonArray> selectAll(QString table, QUrlQuery query);
    // The same read handing each page to `take` as it comes, so a long list
    // is read while the later pages are on their way.
    QCoro::Task<> selectEach(QString table, QUrlQuery query, std::function<void(const QJsonArray &page)> take);
    QCoro::Task<OrderedRows> selectAllOrdered(QString table, QUrlQuery query);
    QCoro::Task<QList<models::BranchAccount>> roleAccounts(QString role, QString failure);
    QCoro::Task<Credentials> accountsAction(QString action, QJsonObject body = {});
};
