// A branch's first synchronisation of 50,000 rows against the local stand-in
// on loopback: one device uploads them (five times, each into a new branch,
// with the median), a fresh device of the last branch downloads them. Prints where the time goes: the upload, the download (and
// within it the fetching of pages and the store's applying of them), and the
// CPU that the stand-in and PostgreSQL spent meanwhile. Then five pairs of
// the download into an emptied store against its anchor, the same rows read
// as JSON from PostgreSQL, with their medians and ratio.
//
// Run: build/bench_first_sync   (needs build/backend/varnod-standin and the
// PostgreSQL server binaries; VARNOD_SOURCE_DIR/VARNOD_BUILD_DIR as for the
// tests when run from elsewhere)

#include "backend_fixture.h"
#include "wait_for.h"

#include "core/platform/platform.h"
#include "core/platform/secure_store.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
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
        return await(Cloud::instance().makeAdmin());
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
        const QJsonObject o = await(Cloud::instance().accountsCall(body));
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

constexpr int kPairs = 5;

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

QString errorOf()
{
    return Cloud::instance().lastError();
}

void BM_FirstSync(benchmark::State &state)
{
    if (!LocalBackend::instance().ok())
        die(QStringLiteral("local backend: ") + LocalBackend::instance().error());
    const Credentials admin = adminAccount();

    Phase write, push, echo, firstRun, pull, fetch, apply;
    QList<double> pulls, anchors, uploads;
    qint64 pulledRows = 0;
    for (auto _ : state) {
        // ---- device 1: writes its rows and uploads them, into a new branch
        // each time (a first upload meets no rows on the server); the last
        // branch goes on to the download.
        Credentials branch;
        for (int run = 0; run < kPairs; ++run) {
            branch = branchAccount(admin, run);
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
        // The same run's download then meets the echoes of those rows.
        echo = timed([] { testing_support::waitFor(Cloud::instance().pull(kTables)); });

        // ---- device 2: signs in and its first run downloads everything
        device(QStringLiteral("two"));
        firstRun = timed([&] { signIn(branch); });
        if (!errorOf().isEmpty())
            die(QStringLiteral("first run: ") + errorOf());
        for (const QString &t : kTables)
            pulledRows += Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t));
        if (pulledRows != kTotalRows)
            die(QStringLiteral("%1 rows came down, not %2").arg(pulledRows).arg(kTotalRows));

        // The download alone, from an emptied store, paired run by run with
        // the anchor: the same rows read as JSON straight from PostgreSQL.
        const QString branchId = Repo::instance().setting(QStringLiteral("branch_id"));
        for (int pair = 0; pair < kPairs; ++pair) {
            anchors.append(timed([&] { jsonRead(branchId); }).wall);
            Repo::instance().wipeData();
            pull = timed([] { testing_support::waitFor(Cloud::instance().pull(kTables)); });
            pulls.append(pull.wall);
            if (Repo::instance().pendingTotal() != 0)
                die(QStringLiteral("the download left rows waiting"));
        }

        // Its two halves: fetching the pages, and applying them.
        QList<QPair<QString, Rows>> pages;
        fetch = timed([&] {
            BackendClient *client = Cloud::instance().client();
            for (const QString &t : kTables) {
                QString after;
                for (;;) {
                    QUrlQuery q;
                    q.addQueryItem(QStringLiteral("select"), QStringLiteral("*"));
                    if (!after.isEmpty())
                        q.addQueryItem(QStringLiteral("server_at"),
                                       QStringLiteral("gt.") +
                                           QString(after).replace(QLatin1Char('+'), QStringLiteral("%2B")));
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
        Repo::instance().wipeData();
        apply = timed([&] {
            for (const auto &[t, rows] : pages)
                Repo::instance().applyRemote(t, rows);
        });
        state.SetIterationTime(push.wall + firstRun.wall);
    }
    state.counters["rows"] = kTotalRows;
    state.counters["push_s"] = push.wall;
    state.counters["first_run_s"] = firstRun.wall;
    state.counters["pull_s"] = pull.wall;
    state.counters["apply_s"] = apply.wall;
    state.counters["standin_cpu_s"] = push.standin + firstRun.standin;
    state.counters["postgres_cpu_s"] = push.postgres + firstRun.postgres;

    std::printf("\nFirst synchronisation of %d rows on loopback (seconds)\n", kTotalRows);
    std::printf("%-44s %8s %8s %8s %8s\n", "phase", "wall", "client", "stand-in", "postgres");
    const auto line = [](const char *what, const Phase &p) {
        std::printf("%-44s %8.2f %8.2f %8.2f %8.2f\n", what, p.wall, p.client, p.standin, p.postgres);
    };
    line("write the rows into device 1's store", write);
    line("device 1: upload (passes of 500, the last run)", push);
    line("device 1: download of its own echoes", echo);
    line("device 2: sign-in and its first run", firstRun);
    line("device 2: download alone (Cloud::pull)", pull);
    line("  fetching the pages (HTTP, JSON)", fetch);
    line("  applying them (Repo::applyRemote)", apply);
    std::printf("wall = elapsed; the others are CPU seconds of this process, the stand-in and PostgreSQL\n");
    std::printf("upload %.0f rows/s, download %.0f rows/s\n", kTotalRows / push.wall, kTotalRows / pull.wall);
    const double p = median(pulls), a = median(anchors);
    std::printf("\nDownload of the %d rows against a JSON read of them, %d pairs (medians, seconds)\n", kTotalRows,
                int(pulls.size()));
    std::printf("  Cloud::pull into an emptied store            %8.2f\n", p);
    std::printf("  COPY (SELECT row_to_json ...) through psql   %8.2f\n", a);
    std::printf("  ratio                                        %8.2f (aim: at most 3)\n", p / a);
    std::printf("Upload of the %d rows, median of %d first uploads: %.2f s (aim: under 5; runs:", kTotalRows,
                int(uploads.size()), median(uploads));
    for (double u : uploads)
        std::printf(" %.2f", u);
    std::printf(")\n");
}

BENCHMARK(BM_FirstSync)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", "Asia/Baghdad");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Cloud::instance().resetForTests();
    Repo::instance().resetForTests();
    LocalBackend::instance().stop();
    return 0;
}
