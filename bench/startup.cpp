// Start-up cost: the time from starting the process to its first frame, and
// the peak memory at that frame, for the sign-in screen and for the branch
// shell over a year of data. The program starts through its own entry
// (start_probe: varnodMain over the varnod executable's libraries), each run
// paired with the bare Qt Widgets program (bare_window: Qt Widgets alone) and
// with a bare window in this benchmark's own process, which loads every
// library the program links (the difference is what loading them costs).
// Offscreen; the store is made once per mode and each start opens the one the
// start before it left, as at a real start; medians of 15 runs, the three
// programs started in turns (the program first on even runs, last on odd).
//
//   bench_startup [runs] [years=N] runs the pairs and prints the figures, the
//                                 branch over N years (1 to 5, branch_year.h)
//   bench_startup --trace MODE    one start of MODE (signin, branch) with the
//                                 time of each of its steps since the launch
//   bench_startup --child bare    a bare window in this process
//   bench_startup --child fill D N  N years of a branch in the store of folder D
#include "branch_year.h"
#include "start/first_frame.h"

#include "core/platform/platform.h"
#include "data/store/repo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

int child(int argc, char **argv, const QByteArray &mode)
{
    if (mode == "bare")
        return first_frame::bareWindow(argc, argv);
    if (mode == "fill" && argc >= 4) {
        // Like the program, it ends without closing the store.
        QCoreApplication app(argc, argv);
        platform::setSupportDir(QString::fromLocal8Bit(argv[3]));
        Repo &repo = Repo::instance();
        repo.open();
        branch_year::fill(repo, argc >= 5 ? std::max(1, std::atoi(argv[4])) : 1);
        repo.saveSettings({{QStringLiteral("account_role"), QStringLiteral("branch")},
                           {QStringLiteral("account_username"), QStringLiteral("BR000001")}});
        return 0;
    }
    std::fprintf(stderr, "unknown child mode %s\n", mode.constData());
    return 2;
}

struct Run
{
    double ms = -1;
    long kb = -1;
    double homeMs = -1; // the home built, after the launch (program starts only)
};

// The runtime folder a desktop session gives its programs (Qt wants one).
QString runtimeDir()
{
    static QTemporaryDir dir;
    return dir.path();
}

// A start of `program` until it reports its first frame; with `trace` its
// steps go to this process's stderr.
Run once(const QString &program, const QStringList &args, const QString &data = {}, bool trace = false,
         bool home = false)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    if (!data.isEmpty())
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
    if (home)
        env.insert(QStringLiteral("VARNOD_START_HOME"), QStringLiteral("1"));
    if (trace) {
        const auto launched = std::chrono::steady_clock::now().time_since_epoch();
        env.insert(QStringLiteral("VARNOD_START_TRACE"),
                   QString::number(std::chrono::duration_cast<std::chrono::nanoseconds>(launched).count()));
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    }
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    Run r;
    while (p.waitForReadyRead(20000)) {
        if (!p.canReadLine())
            continue;
        while (p.canReadLine()) {
            const QByteArray line = p.readLine();
            if (line.startsWith("frame ")) {
                r.ms = t.nsecsElapsed() / 1e6;
                r.kb = line.mid(6).trimmed().toLong();
            } else if (line.startsWith("home")) {
                r.homeMs = t.nsecsElapsed() / 1e6;
            }
        }
        if (r.ms >= 0 && (!home || r.homeMs >= 0))
            break;
    }
    p.waitForFinished(20000);
    return r;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A data folder (XDG_DATA_HOME) whose store the mode's starts open.
bool prepare(const QString &self, const QString &probe, const QString &mode, const QString &data, int years)
{
    if (mode == QLatin1String("branch")) {
        // The folder the program takes its support folder from.
        const QString support = QDir(data).filePath(QStringLiteral("varnod/varnod"));
        QProcess fill;
        fill.setProcessChannelMode(QProcess::ForwardedChannels);
        fill.start(self, {QStringLiteral("--child"), QStringLiteral("fill"), support, QString::number(years)});
        if (!fill.waitForFinished(600000) || fill.exitCode() != 0)
            return false;
    }
    return once(probe, {}, data).ms >= 0; // a sign-in start makes its store; both warm up
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && QByteArray(argv[1]) == "--child")
        return child(argc, argv, argv[2]);
    QCoreApplication driver(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const QString dir = QCoreApplication::applicationDirPath();
    const QString probe = QDir(dir).filePath(QStringLiteral("bench_start_probe"));
    const QString bare = QDir(dir).filePath(QStringLiteral("bench_bare_window"));
    const QStringList linked = {QStringLiteral("--child"), QStringLiteral("bare")};

    const int years = branch_year::yearsOf(argc, argv);
    if (argc >= 3 && QByteArray(argv[1]) == "--trace") {
        const QString mode = QString::fromLocal8Bit(argv[2]);
        QTemporaryDir data;
        if (!prepare(self, probe, mode, data.path(), years))
            return 1;
        once(probe, {}, data.path());
        return once(probe, {}, data.path(), true).ms >= 0 ? 0 : 1;
    }

    const int runs = argc >= 2 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 15;
    std::printf("the branch over %d year(s)\n", years);
    once(bare, {}); // warm the page cache
    once(self, linked);
    for (const QString &mode : {QStringLiteral("signin"), QStringLiteral("branch")}) {
        QTemporaryDir data;
        if (!prepare(self, probe, mode, data.path(), years)) {
            std::printf("%s: the store could not be made\n", qPrintable(mode));
            return 1;
        }
        QList<double> app, bareMs, linkedMs, ratio, linkedRatio, appKb, bareKb, homeAfter;
        for (int i = 0; i < runs; ++i) {
            Run a, b, c;
            if (i % 2 == 0) {
                a = once(probe, {}, data.path(), false, true);
                b = once(bare, {});
                c = once(self, linked);
            } else {
                c = once(self, linked);
                b = once(bare, {});
                a = once(probe, {}, data.path(), false, true);
            }
            if (a.ms < 0 || b.ms < 0 || c.ms < 0)
                continue;
            app << a.ms;
            bareMs << b.ms;
            linkedMs << c.ms;
            ratio << a.ms / b.ms;
            linkedRatio << a.ms / c.ms;
            appKb << a.kb;
            bareKb << b.kb;
            if (a.homeMs >= 0)
                homeAfter << std::max(0.0, a.homeMs - a.ms);
        }
        std::printf("%-7s first frame %6.1f ms; bare Qt program %5.1f ms, ratio %.2f; bare window over the "
                    "program's libraries %5.1f ms, ratio %.2f (medians of %lld runs); peak memory %.1f MiB "
                    "against %.1f MiB; the home built %.1f ms after the first frame\n",
                    qPrintable(mode), median(app), median(bareMs), median(ratio), median(linkedMs),
                    median(linkedRatio), qsizetype(app.size()) * 1LL, median(appKb) / 1024, median(bareKb) / 1024,
                    median(homeAfter));
    }
    return 0;
}
