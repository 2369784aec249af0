// Idle cost of the frame: the branch home in the shell on the drifting
// backdrop, left alone (ten seconds, or the seconds given) offscreen. Prints
// the process's CPU time over that span as a share of one core, the UI
// thread's wake-ups a second (its context switches) and how often the
// backdrop painted, after the same for a bare window (the anchor).
#include "core/platform/platform.h"
#include "data/store/repo.h"
#include "main.h"
#include "ui/frame/motion.h"
#include "ui/frame/shell.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

// Context switches of the UI thread so far: each is a wake-up.
long long wakeUps()
{
    QFile f(QStringLiteral("/proc/thread-self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    long long n = 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
            n += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    return n;
}

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QTemporaryDir dir;
    platform::setSupportDir(dir.path());
    Repo::instance().open(QDir(dir.path()).filePath(QStringLiteral("varnod.db")));
    Repo::instance().saveSettings({{QStringLiteral("account_role"), QStringLiteral("branch")},
                                   {QStringLiteral("theme"), QStringLiteral("light")}});
    const int seconds = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 10;

    // The anchor: a bare window idle for as long.
    {
        QWidget bare;
        bare.resize(1360, 860);
        bare.show();
        QElapsedTimer settleBare;
        settleBare.start();
        while (settleBare.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const double cpu0 = cpuSeconds();
        const long long wake0 = wakeUps();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(seconds * 1000, &app, [] { QCoreApplication::quit(); });
        app.exec();
        const double secs = wall.elapsed() / 1000.0;
        std::printf("bare window idle %.1f s: cpu %.2f %% of one core, %.1f wake-ups/s\n", secs,
                    100.0 * (cpuSeconds() - cpu0) / secs, (wakeUps() - wake0) / secs);
    }

    VarnodApp root;
    root.resize(1360, 860);
    root.show();
    PaintCounter counter;
    root.backdrop()->installEventFilter(&counter);

    // Let the intro end and the first frames settle.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 4500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    counter.paints = 0;
    const double cpu0 = cpuSeconds();
    const long long wake0 = wakeUps();
    QElapsedTimer wall;
    wall.start();
    bool drifting = false;
    QTimer::singleShot(seconds * 1000, &app, [&] {
        drifting = root.backdrop()->drifting();
        QCoreApplication::quit();
    });
    app.exec();
    const double cpu = cpuSeconds() - cpu0;
    const double secs = wall.elapsed() / 1000.0;
    std::printf("home idle %.1f s: cpu %.3f s = %.2f %% of one core, %.1f wake-ups/s; backdrop painted %d times "
                "(%.1f/s); drifting %s\n",
                secs, cpu, 100.0 * cpu / secs, (wakeUps() - wake0) / secs, counter.paints, counter.paints / secs,
                drifting ? "yes" : "no");
    return 0;
}
