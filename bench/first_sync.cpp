// A branch's first synchronisation against the local stand-in on loopback.
// First its upload: 50,000 rows from one device, five times, each into a new
// branch, with the median. Then its download: a branch of the benchmarks'
// store (bench/branch_year.h) at 1 and at 5 years, uploaded by one device and
// downloaded by a fresh one; where the download's time goes (the fetching of
// pages and the store's applying of them, and the CPU that the stand-in and
// PostgreSQL spent meanwhile), then 7 pairs of the download into an emptied
// store against its anchor, the same rows read as JSON from PostgreSQL, the
// anchor first on every other pair, with their medians, ratio and the load
// average, and the event loop's longest step during each pull.
//
// Run: build/bench_first_sync [years=N [single]] [pairs=N] [download]
//      build/bench_first_sync quiet [years=N [single]] [minutes=M]
//   years=N  1, 5 and 10 years up to N (1 to 10) instead of 1 and 5
//   single   at N years alone
//   pairs=N  pairs of download and anchor (7 unless named)
//   download leave the upload of 50,000 rows out
//   quiet    instead, a device with nothing to send after its download (of a
//            year unless named): its periodic runs for M minutes (3), the
//            CPU of each minute of this process, the stand-in and PostgreSQL
// (needs build/backend/varnod-standin and the PostgreSQL server binaries;
// VARNOD_SOURCE_DIR/VARNOD_BUILD_DIR as for the tests when run from elsewhere)

#include "backend_fixture.h"
#include "branch_year.h"
#include "register_workbooks.h"
#include "wait_for.h"

#include "core/platform/platform.h"
#include "core/platform/secure_store.h"
#include "data/cloud/cloud.h"
#include "data/records/registry.h"
#include "data/store/repo.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using testing_support::LocalBackend;

// How the 50,000 rows of a branch's year or so spread over its tables. No
// table is above the 20,000 rows one run may upload of it.
struct Share
{
    const char *table;
    int rows;
};
constexpr Share kShares[] = {{"readers", 60},     {"transfers", 300}, {"sheets", 1500}, {"reader_rows", 20000},
                             {"payments", 20000}, {"costs", 8000},    {"closures", 140}};
constexpr int kTotalRows = 50000;

const QStringList kTables{QStringLiteral("readers"),     QStringLiteral("transfers"),  QStringLiteral("sheets"),
                          QStringLiteral("reader_rows"), QStringLiteral("payments"),   QStringLiteral("costs"),
                          QStringLiteral("closures"),    QStringLiteral("reader_days")};

QTemporaryDir &root()
{
    static QTemporaryDir dir;
    return dir;
}

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

void settle()
{
    waitUntil([] { return !Cloud::instance().syncing(); }, 600000);
    waitUntil([] { return false; }, 150);
    waitUntil([] { return !Cloud::instance().syncing(); }, 600000);
}

BackendConfig config()
{
    const LocalBackend &b = LocalBackend::instance();
    BackendConfig c;
    c.url = b.baseUrl();
    c.key = QString::fromLatin1(b.anonKey());
    c.signInDomain = b.signinDomain();
    return c;
}

// A new device: its own support folder, store and secure store, the client
// started.
void device(const QString &name)
{
    settle();
    Cloud::instance().resetForTests();
    Repo::instance().resetForTests();
    const QString folder = QDir(root().path()).filePath(name);
    QDir().mkpath(folder + QStringLiteral("/support"));
    platform::setSupportDir(folder + QStringLiteral("/support"));
    platform::setSecureStore(std::make_unique<platform::MemorySecureStore>());
    Repo::instance().open(folder + QStringLiteral("/varnod.db"));
    Cloud::instance().init(config());
    testing_support::waitFor(Cloud::instance().sessionRestored());
    settle();
}

template <typename T> T await(QCoro::Task<T> task)
{
    return testing_support::waitFor(std::move(task));
}

[[noreturn]] void die(const QString &why)
{
    std::fprintf(stderr, "first_sync: %s\n", qPrintable(why));
    std::exit(1);
}

