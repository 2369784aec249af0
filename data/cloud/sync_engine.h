#pragma once

// The two-way synchronisation of the branch-side roles over the local store
// and one backend client: push in passes, pull in pages by server time, and
// the small steps around them, each role's run read from its plan
// (sync_plan.h). It knows nothing of who signed in or how: whether a
// session is still live it asks through a hook, and so do the steps that
// belong to other parts (the branch's received notices).

#include "data/cloud/backend_client.h"
#include "data/records/account_role.h"
#include "data/cloud/pull_window.h"
#include "data/store/repo.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QList>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class SyncEngine
{
public:
    struct Hooks
    {
        // Returns when the server still holds the session for its account
        // and the account may write; otherwise throws (a Session error, or
        // the failure of the way there).
        std::function<QCoro::Task<>()> confirmSession;
        // The branch's received notices (a stage of the branch's run).
        std::function<QCoro::Task<>()> refreshNotices;
    };

    SyncEngine(BackendClient &client, Hooks hooks);

    // The stages of `role`'s plan, then the closing of bill years; throws
    // what stopped it. Rows kept waiting on the way are in kept().
    QCoro::Task<> run(account_role::Role role);
    // Forgets the rows kept waiting and the refusals held by the last run.
    void beginRun();
    // The rows the server would not take this run ("table id"), which stay
    // waiting.
    const QStringList &kept() const { return m_kept; }
    // Why the last of them stayed, in Arabic (the answer's verdict).
    const QString &keptWhy() const { return m_keptWhy; }
    void forgetKept()
    {
        m_kept.clear();
        m_keptWhy.clear();
    }
    // Whether the last run's pull stopped at its cap of pages with rows
    // still to come (a first download of years): the next run starts at once,
    // and gets further.
    bool pullCut() const { return m_pullCut; }
    // The pages one table's pull reads in a run before it stops (tests make
    // it small; a pull that got no further reads twice as many next time).
    void setPagesPerPull(int pages) { m_pagesPerPull = pages; }
    // Forgets the refusals held for a check of the session.
    void dropHeld() { m_held.clear(); }

    QCoro::Task<> push(QStringList tables, bool forgiving = false, QSet<QString> updateOnly = {});
    QCoro::Task<> pull(QStringList tables);
    QCoro::Task<> syncAccounts(bool upload);
    QCoro::Task<> pullSlotRules();
    QCoro::Task<> pushCostChoice();
    QCoro::Task<> refreshBranch();
    QCoro::Task<> refreshCycle(QString branchId);
    QCoro::Task<> closeBillYears();
    QCoro::Task<> escalate();
    // Whether the backend already holds a bill of `account`, waiting at most
    // `limitMs`; false without a session, on failure or past the limit.
    QCoro::Task<bool> billTaken(QString account, int limitMs);

private:
    // A waiting row and the body that carries it up.
    struct Outgoing
    {
        Row row;
        QJsonObject body;
    };
    QCoro::Task<> pushUpdates(QString table, bool forgiving, QString branchId);
    QCoro::Task<> pushPages(QString table, bool forgiving, QString branchId);
    // Rows sent one request each: every row of an update-only table (a
    // PATCH by id, which never creates a row), or a refused pass again row
    // by row (an upsert each). False when every row stayed waiting.
    QCoro::Task<bool> pushEach(QString table, QList<Outgoing> rows, bool forgiving, bool updateOnly);
    QCoro::Task<> pushDeletions();
    void keepWaiting(const QString &table, const QString &id, const BackendError &why);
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
    QCoro::Task<> confirmSession();
    void saveSettings(const QMap<QString, QString> &values);

    BackendClient *m_client;
    Hooks m_hooks;
    struct HeldRefusal
    {
        QString table;
        Row row;
        QString message;
        bool bill = false;
    };
    QList<HeldRefusal> m_held;
    QStringList m_kept; // rows the server would not take, kept waiting this run
    QString m_keptWhy;
    PullWindow m_window; // where each table's next pull starts
    bool m_pullCut = false;
    int m_pagesPerPull;
};
