#pragma once

#include "data/cloud/backend_client.h"
#include "data/cloud/cloud_session.h"
#include "data/cloud/management_calls.h"
#include "data/cloud/sync_engine.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>
#include <utility>

// The one door to the hosted backend that the screens use: start-up (online
// or offline), the roles, and the run of the synchronisation, over its three
// parts: the session (CloudSession: sign-in, the kept session), the sync
// engine (SyncEngine: push, pull, each role's plan) and the management and
// administration calls (ManagementCalls, which it hands out: management()).
// It ties them together: a sign-in starts a run, a run first waits for the
// kept session and asks it whether a refusal met a live one, a sign-out waits
// for the runs. Listenable: changed() whenever its state moves.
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
    bool hasSession() const { return m_session.hasSession(); }
    // Completes once the kept session has been read back at start.
    QCoro::Task<> sessionRestored();
    // An account is stored here but the client holds no session for it (the
    // restore found none, or the auth service ended it): nothing reaches the
    // backend until signInAgain.
    bool sessionLost() const { return m_session.lost(); }
    // Why the session is lost, in Arabic for the screens (the account
    // stopped, the session ended on the server, none kept here); empty while
    // it is not.
    QString sessionLostWhy() const { return m_session.lostWhy(); }
    // The secure store could not keep (or give back) the session: it lasts
    // for this run only. Cleared when the store takes it.
    bool sessionStoreFailed() const { return m_session.storeFailed(); }

    // The management and administration calls, attached to the program's
    // client once it started (before, each fails or answers as offline).
    ManagementCalls &management() { return m_calls; }

    // ---- roles (the stored `account_role`) ---------------------------------
    // The stored role as the one role type reads it (an unknown one is
    // signedOut).
    static account_role::Role role();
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
    QString signedOutWhy() const { return m_session.signedOutWhy(); }
    // true/false, or none when it cannot be known.
    QCoro::Task<std::optional<bool>> hasAdmin();
    QCoro::Task<> log(QString action);

    // Store listener: restarts the debounce on local changes.
    void changedHere();

    // ---- synchronisation ---------------------------------------------------------
    // One run; never fails (the outcome is in lastError/lastSyncAt). A
    // request while a run is under way returns at once.
    QCoro::Task<> sync();
    // Why a run asked for now would not reach the server, in Arabic for the
    // screens (the session ended, this copy knows no server); empty when it
    // would (a run under way, or the kept session still being read, count
    // as able: the request waits for it).
    QString cannotSyncWhy() const;
    // The engine's steps that callers outside a run take.
    QCoro::Task<> push(QStringList tables, bool forgiving = false, QSet<QString> updateOnly = {});
    QCoro::Task<> pull(QStringList tables);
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
    // Why a sign-out is refused while rows wait.
    QString waitingWhy() const;
    void onDebounce();
    // The engine, or a failure of the way there before a successful start.
    SyncEngine &engine();
    // The register book pulled again (a booking met a clash); nothing
    // before a start.
    QCoro::Task<> bookChanged();

    bool m_ready = false;
    bool m_syncing = false;
    bool m_foundNoServer = false;
    QString m_lastError;
    // What the server said when the last run's rows were refused, else "".
    QString m_refusedWhy;
    bool m_confirming = false; // a confirmSession outside a run is under way
    QDateTime m_lastSyncAt;
    QTimer *m_debounce = nullptr;
    QTimer *m_periodic = nullptr;
    // The program's one client, which the three parts are attached to (the
    // management calls keep their own pointer to it, and their own ready flag).
    std::unique_ptr<BackendClient> m_client;
    CloudSession m_session;
    ManagementCalls m_calls;
    std::unique_ptr<SyncEngine> m_engine;
    QMetaObject::Connection m_listener;
};
