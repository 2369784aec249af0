#pragma once

// What the screen benchmarks share: their start (offscreen, a fresh store,
// the light look), a watch for the first paint, waits on the event loop and
// the median of the runs.

#include "core/platform/platform.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "app/main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace screen_bench {

class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

inline void waitFor(const std::function<bool()> &done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// The pause between two saves, as a person types: `pause=MS` on the command
// line (200 unless named; 0 saves back to back, where every cache stays warm).
inline int pauseOf(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a.startsWith("pause="))
            return std::max(0, a.mid(6).toInt());
    }
    return 200;
}

// Lets the program idle for `ms`, its timers and posted events running as
// they would between two keystrokes; the caller's clock is not running. An
// event loop that sleeps until its timer: processEvents with a time limit
// never waits for events, so a loop over it spins and keeps every cache and
// the processor's clock warm.
inline void pause(int ms)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The machine's load average over 1, 5 and 15 minutes, as /proc/loadavg has it.
inline QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("?");
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() >= 3 ? parts.at(0) + ' ' + parts.at(1) + ' ' + parts.at(2) : QByteArrayLiteral("?");
}

// Runs the posted events and the deferred deletions out, three rounds.
inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

template <typename List> double median(List v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The offscreen platform unless the caller names one; before the QApplication.
inline void offscreenUnlessNamed()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The application of a benchmark: offscreen unless a platform is named
// (chosen before QApplication reads it), right to left.
class BenchApp : public QApplication
{
public:
    BenchApp(int &argc, char **argv)
        : QApplication((offscreenUnlessNamed(), argc), argv)
    {
        setLayoutDirection(Qt::RightToLeft);
    }
};

// A fresh store in `dir`, made the support folder of the run.
inline Repo &openStore(const QTemporaryDir &dir)
{
    platform::setSupportDir(dir.path());
    Repo &repo = Repo::instance();
    repo.open(QDir(dir.path()).filePath(QStringLiteral("varnod.db")));
    return repo;
}

// The bundled fonts and the light look, applied as the program applies it.
inline void programLook()
{
    theme::loadFonts();
    VarnodApp::applyTheme(theme::buildTheme(theme::Brightness::Light, QStringLiteral("Tajawal"), false));
}

// The same look set on the application alone, without the program's own
// hooks (Enter on buttons, the theme's fade).
inline void plainLook(QApplication &app)
{
    theme::loadFonts();
    const theme::Theme t = theme::buildTheme(theme::Brightness::Light, QStringLiteral("Tajawal"), false);
    theme::setCurrent(t);
    app.setStyleSheet(t.styleSheet);
}

} // namespace screen_bench
