// Start-up cost: the time from starting the process to its first frame, and
// the peak memory at that frame, for the sign-in screen and the branch shell,
// each paired run by run against a bare Qt widgets window. Offscreen, a fresh
// store per run; medians of 15 runs.
//
//   bench_startup            runs the pairs and prints the figures
//   bench_startup --child M  one start of mode M (bare, signin, branch)
#include "core/platform/platform.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Reports the first frame of the window on stdout and ends the run: the
// first paint of any widget, reported after the loop turn that paints the
// whole window (the root may be covered by its children and get none).
class FirstFrame : public QObject
{
public:
    explicit FirstFrame(QWidget *) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, [] {
                std::printf("frame %ld\n", peakKb());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

int child(int argc, char **argv, const QByteArray &mode)
{
    if (mode == "bare") {
        QApplication app(argc, argv);
        QWidget w;
        w.resize(1360, 860);
        FirstFrame first(&w);
        w.show();
        return app.exec();
    }
    // With --trace the steps' times go to stderr (where the cost lies).
    QElapsedTimer clock;
    clock.start();
    const bool trace = argc >= 4 && QByteArray(argv[3]) == "--trace";
    auto step = [&](const char *what) {
        if (trace)
            std::fprintf(stderr, "%7.1f ms  %s\n", clock.nsecsElapsed() / 1e6, what);
    };
    // The driver made the store once (a start opens an existing database);
    // without it, a fresh one.
    QTemporaryDir fresh;
    const QString given = qEnvironmentVariable("VARNOD_BENCH_SUPPORT");
    platform::setSupportDir(given.isEmpty() ? fresh.path() : given);
    QApplication app(argc, argv);
    step("QApplication");
    QApplication::setLayoutDirection(Qt::RightToLeft);
    platform::motion();
    Repo::instance().open();
    step("Repo::open");
    if (mode == "branch" && Repo::instance().needsSetup())
        Repo::instance().saveSettings({{QStringLiteral("account_role"), QStringLiteral("branch")},
                                       {QStringLiteral("account_username"), QStringLiteral("BR000001")}});
    Cloud::instance().init();
    step("Cloud::init");
    VarnodApp root;
    step("VarnodApp");
    root.resize(1360, 860);
    FirstFrame first(&root);
    root.show();
    step("show");
    const int rc = app.exec();
    step("first frame");
    return rc;
}

struct Run
{
    double ms = -1;
    long kb = -1;
};

Run once(const QString &self, const QString &mode, const QString &support = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!support.isEmpty())
        env.insert(QStringLiteral("VARNOD_BENCH_SUPPORT"), support);
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(self, {QStringLiteral("--child"), mode});
    Run r;
    while (p.waitForReadyRead(20000)) {
        if (!p.canReadLine())
            continue;
        const QByteArray line = p.readLine();
        if (line.startsWith("frame ")) {
            r.ms = t.nsecsElapsed() / 1e6;
            r.kb = line.mid(6).trimmed().toLong();
            break;
        }
    }
    p.waitForFinished(20000);
    return r;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && QByteArray(argv[1]) == "--child")
        return child(argc, argv, argv[2]);
    QCoreApplication driver(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 15;
    once(self, QStringLiteral("bare")); // warm the page cache
    for (const QString &mode : {QStringLiteral("signin"), QStringLiteral("branch")}) {
        QList<double> app, bare, ratio, appKb, bareKb;
        QTemporaryDir support;
        once(self, mode, support.path()); // makes the store and warms up
        for (int i = 0; i < runs; ++i) {
            const Run a = once(self, mode, support.path());
            const Run b = once(self, QStringLiteral("bare"));
            if (a.ms < 0 || b.ms < 0)
                continue;
            app << a.ms;
            bare << b.ms;
            ratio << a.ms / b.ms;
            appKb << a.kb;
            bareKb << b.kb;
        }
        std::printf("%-7s first frame %6.1f ms, bare Qt window %6.1f ms, ratio %.2f (median of %lld pairs); "
                    "peak memory %.1f MiB against %.1f MiB\n",
                    qPrintable(mode), median(app), median(bare), median(ratio), qsizetype(app.size()) * 1LL,
                    median(appKb) / 1024, median(bareKb) / 1024);
    }
    return 0;
}
