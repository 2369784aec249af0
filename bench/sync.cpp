// First synchronisation of 50,000 rows against the local stand-in on
// loopback: one device pushes them, a second device of the branch pulls
// them. Prints the times and where the pull's time goes.
#include "backend_fixture.h"
#include "wait_for.h"

#include "core/platform/platform.h"
#include "core/platform/secure_store.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Lets the plain, non-coroutine code in main run a coroutine to its end and use its result. The
// task is moved in, so the caller can't await it again.
template<typename T>
T wait(QCoro::Task<T> task)
{
    return testing_support::waitFor(std::move(task));
}

// Turns a task that reports failure by throwing into one that yields false, with the message on
// stderr, so callers can test it or go on to the next measurement. The task is taken by value, so
// it lives in this coroutine's frame while it is awaited. Exceptions of other types still pass
// through.
QCoro::Task<bool> attempt(QCoro::Task<> task)
{
    try {
        co_await task;
        co_return true;
    } catch (const RepoError &e) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(e.message()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
    }
    co_return false;
}

// Both devices get the same configuration, read from the one running backend, which is how B can
// find what A pushed. The backend must be up before the first call.
BackendConfig standin()
{
    auto &b = testing_support::LocalBackend::instance();
    BackendConfig c;
    c.url = b.baseUrl();
    c.key = QString::fromUtf8(b.anonKey());
    c.signInDomain = b.signinDomain();
    return c;
}

// Not owned: main hands the store to the platform layer and keeps this pointer so that device()
// can empty it. It must be set before device() is first called.
platform::MemorySecureStore *g_secure = nullptr;

// Makes this one process stand for another device. Both singletons are reset, then the store is
// opened in the device's own folder, and the cloud is initialised last. The secure store is shared
// by the devices, so its entries are cleared before init, or the new device would start with those
// of the previous one.
void device(const QString &folder)
{
    Cloud::instance().resetForTests();
    Repo::instance().resetForTests();
    QDir().mkpath(folder);
    platform::setSupportDir(folder);
    Repo::instance().open(QDir(folder).filePath(QStringLiteral("varnod.db")));
    g_secure->entries.clear();
    Cloud::instance().init(standin());
}

// Returns only when the sync that follows the sign-in is over, so a timer around it covers both.
// The result speaks for the sign-in alone; an error of the sync has to be read from lastError().
bool signIn(const QString &user, const QString &code)
{
    const bool ok = wait(attempt(Cloud::instance().signIn(user, code)));
    while (Cloud::instance().syncing())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return ok;
}

double secs(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e9; }

} // namespace