void signIn(const Credentials &who)
{
    try {
        testing_support::waitFor(Cloud::instance().signIn(who.username, who.code));
    } catch (const RepoError &e) {
        die(QStringLiteral("sign-in of %1: %2").arg(who.username, e.message()));
    }
    settle();
}

Credentials adminAccount()
{
    device(QStringLiteral("office"));
    try {
        return await(Cloud::instance().management().makeAdmin());
    } catch (const RepoError &e) {
        die(QStringLiteral("bootstrap: ") + e.message());
    }
}

// A new branch, made by the administrator on a device of its own.
Credentials branchAccount(const Credentials &admin, int n)
{
    device(QStringLiteral("office%1").arg(n));
    signIn(admin);
    QJsonObject body{{QStringLiteral("action"), QStringLiteral("create_branch")},
                     {QStringLiteral("name"), QStringLiteral("فرع القياس %1").arg(n)}};
    try {
        const QJsonObject o = await(Cloud::instance().management().accountsCall(body));
        return {o.value(QStringLiteral("username")).toString(), o.value(QStringLiteral("code")).toString()};
    } catch (const RepoError &e) {
        die(QStringLiteral("create_branch: ") + e.message());
    }
}

// A branch's rows, written straight into the store in one transaction.
void writeRows()
{
    Repo &repo = Repo::instance();
    QStringList readers, transfers, sheets;
    Repo::Tx tx(repo);
    for (int i = 0; i < kShares[0].rows; ++i)
        readers << repo.upsert(
            QStringLiteral("readers"), {},
            {{QStringLiteral("name"), QStringLiteral("قارئ %1").arg(i)},
             {QStringLiteral("seal_no"), QString::number(100 + i)},
             {QStringLiteral("role"), i < 50 ? QStringLiteral("reader") : QStringLiteral("cashier")}});
    for (int i = 0; i < kShares[1].rows; ++i)
        transfers << repo.upsert(QStringLiteral("transfers"), {},
                                 {{QStringLiteral("date"), QStringLiteral("2025-%1-%2")
                                                               .arg(1 + i / 28 % 12, 2, 10, QLatin1Char('0'))
                                                               .arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
                                  {QStringLiteral("scope"), QStringLiteral("cash")}});
    for (int i = 0; i < kShares[2].rows; ++i)
        sheets << repo.upsert(QStringLiteral("sheets"), {},
                              {{QStringLiteral("channel"), QStringLiteral("cash")},
                               {QStringLiteral("date"), QStringLiteral("2025-%1-%2")
                                                            .arg(1 + i / 28 % 12, 2, 10, QLatin1Char('0'))
                                                            .arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
                               {QStringLiteral("status"), QStringLiteral("transferred")},
                               {QStringLiteral("transfer_id"), transfers.at(i % transfers.size())}});
    for (int i = 0; i < kShares[3].rows; ++i)
        repo.upsert(QStringLiteral("reader_rows"), {},
                    {{QStringLiteral("sheet_id"), sheets.at(i % sheets.size())},
                     {QStringLiteral("reader_id"), readers.at(i % 50)},
                     {QStringLiteral("reader_name"), QStringLiteral("قارئ %1").arg(i % 50)},
                     {QStringLiteral("seal_no"), QString::number(100 + i % 50)},
                     {QStringLiteral("home_amount"), 150000 + i},
                     {QStringLiteral("commercial_amount"), 20000 + i % 1000},
                     {QStringLiteral("receipts"), i % 40}});
    for (int i = 0; i < kShares[4].rows; ++i)
        repo.upsert(QStringLiteral("payments"), {},
                    {{QStringLiteral("sheet_id"), sheets.at(i % sheets.size())},
                     {QStringLiteral("owner_name"), QStringLiteral("مشترك %1").arg(i)},
                     {QStringLiteral("account_no"), QStringLiteral("1234%1").arg(i, 8, 10, QLatin1Char('0'))},
                     {QStringLiteral("account_type"), QStringLiteral("home")},
                     {QStringLiteral("amount"), 25000 + i},
                     {QStringLiteral("cashier_id"), readers.at(50 + i % 10)},
                     {QStringLiteral("cashier_name"), QStringLiteral("قارئ %1").arg(50 + i % 10)}});
    for (int i = 0; i < kShares[5].rows; ++i)
        repo.upsert(QStringLiteral("costs"), {},
                    {{QStringLiteral("date"), QStringLiteral("2025-06-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
                     {QStringLiteral("type"), 1 + i % 22},
                     {QStringLiteral("account_no"), QStringLiteral("5678%1").arg(i, 8, 10, QLatin1Char('0'))},
                     {QStringLiteral("name"), QStringLiteral("صاحب الكلفة %1").arg(i)},
                     {QStringLiteral("amount"), 64250},
                     {QStringLiteral("meter_cost"), 50000},
                     {QStringLiteral("inspection_fee"), 9250},
                     {QStringLiteral("labor_fee"), 5000},
                     {QStringLiteral("scope"), QStringLiteral("cash")},
                     {QStringLiteral("transfer_id"), transfers.at(i % transfers.size())}});
    for (int i = 0; i < kShares[6].rows; ++i)
        repo.upsert(QStringLiteral("closures"), {},
                    {{QStringLiteral("kind"), i % 2 ? QStringLiteral("month") : QStringLiteral("half")},
                     {QStringLiteral("scope"), QStringLiteral("cash")},
                     {QStringLiteral("date_from"), QStringLiteral("2025-01-01")},
                     {QStringLiteral("date_to"), QStringLiteral("2025-01-15")}});
    tx.commit();
}

// CPU seconds (user + system) of the stand-in and of every PostgreSQL
// process that this program started.
struct ServerCpu
{
    double standin = 0, postgres = 0;
};
ServerCpu serverCpu()
{
    const long tick = sysconf(_SC_CLK_TCK);
    const pid_t me = getpid();
    struct Proc
    {
        pid_t pid, ppid;
        QString comm;
        double cpu;
    };
    QList<Proc> procs;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString stat = QString::fromLatin1(f.readAll());
        const int open = stat.indexOf(QLatin1Char('(')), close = stat.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close < 0)
            continue;
        const QStringList rest = stat.mid(close + 2).split(QLatin1Char(' '));
        if (rest.size() < 15)
            continue;
        // utime, stime, and what the children it waited for spent
        const double ticks =
            rest.at(11).toDouble() + rest.at(12).toDouble() + rest.at(13).toDouble() + rest.at(14).toDouble();
        procs.append({pid, pid_t(rest.at(1).toInt()), stat.mid(open + 1, close - open - 1), ticks / double(tick)});
    }
    pid_t standin = -1, postmaster = -1;
    for (const Proc &p : procs) {
        if (p.ppid == me && p.comm == QLatin1String("varnod-standin"))
            standin = p.pid;
        if (p.ppid == me && p.comm == QLatin1String("postgres"))
            postmaster = p.pid;
    }
    ServerCpu cpu;
    for (const Proc &p : procs) {
        if (p.pid == standin)
            cpu.standin += p.cpu;
        else if (p.pid == postmaster || p.ppid == postmaster)
            cpu.postgres += p.cpu;
    }
    return cpu;
}

double ownCpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Phase
{
    double wall = 0, client = 0, standin = 0, postgres = 0;
};

template <typename F> Phase timed(F &&work)
{
    Phase p;
    const double c0 = ownCpu();
    const ServerCpu s0 = serverCpu();
    QElapsedTimer t;
    t.start();
    work();
    p.wall = double(t.nsecsElapsed()) / 1e9;
    p.client = ownCpu() - c0;
    const ServerCpu s1 = serverCpu();
    p.standin = s1.standin - s0.standin;
    p.postgres = s1.postgres - s0.postgres;
    return p;
}

// Rows of one page as the store takes them: whole numbers as integers.
Rows storeRows(const QJsonArray &page)
{
    Rows rows;
    rows.reserve(page.size());
    for (const QJsonValue &v : page) {
        Row r;
        const QJsonObject o = v.toObject();
        for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
            const QJsonValue x = it.value();
            if (x.isDouble() && std::trunc(x.toDouble()) == x.toDouble())
                r.insert(it.key(), qint64(x.toDouble()));
            else
                r.insert(it.key(), x.toVariant());
        }
        rows.append(r);
    }
    return rows;
}

constexpr int kUploads = 5;

double median(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
}

// The anchor: the branch's rows of the eight tables read as JSON from
// PostgreSQL through its socket, one psql for all, its output read whole.
void jsonRead(const QString &branchId)
{
    QString script;
    for (const QString &t : kTables)
        script += QStringLiteral("COPY (SELECT row_to_json(r) FROM public.%1 r WHERE branch_id = '%2' ORDER BY "
                                 "server_at) TO STDOUT;\n")
                      .arg(t, branchId);
    QProcess psql;
    psql.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                        QStringLiteral("ON_ERROR_STOP=1"), LocalBackend::instance().serviceConnection(),
                                        QStringLiteral("-f"), QStringLiteral("-")});
    psql.write(script.toUtf8());
    psql.closeWriteChannel();
    qint64 bytes = 0;
    while (psql.state() != QProcess::NotRunning || psql.bytesAvailable() > 0) {
        psql.waitForReadyRead(100);
        bytes += psql.readAllStandardOutput().size();
    }
    if (psql.exitCode() != 0 || bytes == 0)
        die(QStringLiteral("the JSON read failed: ") + QString::fromUtf8(psql.readAllStandardError()));
}

