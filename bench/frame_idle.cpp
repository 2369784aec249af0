// Idle cost of the frame: the shell on the drifting backdrop, left alone for
// ten seconds offscreen. Prints the process's CPU time over that span as a
// share of one core, and how often the backdrop painted.
#include "core/platform/platform.h"
#include "data/store/repo.h"
#include "main.h"
#include "ui/frame/motion.h"
#include "ui/frame/shell.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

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
    std::printf("idle %.1f s: cpu %.3f s = %.2f %% of one core; backdrop painted %d times (%.1f/s); drifting %s\n",
                secs, cpu, 100.0 * cpu / secs, counter.paints, counter.paints / secs,
                drifting ? "yes" : "no");
    return 0;
}