int main(int argc, char **argv)
{
    // QApplication picks its platform plugin while it is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    auto store = std::make_unique<platform::MemorySecureStore>();
    // Taken before the move, which leaves `store` null.
    g_secure = store.get();
    platform::setSecureStore(std::move(store));
    if (!testing_support::LocalBackend::instance().ok()) {
        std::fprintf(stderr, "no local backend: %s\n", qPrintable(testing_support::LocalBackend::instance().error()));
        return 1;
    }
    // This reference and `repo` below serve every device, since device() resets the single
    // instances and doesn't replace them.
    Cloud &cloud = Cloud::instance();

    // An administrator and a branch account.
    device(dir.filePath(QStringLiteral("admin")));
    const Credentials admin = wait(cloud.management().makeAdmin());
    if (!signIn(admin.username, admin.code))
        return 1;
    // Sent while the administrator is signed in. The reply carries the user name and code that A
    // and B both sign in with.
    QJsonObject create{{QStringLiteral("action"), QStringLiteral("create_branch")}, {QStringLiteral("name"), QStringLiteral("فرع القياس")}};
    const QJsonObject branch = wait(cloud.management().accountsCall(create));
    const QString user = branch.value(QStringLiteral("username")).toString();
    const QString code = branch.value(QStringLiteral("code")).toString();
    wait(attempt(cloud.signOut()));

    // Device A writes 50,000 rows: 20,000 reader rows, 20,000 payments and
    // 10,000 costs (one run takes at most 20,000 rows of a table).
    device(dir.filePath(QStringLiteral("a")));
    if (!signIn(user, code))
        return 1;
    auto &repo = Repo::instance();
    QElapsedTimer t;
    t.start();
    {
        // The sheets come first because the rows below carry their ids. The padded day gives
        // 2026-02-01 to 2026-02-20.
        QStringList sheets;
        for (int d = 1; d <= 20; ++d)
            sheets.append(repo.upsert(QStringLiteral("sheets"), {},
                                      {{QStringLiteral("channel"), QStringLiteral("cash")},
                                       {QStringLiteral("date"), QStringLiteral("2026-02-%1").arg(d, 2, 10, QLatin1Char('0'))},
                                       {QStringLiteral("status"), QStringLiteral("ready")}}));
        Repo::Tx tx(repo);
        // The remainder spreads the rows evenly: each of the 20 sheets gets 1,000 reader rows and
        // 1,000 payments. The five-digit padding keeps account numbers distinct and equally long,
        // so i = 7 gives 123456700007.
        for (int i = 0; i < 20000; ++i) {
            repo.upsert(QStringLiteral("reader_rows"), {},
                        {{QStringLiteral("sheet_id"), sheets[i % 20]},
                         {QStringLiteral("reader_name"), QStringLiteral("قارئ %1").arg(i % 300)},
                         {QStringLiteral("home_amount"), 1000 + i}});
            repo.upsert(QStringLiteral("payments"), {},
                        {{QStringLiteral("sheet_id"), sheets[i % 20]},
                         {QStringLiteral("account_no"), QStringLiteral("1234567%1").arg(i, 5, 10, QLatin1Char('0'))},
                         {QStringLiteral("account_type"), QStringLiteral("home")},
                         {QStringLiteral("amount"), 5000 + i}});
            if (i < 10000)
                repo.upsert(QStringLiteral("costs"), {},
                            {{QStringLiteral("date"), QStringLiteral("2026-02-10")}, {QStringLiteral("type"), 1 + i % 20},
                             {QStringLiteral("amount"), 2500}});
        }
        tx.commit();
    }
    // Read after the block has closed, so it includes the commit and the end of the Tx.
    const double write = secs(t);
    // Transfers stand before sheets, and sheets before the reader_rows and payments that carry
    // their ids.
    const QStringList tables{QStringLiteral("readers"),  QStringLiteral("transfers"), QStringLiteral("sheets"),
                             QStringLiteral("reader_rows"), QStringLiteral("payments"), QStringLiteral("costs"),
                             QStringLiteral("closures"), QStringLiteral("reader_days")};
    t.restart();
    const bool pushed = wait(attempt(cloud.push(tables, false, {QStringLiteral("reader_days")})));
    const double push = secs(t);
    t.restart();
    const bool echoed = wait(attempt(cloud.pull(tables)));
    const double echo = secs(t);
    std::printf("rows written locally: 50020 in %.2f s\n", write);
    // Both counts are worked out by hand and must follow the loops above: 20 + 20,000 + 20,000 +
    // 10,000 = 50,020 rows, and at 500 a request 1 + 40 + 40 + 20 = 101 upserts.
    std::printf("push  (A, 101 upserts of <=500): %.2f s  %.0f rows/s  %s\n", push, 50020 / push, pushed ? "ok" : "FAILED");
    std::printf("pull of A's own echoes (no change): %.2f s  %s\n", echo, echoed ? "ok" : "FAILED");
    std::printf("still waiting on A: %lld\n", static_cast<long long>(repo.pendingTotal()));

    // Where a push pass goes: the store's side against one request.
    {
        // Puts 500 payments back in the waiting state. The subquery picks them because a plain
        // SQLite build has no LIMIT on UPDATE.
        repo.exec(QStringLiteral("UPDATE payments SET synced = 0 WHERE rowid IN (SELECT rowid FROM payments LIMIT 500)"));
        QElapsedTimer p;
        p.start();
        const Rows rows = repo.unsynced(QStringLiteral("payments"));
        QJsonArray body;
        for (const Row &r : rows) {
            QJsonObject o = QJsonObject::fromVariantMap(r);
            // The setting is looked up for each row, so these reads count in the local time.
            o.insert(QStringLiteral("branch_id"), repo.setting(QStringLiteral("branch_id")));
            body.append(o);
        }
        const double local = secs(p);
        p.restart();
        wait(attempt(cloud.client()->upsert(QStringLiteral("payments"), body)));
        const double request = secs(p);
        p.restart();
        repo.markSynced(QStringLiteral("payments"), rows);
        const double mark = secs(p);
        std::printf("one pass of 500 payments: read + JSON %.3f s, upsert request %.3f s, marking %.3f s\n", local,
                    request, mark);
    }

    // Device B of the same branch: its sign-in and the first run it starts.
    device(dir.filePath(QStringLiteral("b")));
    // 2^30 ms is about 12 days, far longer than the benchmark runs.
    cloud.debounceMs = 1 << 30;
    {
        QElapsedTimer first;
        first.start();
        if (!signIn(user, code))
            return 1;
        std::printf("first sync of B (sign-in, pull of 50020 rows): %.2f s  %s\n", secs(first),
                    cloud.lastError().isEmpty() ? "ok" : qPrintable(cloud.lastError()));
    }
    std::printf("rows on B: reader_rows %lld, payments %lld, costs %lld\n",
                static_cast<long long>(repo.sum(QStringLiteral("SELECT COUNT(*) FROM reader_rows"))),
                static_cast<long long>(repo.sum(QStringLiteral("SELECT COUNT(*) FROM payments"))),
                static_cast<long long>(repo.sum(QStringLiteral("SELECT COUNT(*) FROM costs"))));

    // Where a pull's time goes: fetching the pages alone, then applying them.
    QList<Rows> pages;
    t.restart();
    QString after;
    for (;;) {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("select"), QStringLiteral("*"));
        if (!after.isEmpty()) {
            QString v = after;
            // A plus sign in a query string is commonly read as a space, which would spoil a stamp
            // ending in +00:00. QUrlQuery leaves it unencoded, so it is escaped here.
            v.replace(QLatin1Char('+'), QStringLiteral("%2B"));
            q.addQueryItem(QStringLiteral("server_at"), QStringLiteral("gt.") + v);
        }
        // Ascending order makes the last row of a page hold its highest stamp, from which the next
        // request goes on.
        q.addQueryItem(QStringLiteral("order"), QStringLiteral("server_at.asc"));
        q.addQueryItem(QStringLiteral("limit"), QStringLiteral("1000"));
        const QJsonArray got = wait(cloud.client()->select(QStringLiteral("payments"), q));
        if (got.isEmpty())
            break;
        Rows rows;
        for (const QJsonValue &v : got)
            rows.append(v.toObject().toVariantMap());
        after = rows.last().value(QStringLiteral("server_at")).toString();
        pages.append(rows);
        // Must match the limit above. A short page is the last one; a full one can't tell, so
        // another request follows and an empty answer ends the loop.
        if (got.size() < 1000)
            break;
    }
    const double fetch = secs(t);
    // Clears what B's first sync stored, so the pages aren't applied over rows already there. It
    // falls between the two timings and counts in neither.
    repo.wipeData();
    t.restart();
    for (const Rows &rows : pages)
        repo.applyRemote(QStringLiteral("payments"), rows);
    const double apply = secs(t);
    std::printf("payments (20000): fetching 20 pages %.2f s, applying them to the store %.2f s\n", fetch, apply);
    testing_support::LocalBackend::instance().stop();
    return 0;
}