// With VARNOD_BENCH_PLAN=1: PostgreSQL's plan of a page of the pull as the
// branch's account asks it (its role, its row-level security), for a table
// whose rows fill many pages, from the middle of them, naming the branch as
// each page of the pull does.
void pagePlan(const QString &username, const QString &branchId, const QString &table)
{
    const QString sql = QStringLiteral(
        "BEGIN;\n"
        "SELECT set_config('request.jwt.claims', json_build_object('sub', a.id, 'role', 'authenticated')::text, true) "
        "FROM public.accounts a WHERE a.username = '%1';\n"
        "SET LOCAL ROLE authenticated;\n"
        "SELECT server_at AS mid FROM public.%2 WHERE branch_id = '%3' ORDER BY server_at "
        "OFFSET (SELECT count(*) / 2 FROM public.%2 WHERE branch_id = '%3') LIMIT 1 "
        "\\gset\n"
        "EXPLAIN (ANALYZE, BUFFERS) SELECT coalesce(json_agg(_r), '[]'::json)::text, count(*)::text, "
        "CASE WHEN count(*) = 1 THEN (json_agg(_r) -> 0)::text END FROM (SELECT _s0.* FROM public.%2 _s0 "
        "WHERE _s0.branch_id = '%3' AND _s0.server_at > :'mid' ORDER BY _s0.server_at ASC LIMIT 1000) _r;\n"
        "ROLLBACK;\n").arg(username, table, branchId);
    QProcess psql;
    psql.setProcessChannelMode(QProcess::MergedChannels);
    psql.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), LocalBackend::instance().serviceConnection(),
                                        QStringLiteral("-f"), QStringLiteral("-")});
    psql.write(sql.toUtf8());
    psql.closeWriteChannel();
    psql.waitForFinished(60000);
    std::printf("\nA page of %s as the branch reads it:\n%s", qPrintable(table), psql.readAll().constData());
}

