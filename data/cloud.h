#pragma once

#include "data/backend_client.h"
#include "data/repo.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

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
    // End of the last successful run, invalid when none.
    QDateTime lastSyncAt() const { return m_lastSyncAt; }
    QTimer *debounce() const { return m_debounce; }
    QTimer *periodic() const { return m_periodic; }
    // The HTTP client; null before a successful init.
    BackendClient *client() const { return m_client.get(); }
    bool hasSession() const { return m_client && m_client->hasSession(); }
    // Completes once the kept session has been read back at start.
    QCoro::Task<> sessionRestored();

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
    // Throws RepoError when rows still wait for upload.
    QCoro::Task<> signOut();
    QCoro::Task<> refreshAccount();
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
    QCoro::Task<> runPlan();
    QCoro::Task<> finishRun();
    QCoro::Task<> signOutHere();
    QCoro::Task<> pushRows(QString table, bool forgiving, bool updateOnly, QString branchId);
    QCoro::Task<> pushDeletions();
    void keepWaiting(const QString &table, const QString &id, const QString &why);
    void refuseBill(const Row &bill, const QString &reason);
    void onDebounce();
    void saveSettings(const QMap<QString, QString> &values);

    bool m_ready = false;
    bool m_syncing = false;
    bool m_restoring = false;
    bool m_wiping = false;
    QString m_lastError;
    QStringList m_kept; // rows the server would not take, kept waiting this run
    QDateTime m_lastSyncAt;
    QTimer *m_debounce = nullptr;
    QTimer *m_periodic = nullptr;
    std::unique_ptr<BackendClient> m_client;
    QMetaObject::Connection m_listener;
};
