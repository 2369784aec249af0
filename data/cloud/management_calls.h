#pragma once

// The calls of the management and administration screens straight on the
// backend: reads across branches, limits, holidays, cycles and the archive,
// the accounts function's administration, notices, registers and
// reservations. Nothing here synchronises: a booking that met a clash brings
// the register book up to date through a hook; a refused one asks the
// session whether it still stands.

#include "data/cloud/backend_client.h"
#include "data/cloud/cloud_session.h"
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
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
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

class ManagementCalls
{
public:
    struct Hooks
    {
        // Listeners hear of a change the calls made (an account stopped or
        // started again).
        std::function<void()> changed;
        // The register book pulled again after a booking met a clash.
        std::function<QCoro::Task<>()> bookChanged;
    };

    explicit ManagementCalls(Hooks hooks = {});
    virtual ~ManagementCalls() = default;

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
    // None when it could not be asked (no server, no session yet, a fault):
    // a question the server did not answer is no "a director exists".
    QCoro::Task<std::optional<bool>> hasDirector();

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
    // A register with more starred accounts or ranges than one call
    // carries goes up in parts (upload_register_part), the rest with the
    // last call, which makes the ranges the branch's; `progress` hears
    // (starred sent, starred in all) after each part. A part stays reserved
    // when a later one fails, and the error says so. A file with more
    // ranges than one upload takes is refused before anything is sent
    // (tooManyRanges). `resume` names an upload left half-way that this one
    // takes over (halfwayUploads); else the upload has an id of its own.
    QCoro::Task<QJsonObject> uploadRegister(QString branchId, registry::RegisterFile file, QString fileName,
                                            bool overruns, std::function<void(qint64, qint64)> progress = {},
                                            QString resume = {});
    // Starred or listed accounts in one call, far inside the server's bound
    // of 100,000 and its statement limit (tests make it small).
    static constexpr int kAccountsPerCall = 50000;
    void setAccountsPerCall(int n) { m_accountsPerCall = n; }
    // Ranges in one call: the server's bound, which one call stores far
    // inside its statement limit (tests make it small).
    static constexpr int kRangesPerCall = 10000;
    void setRangesPerCall(int n) { m_rangesPerCall = n; }
    // Ranges of one upload in all, the server's bound: twice what one
    // register can hold (100,000 serials, so at most 50,000 runs).
    static constexpr int kRangesPerUpload = 100000;
    // Why a register file of `ranges` ranges cannot go up, and what to do.
    static QString tooManyRanges(qsizetype ranges);
    // A report 01 goes up like a register: in parts (upload_reserved_part)
    // past kAccountsPerCall, `progress` hearing (accounts sent, in all).
    QCoro::Task<QJsonObject> uploadReserved(QString branchId, registry::RegisterFile file, QString fileName,
                                            bool overruns, std::function<void(qint64, qint64)> progress = {},
                                            QString resume = {});
    // An upload whose last call never came: what it holds until it is taken
    // over (sent again under its id) or released.
    struct HalfwayUpload
    {
        QString upload;
        bool report = false;
        bool overruns = false;
        QString fileName;
        QDateTime began;
        qint64 parts = 0;
        qint64 held = 0;   // reservations of its parts no cost has used
        qint64 ranges = 0; // waiting for the last call, not live
    };
    // The branch's uploads left half-way, newest first.
    QCoro::Task<QList<HalfwayUpload>> halfwayUploads(QString branchId);
    // Withdraws what `upload` holds; the number of reservations withdrawn.
    QCoro::Task<qint64> releaseUpload(HalfwayUpload upload, QString branchId);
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

    // ---- the sign-in log and the accounts function ----
    QCoro::Task<QList<SignInEvent>> signIns(std::optional<QString> accountId = std::nullopt);
    // Posts to the accounts function; the reply object or RepoError.
    QCoro::Task<QJsonObject> accountsCall(QJsonObject body);
    // Creates the first administrator of a new system.
    QCoro::Task<Credentials> makeAdmin();

    // The client the calls go through and the session it holds; none before
    // a successful start (every call then fails or answers as offline).
    void attach(BackendClient *client, CloudSession *session);
    // Back to the state before attach (tests only).
    void resetCalls();

private:
    // An upload's parts one after another, then its last call; a failure
    // after stored parts is told with `stopped` (why, sent, all).
    QCoro::Task<QJsonObject> sendInParts(QString partName, QString lastName, QList<QByteArray> parts, QByteArray last,
                                         QList<qint64> sentAfter, qint64 all,
                                         std::function<QString(QString, qint64, qint64)> stopped,
                                         std::function<void(qint64, qint64)> progress);
    QCoro::Task<QJsonArray> selectAll(QString table, QUrlQuery query);
    // The same read handing each page to `take` as it comes, so a long list
    // is read while the later pages are on their way.
    QCoro::Task<> selectEach(QString table, QUrlQuery query, std::function<void(const QJsonArray &page)> take);
    QCoro::Task<OrderedRows> selectAllOrdered(QString table, QUrlQuery query);
    QCoro::Task<QList<models::BranchAccount>> roleAccounts(QString role, QString failure);
    QCoro::Task<Credentials> accountsAction(QString action, QJsonObject body = {});

    bool m_ready = false;
    BackendClient *m_client = nullptr;
    CloudSession *m_session = nullptr;
    int m_accountsPerCall = kAccountsPerCall;
    int m_rangesPerCall = kRangesPerCall;
    Hooks m_hooks;
};