QString errorOf()
{
    return Cloud::instance().lastError();
}

// What the command line asked for: `years=N` (1 to 10: 1, 5 and 10 up to N;
// both 1 and 5 unless named), `pairs=N` (7 unless named), `download` to leave
// the upload out, `quiet` with `minutes=M` for a quiet device.
struct Options
{
    QList<int> years{1, 5};
    int pairs = 7;
    bool upload = true;
    bool quiet = false;
    int minutes = 3;
};
Options &options()
{
    static Options o;
    return o;
}

double loadAverage()
{
    double l[1] = {0};
    return getloadavg(l, 1) == 1 ? l[0] : -1;
}

// A branch's first upload of kTotalRows rows, five times into new branches.
void firstUploads(const Credentials &admin)
{
    Phase write, push;
    QList<double> uploads;
    for (int run = 0; run < kUploads; ++run) {
        const Credentials branch = branchAccount(admin, run);
        device(QStringLiteral("one%1").arg(run));
        signIn(branch);
        write = timed(writeRows);
        const qint64 waiting = Repo::instance().pendingTotal();
        if (waiting != kTotalRows)
            die(QStringLiteral("%1 rows wait, not %2").arg(waiting).arg(kTotalRows));
        push = timed([] {
            try {
                testing_support::waitFor(Cloud::instance().push(kTables, false, {QStringLiteral("reader_days")}));
            } catch (const std::exception &e) {
                die(QStringLiteral("push: %1").arg(QString::fromUtf8(e.what())));
            }
        });
        uploads.append(push.wall);
        if (Repo::instance().pendingTotal() != 0)
            die(QStringLiteral("rows still wait after the upload"));
    }
    std::printf("\nFirst upload of %d rows on loopback (seconds)\n", kTotalRows);
    std::printf("%-44s %8s %8s %8s %8s\n", "phase", "wall", "client", "stand-in", "postgres");
    const auto line = [](const char *what, const Phase &p) {
        std::printf("%-44s %8.2f %8.2f %8.2f %8.2f\n", what, p.wall, p.client, p.standin, p.postgres);
    };
    line("write the rows into device 1's store", write);
    line("device 1: upload (passes of 500, the last run)", push);
    std::printf("wall = elapsed; the others are CPU seconds of this process, the stand-in and PostgreSQL\n");
    std::printf("Upload of the %d rows, median of %d first uploads: %.2f s, %.0f rows/s (aim: under 5; runs:",
                kTotalRows, int(uploads.size()), median(uploads), kTotalRows / median(uploads));
    for (double u : uploads)
        std::printf(" %.2f", u);
    std::printf(")\n");
}

// The rows of each table in the store.
QMap<QString, qint64> counts()
{
    QMap<QString, qint64> n;
    for (const QString &t : kTables)
        n.insert(t, Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)));
    return n;
}

// The store emptied as a device's first download meets it: no rows, and a
// file without the free pages of the rows wiped (a new device's store has
// none).
void emptyStore()
{
    Repo &repo = Repo::instance();
    repo.wipeData();
    repo.exec(QStringLiteral("VACUUM"));
    repo.queryOne(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

qint64 total(const QMap<QString, qint64> &n)
{
    qint64 sum = 0;
    for (qint64 v : n)
        sum += v;
    return sum;
}

// A branch of `years` years (bench/branch_year.h) uploaded by one device; a
// second device's first run downloads it, then the download from an emptied
// store is paired with its anchor, first and second by turns.
void download(const Credentials &admin, int years)
{
    const Credentials branch = branchAccount(admin, 100 + years);
    device(QStringLiteral("seed%1").arg(years));
    signIn(branch);
    branch_year::fill(Repo::instance(), years);
    const QMap<QString, qint64> seeded = counts();
    const qint64 rows = total(seeded);
    // A run uploads at most 20,000 rows of a table: as many runs as it takes.
    const Phase upload = timed([] {
        for (int run = 0; run < 40 && Repo::instance().pendingTotal() > 0; ++run) {
            settle();
            testing_support::waitFor(Cloud::instance().sync());
            if (!errorOf().isEmpty())
                die(QStringLiteral("upload: ") + errorOf());
        }
    });
    if (Repo::instance().pendingTotal() != 0)
        die(QStringLiteral("rows still wait after the upload"));

    device(QStringLiteral("down%1").arg(years));
    const Phase firstRun = timed([&] { signIn(branch); });
    if (!errorOf().isEmpty())
        die(QStringLiteral("first run: ") + errorOf());
    if (counts() != seeded)
        die(QStringLiteral("%1 rows came down, not %2").arg(total(counts())).arg(rows));

    const QString branchId = Repo::instance().setting(QStringLiteral("branch_id"));
    QList<double> pulls, anchors, stalls;
    Phase pull;
    const double load0 = loadAverage();
    for (int pair = 0; pair < options().pairs; ++pair) {
        const auto anchor = [&] { anchors.append(timed([&] { jsonRead(branchId); }).wall); };
        if (pair % 2 == 0)
            anchor();
        emptyStore();
        // The event loop's longest step meanwhile: a 1 ms timer's longest gap.
        QTimer beat;
        QElapsedTimer since;
        qint64 worst = 0;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            worst = std::max(worst, since.nsecsElapsed());
            since.restart();
        });
        beat.start(1);
        since.start();
        // Runs one after the other, as the program's do while a pull stops
        // at its cap of pages (ten years hold more than one run's pages).
        pull = timed([&] {
            for (int run = 0; run < 20 && (run == 0 || counts() != seeded); ++run)
                testing_support::waitFor(Cloud::instance().pull(kTables));
        });
        beat.stop();
        stalls.append(double(std::max(worst, since.nsecsElapsed())) / 1e6);
        pulls.append(pull.wall);
        if (pair % 2 == 1)
            anchor();
        if (counts() != seeded)
            die(QStringLiteral("the download brought %1 rows, not %2").arg(total(counts())).arg(rows));
        if (Repo::instance().pendingTotal() != 0)
            die(QStringLiteral("the download left rows waiting"));
    }
    const double load1 = loadAverage();

    // Its two halves: fetching the pages, and applying them.
    QList<QPair<QString, Rows>> pages;
    const Phase fetch = timed([&] {
        BackendClient *client = Cloud::instance().client();
        for (const QString &t : kTables) {
            QString after;
            for (;;) {
                QUrlQuery q;
                q.addQueryItem(QStringLiteral("select"), QStringLiteral("*"));
                if (!after.isEmpty())
                    q.addQueryItem(QStringLiteral("server_at"), BackendClient::filter("gt", after));
                q.addQueryItem(QStringLiteral("order"), QStringLiteral("server_at.asc"));
                q.addQueryItem(QStringLiteral("limit"), QStringLiteral("1000"));
                const QJsonArray got = await(client->select(t, q));
                if (got.isEmpty())
                    break;
                pages.append({t, storeRows(got)});
                after = got.last().toObject().value(QStringLiteral("server_at")).toString();
                if (got.size() < 1000)
                    break;
            }
        }
    });
    emptyStore();
    // As the pull applies them: up to ten pages of a table in one call.
    const Phase apply = timed([&] {
        for (qsizetype i = 0; i < pages.size();) {
            Rows rows;
            const QString &t = pages.at(i).first;
            for (int n = 0; n < 10 && i < pages.size() && pages.at(i).first == t; ++n, ++i)
                rows.append(pages.at(i).second);
            Repo::instance().applyRemote(t, rows);
        }
    });

    std::printf("\nFirst download of %d year(s) of the benchmarks' branch: %lld rows (seconds)\n", years,
                static_cast<long long>(rows));
    std::printf("%-44s %8s %8s %8s %8s\n", "phase", "wall", "client", "stand-in", "postgres");
    const auto line = [](const char *what, const Phase &p) {
        std::printf("%-44s %8.2f %8.2f %8.2f %8.2f\n", what, p.wall, p.client, p.standin, p.postgres);
    };
    line("device 1: upload (its runs)", upload);
    line("device 2: sign-in and its first run", firstRun);
    line("device 2: download alone (Cloud::pull)", pull);
    line("  fetching the pages (HTTP, JSON)", fetch);
    line("  applying them (Repo::applyRemote, 10 pages a call)", apply);
    std::printf("wall = elapsed; the others are CPU seconds of this process, the stand-in and PostgreSQL\n");
    const double p = median(pulls), a = median(anchors);
    std::printf("Download against a JSON read of the same rows, %d pairs in turns (anchor first on even pairs), "
                "load average %.2f -> %.2f\n",
                int(pulls.size()), load0, load1);
    std::printf("  pairs (pull / anchor):");
    for (int i = 0; i < pulls.size(); ++i)
        std::printf(" %.2f/%.2f", pulls.at(i), anchors.at(i));
    std::printf("\n  Cloud::pull into an emptied store            %8.2f  (%.0f rows/s)\n", p, rows / p);
    std::printf("  the event loop's longest step in the pull    %8.1f ms median, %.1f ms worst\n", median(stalls),
                *std::max_element(stalls.cbegin(), stalls.cend()));
    std::printf("  COPY (SELECT row_to_json ...) through psql   %8.2f\n", a);
    std::printf("  ratio                                        %8.2f (aim: at most 3)\n", p / a);
    if (qEnvironmentVariableIntValue("VARNOD_BENCH_PLAN") == 1)
        pagePlan(branch.username, branchId, QStringLiteral("reader_rows"));
    std::fflush(stdout);
}

// The ranges of the register the administrator uploads for the quiet
// device's branch: every other serial, so each is a range (a row) of its own.
constexpr int kRegisterRanges = 10000;

// A register of kRegisterRanges runs (every other serial, so each is a range
// of its own) uploaded for `branchId` through the calls the register page
// makes, by the program administrator (who alone uploads registers), made
// once by the director the administrator makes, each on an office device of
// their own.
void uploadRegister(const Credentials &admin, const QString &branchId)
{
    static std::optional<Credentials> sysadmin;
    if (!sysadmin) {
        try {
            device(QStringLiteral("office-director"));
            signIn(admin);
            const Credentials director = await(Cloud::instance().management().makeDirector());
            device(QStringLiteral("office-sysadmin"));
            signIn(director);
            sysadmin = await(Cloud::instance().management().makeSysadmin());
        } catch (const RepoError &e) {
            die(QStringLiteral("the program administrator: ") + e.message());
        }
    }
    device(QStringLiteral("office-register%1").arg(branchId));
    signIn(*sysadmin);
    registry::RegisterFile file;
    for (int i = 0; i < kRegisterRanges; ++i)
        file.accounts.append(QString::fromLatin1(register_workbooks::account("250101", 2 * i)));
    try {
        await(Cloud::instance().management().uploadRegister(branchId, std::move(file), QStringLiteral("سجل القياس.xlsx"),
                                                            false));
    } catch (const RepoError &e) {
        die(QStringLiteral("the register's upload: ") + e.message());
    }
}

qint64 rangesHeld()
{
    return Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM account_ranges"));
}

// A device with nothing to send after its branch's first upload, a register
// uploaded for the branch and its own first download: the program's own
// periodic runs (every 45 s) for `minutes`, and the CPU that each minute cost
// this process, the stand-in and PostgreSQL. The first runs ask again for
// what was stamped in the overlap; the rest have nothing new to fetch.
void quiet(const Credentials &admin, int years)
{
    const Credentials branch = branchAccount(admin, 200 + years);
    device(QStringLiteral("quietseed%1").arg(years));
    signIn(branch);
    branch_year::fill(Repo::instance(), years);
    for (int run = 0; run < 40 && Repo::instance().pendingTotal() > 0; ++run) {
        settle();
        testing_support::waitFor(Cloud::instance().sync());
        if (!errorOf().isEmpty())
            die(QStringLiteral("upload: ") + errorOf());
    }
    uploadRegister(admin, Repo::instance().setting(QStringLiteral("branch_id")));
    device(QStringLiteral("quiet%1").arg(years));
    signIn(branch); // its first run: the download
    if (!errorOf().isEmpty())
        die(QStringLiteral("first run: ") + errorOf());
    const qint64 rows = total(counts());
    if (rangesHeld() < kRegisterRanges)
        die(QStringLiteral("the register came down as %1 ranges, not %2").arg(rangesHeld()).arg(kRegisterRanges));
    std::printf("\nA quiet device after a register of %d ranges uploaded for its branch and its download of %d "
                "year(s) (%lld rows): the program's own runs (every 45 s) for %d minutes, load average %.2f\n",
                kRegisterRanges, years, static_cast<long long>(rows), options().minutes, loadAverage());
    std::printf("%-10s %6s %10s %10s %10s %10s\n", "minute", "runs", "client s", "stand-in s", "postgres s", "s a run");
    // Each minute's CPU read at its end; the runs counted as they end. The
    // loop sleeps until the minute's end: a timer that looked in on the runs
    // would wake it 20 times a second and be most of a quiet minute's CPU.
    QElapsedTimer clock;
    clock.start();
    int runs = 0;
    const QMetaObject::Connection counting =
        QObject::connect(&Cloud::instance(), &Cloud::runEnded, &Cloud::instance(), [&runs] { ++runs; });
    double c0 = ownCpu();
    ServerCpu s0 = serverCpu();
    for (int minute = 1; minute <= options().minutes; ++minute) {
        const qint64 end = qint64(minute) * 60000;
        QEventLoop loop;
        QTimer::singleShot(std::max<qint64>(0, end - clock.elapsed()), &loop, &QEventLoop::quit);
        loop.exec();
        const double c1 = ownCpu();
        const ServerCpu s1 = serverCpu();
        const double client = c1 - c0, standin = s1.standin - s0.standin, postgres = s1.postgres - s0.postgres;
        std::printf("%-10d %6d %10.3f %10.3f %10.3f %10.3f\n", minute, runs, client, standin, postgres,
                    runs > 0 ? (client + standin + postgres) / runs : 0.0);
        std::fflush(stdout);
        c0 = c1;
        s0 = s1;
        runs = 0;
        if (!errorOf().isEmpty())
            die(QStringLiteral("quiet run: ") + errorOf());
        if (Repo::instance().pendingTotal() != 0)
            die(QStringLiteral("a quiet device has rows to send"));
    }
    QObject::disconnect(counting);
    if (total(counts()) != rows)
        die(QStringLiteral("the quiet runs changed the store"));
    if (rangesHeld() < kRegisterRanges)
        die(QStringLiteral("the quiet runs lost the register's ranges"));
}

void BM_FirstSync(benchmark::State &state)
{
    if (!LocalBackend::instance().ok())
        die(QStringLiteral("local backend: ") + LocalBackend::instance().error());
    const Credentials admin = adminAccount();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (options().quiet) {
            for (int years : options().years)
                quiet(admin, years);
        } else {
            if (options().upload)
                firstUploads(admin);
            for (int years : options().years)
                download(admin, years);
        }
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
}

BENCHMARK(BM_FirstSync)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "Asia/Baghdad");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a.startsWith("years="))
            options().years = branch_year::agesUpTo(branch_year::yearsOf(argc, argv));
        else if (a.startsWith("pairs="))
            options().pairs = std::max(1, a.mid(6).toInt());
        else if (a == "download")
            options().upload = false;
        else if (a == "quiet")
            options().quiet = true;
        else if (a.startsWith("minutes="))
            options().minutes = std::max(1, a.mid(8).toInt());
    }
    // `single`: at the age named alone.
    if (std::any_of(argv + 1, argv + argc, [](const char *a) { return QByteArray(a) == "single"; }))
        options().years = {branch_year::yearsOf(argc, argv)};
    // A quiet device is measured after a year unless named.
    if (options().quiet &&
        std::none_of(argv + 1, argv + argc, [](const char *a) { return QByteArray(a).startsWith("years="); }))
        options().years = {1};
    std::printf("years:");
    for (const int y : options().years)
        std::printf(" %d", y);
    std::printf("\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Cloud::instance().resetForTests();
    Repo::instance().resetForTests();
    LocalBackend::instance().stop();
    return 0;
}
