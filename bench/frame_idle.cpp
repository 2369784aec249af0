// Idle cost of the frame: each role's home in the shell on the drifting
// backdrop over a year of the benchmarks' branch (branch_year.h), left alone
// (ten seconds a role, or the seconds given) offscreen, in seven spans taken
// in turns with a bare window's (the anchor; the bare window first on even
// spans, the home first on odd ones, the other one hidden meanwhile, half a
// second to settle after each show). Prints, per role, the process's CPU time
// over the spans as a share of one core (the median span and the whole), the
// UI thread's wake-ups a second (its context switches) and how often the
// backdrop painted, with the same for the bare window.
//
//   bench_frame_idle [seconds] [pairs=N] [years=N] [roles=branch,reader,...]
#include "branch_year.h"
#include "core/platform/platform.h"
#include "data/store/repo.h"
#include "app/main.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include "screen_bench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QEvent>
#include <QFile>
#include <QMap>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QStringList>

#include <algorithm>
#include <vector>
#include <cstdio>
#include <functional>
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

// With VARNOD_BENCH_WHO=1: which objects take timer events and which widgets
// paint while idle, by class and name.
class WhoWakes : public QObject
{
public:
    QMap<QString, int> timers, paints;
    bool on = false;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!on)
            return false;
        const QString who = QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(' ') + o->objectName();
        if (e->type() == QEvent::Timer)
            ++timers[who];
        else if (e->type() == QEvent::Paint)
            ++paints[who];
        return false;
    }
};

// The time each widget class spends in its own paint events (children are
// painted in paint events of their own, so nothing is counted twice).
class PaintTimingApp : public QApplication
{
public:
    using QApplication::QApplication;
    bool timing = false;
    bool countSwitches = false; // also the UI thread's switches in each paint (reading them costs)
    QMap<QString, qint64> paintNs;
    QMap<QString, qint64> paintSwitches;
    // CPU spent in the idle steps' timer events and in the window's updates
    // (paint and flush), against the whole: the rest is the event loop.
    double stepCpu = 0, updateCpu = 0;
    QList<double> updates;

    bool notify(QObject *o, QEvent *e) override
    {
        if (timing && (e->type() == QEvent::Timer || e->type() == QEvent::UpdateRequest)) {
            const double c0 = cpuSeconds();
            const bool r = QApplication::notify(o, e);
            (e->type() == QEvent::Timer ? stepCpu : updateCpu) += cpuSeconds() - c0;
            if (e->type() == QEvent::UpdateRequest)
                updates.append((cpuSeconds() - c0) * 1000);
            return r;
        }
        if (!timing || e->type() != QEvent::Paint)
            return QApplication::notify(o, e);
        const long long s0 = countSwitches ? wakeUps() : 0;
        QElapsedTimer t;
        t.start();
        const bool r = QApplication::notify(o, e);
        const qint64 ns = t.nsecsElapsed();
        const QString who = QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(' ') + o->objectName();
        paintNs[who] += ns;
        if (countSwitches)
            paintSwitches[who] += wakeUps() - s0;
        return r;
    }
};

} // namespace

int main(int argc, char **argv)
{
    screen_bench::offscreenUnlessNamed();
    PaintTimingApp app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QTemporaryDir dir;
    Repo &repo = screen_bench::openStore(dir);
    const int years = branch_year::yearsOf(argc, argv);
    branch_year::fill(repo, years);
    repo.saveSettings({{QStringLiteral("account_role"), QStringLiteral("branch")},
                       {QStringLiteral("theme"), QStringLiteral("light")}});
    const int seconds = argc > 1 && QString::fromLatin1(argv[1]).toInt() > 0 ? QString::fromLatin1(argv[1]).toInt() : 10;
    int pairs = 7;
    QStringList roles = {QStringLiteral("branch"), QStringLiteral("reader"), QStringLiteral("auditor"),
                         QStringLiteral("booker"), QStringLiteral("admin"), QStringLiteral("director"),
                         QStringLiteral("sysadmin")};
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a.startsWith("pairs="))
            pairs = std::max(1, a.mid(6).toInt());
        else if (a.startsWith("roles="))
            roles = QString::fromLatin1(a.mid(6)).split(QLatin1Char(','), Qt::SkipEmptyParts);
    }
    const int spanMs = std::max(200, seconds * 1000 / pairs);
    const auto settleFor = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    // One idle span of the loop: CPU seconds, wake-ups, wall seconds.
    struct Span
    {
        double cpu = 0, secs = 0;
        long long wakes = 0;
    };
    // A loop of its own: quitting the application's would close the windows.
    const auto idleSpan = [](int ms, const std::function<void()> &atEnd = {}) {
        Span s;
        QEventLoop loop;
        const double cpu0 = cpuSeconds();
        const long long wake0 = wakeUps();
        QElapsedTimer wall;
        wall.start();
        QTimer::singleShot(ms, &loop, [&] {
            s.cpu = cpuSeconds() - cpu0;
            s.secs = wall.elapsed() / 1000.0;
            s.wakes = wakeUps() - wake0;
            if (atEnd)
                atEnd();
            loop.quit();
        });
        loop.exec();
        return s;
    };

    QWidget bare;
    bare.resize(1360, 860);
    VarnodApp root;
    root.resize(1360, 860);
    root.show();
    PaintCounter counter;
    root.backdrop()->installEventFilter(&counter);
    WhoWakes who;
    const bool listWho = qEnvironmentVariableIntValue("VARNOD_BENCH_WHO") == 1;
    if (listWho)
        app.installEventFilter(&who);

    // Let the intro end and the first frames settle.
    settleFor(4500);

    // VARNOD_BENCH_MOTIONS names the idle motions left moving (logo, toggle,
    // drift; all by default): what each costs alone.
    // Each show starts them again.
    const QString motions = qEnvironmentVariable("VARNOD_BENCH_MOTIONS", QStringLiteral("logo,toggle,drift"));
    const auto stopMotions = [&] {
        if (!motions.contains(QLatin1String("logo")))
            for (ui::LiveLogo *logo : root.findChildren<ui::LiveLogo *>())
                logo->hide(); // a hidden logo stops turning
        if (!motions.contains(QLatin1String("toggle")))
            if (QWidget *toggle = root.findChild<QWidget *>(QStringLiteral("SideToggle")))
                ui::IdleTick::instance().stop(toggle);
        if (!motions.contains(QLatin1String("drift")))
            ui::IdleTick::instance().stop(root.backdrop());
    };
    // The visible logo of the home on screen, if it has one.
    const auto shownLogo = [&]() -> ui::LiveLogo * {
        for (ui::LiveLogo *logo : root.findChildren<ui::LiveLogo *>())
            if (logo->isVisible() && !logo->visibleRegion().isEmpty())
                return logo;
        return nullptr;
    };
    // While the window is still shown (quitting closes it).
    auto measurePieces = [&] {
        // What one repaint of each moving piece costs, through everything
        // beneath it and the flush, as an idle step meets it: after 50 ms of
        // idling (caches as cold as between two steps). CPU time of all
        // threads from the update to the painted and flushed window.
        auto timed = [](const char *what, const std::function<void()> &f) {
            QList<double> v;
            long long switches = 0;
            for (int i = 0; i < 41; ++i) {
                QElapsedTimer pause;
                pause.start();
                while (pause.elapsed() < 50)
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50 - int(pause.elapsed()));
                const long long s0 = wakeUps();
                const double c0 = cpuSeconds();
                f();
                QCoreApplication::sendPostedEvents();
                v << (cpuSeconds() - c0) * 1000;
                switches += wakeUps() - s0;
            }
            std::sort(v.begin(), v.end());
            // A switch of the UI thread while it paints is Qt handing a tall
            // fill or blend to its threads and waiting for them.
            std::printf("  %-40s median %.3f ms, least %.3f ms (cpu), %.1f thread switches\n", what, v[20], v[0],
                        switches / 41.0);
        };
        // The spans' own counts are printed after.
        const QMap<QString, int> spanPaints = who.paints;
        const QMap<QString, qint64> spanNs = app.paintNs;
        ui::LiveLogo *logo = shownLogo();
        auto *toggle = root.findChild<QWidget *>(QStringLiteral("SideToggle"));
        if (logo) {
            // What a step of the logo paints, by widget: as a step, opaque
            // over what it keeps of what lies beneath it.
            const auto step = [logo] {
                logo->setAttribute(Qt::WA_OpaquePaintEvent);
                logo->update();
            };
            app.paintNs.clear();
            app.timing = true;
            who.paints.clear();
            who.on = true;
            for (int i = 0; i < 5; ++i) {
                step();
                QCoreApplication::sendPostedEvents();
            }
            who.on = false;
            app.timing = false;
            for (auto it = who.paints.cbegin(); it != who.paints.cend(); ++it)
                std::printf("    a logo step paints %4.1f x %8.3f ms  %s\n", it.value() / 5.0,
                            app.paintNs.value(it.key()) / 5e6, qPrintable(it.key()));
            timed("logo step", step);
            timed("logo repaint (with all beneath)", [&] { logo->update(); });
        }
        if (toggle)
            timed("side toggle repaint (with all beneath)", [&] { toggle->update(); });
        if (logo && toggle)
            timed("logo and toggle together (one step)", [&] {
                logo->setAttribute(Qt::WA_OpaquePaintEvent);
                logo->update();
                toggle->update();
            });
        // A drift step repaints the window less the cards' opaque faces:
        // which widgets it costs.
        timed("whole window repaint", [&] { root.backdrop()->update(); });
        const QRegion drift = root.backdrop()->driftRegion();
        std::printf("  a drift step repaints %d rectangles, %.1f %% of the window\n", int(drift.rectCount()),
                    100.0 * [&] {
                        qint64 a = 0;
                        for (const QRect &r : drift)
                            a += qint64(r.width()) * r.height();
                        return double(a);
                    }() / (qint64(root.backdrop()->width()) * root.backdrop()->height()));
        app.paintNs.clear();
        app.paintSwitches.clear();
        app.timing = true;
        timed("drift step", [&] { root.backdrop()->update(drift); });
        app.countSwitches = true;
        for (int i = 0; i < 5; ++i) {
            root.backdrop()->update(drift);
            QCoreApplication::sendPostedEvents();
        }
        app.countSwitches = false;
        app.timing = false;
        QList<QPair<qint64, QString>> costs;
        for (auto it = app.paintNs.cbegin(); it != app.paintNs.cend(); ++it)
            costs.append({it.value(), it.key()});
        std::sort(costs.begin(), costs.end(), std::greater<>());
        for (qsizetype i = 0; i < std::min<qsizetype>(costs.size(), 12); ++i)
            std::printf("    %8.3f ms a repaint, %4.1f thread switches  %s\n", costs[i].first / 46e6,
                        app.paintSwitches.value(costs[i].second) / 5.0, qPrintable(costs[i].second));
        if (logo) {
            QImage img(logo->size(), QImage::Format_ARGB32_Premultiplied);
            QList<double> own;
            for (int i = 0; i < 41; ++i) {
                const double c0 = cpuSeconds();
                QPainter p(&img);
                logo->paintTurned(p, 1.0 + i / 100.0);
                p.end();
                own << (cpuSeconds() - c0) * 1000;
            }
            std::sort(own.begin(), own.end());
            std::printf("  %-40s median %.3f ms, least %.3f ms (cpu)\n", "logo's own turned paint", own[20], own[0]);
            own.clear();
            for (int i = 0; i < 41; ++i) {
                const double c0 = cpuSeconds();
                QPainter p(&img);
                p.setOpacity(0.12);
                ui::LogoPainter lp;
                lp.threeD = true;
                lp.rotation = 1.0 + i / 100.0;
                lp.paint(p, QRectF(img.rect()));
                p.end();
                own << (cpuSeconds() - c0) * 1000;
            }
            std::sort(own.begin(), own.end());
            std::printf("  %-40s median %.3f ms, least %.3f ms (cpu)\n", "logo as strokes", own[20], own[0]);
        }
        who.paints = spanPaints;
        app.paintNs = spanNs;
    };

    std::printf("every role's home over %d year(s) of the branch, %d spans of %.1f s each in turns with a bare "
                "window\n", years, pairs, spanMs / 1000.0);
    for (const QString &role : roles) {
        repo.saveSettings({{QStringLiteral("account_role"), role}});
        // The root builds the role's home; its entries (the logo draws in
        // for 2.2 s) end.
        settleFor(3000);
        stopMotions();
        if (qEnvironmentVariableIsSet("XP_FILLS"))
            for (QWidget *w : root.findChildren<QWidget *>())
                if (w->isVisible() && (w->autoFillBackground() || w->testAttribute(Qt::WA_StyledBackground)))
                    std::printf("fills %s %s auto %d styled %d size %dx%d parent %s\n", w->metaObject()->className(),
                                qPrintable(w->objectName()), w->autoFillBackground(),
                                w->testAttribute(Qt::WA_StyledBackground), w->width(), w->height(),
                                w->parentWidget() ? w->parentWidget()->metaObject()->className() : "-");
        if (qEnvironmentVariableIntValue("VARNOD_BENCH_DRIFT_CHECK") == 1) {
            // On a real display: the window as the drift's steps left it on
            // screen against the same drift repainted whole (pixels apart,
            // the motions stopped meanwhile).
            // The home before this one goes (only a loop of its own deletes it).
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            settleFor(300);
            ui::IdleTick::instance().stop(root.backdrop());
            // The logo turns by the clock even when stopped: hidden here.
            for (ui::LiveLogo *logo : root.findChildren<ui::LiveLogo *>())
                logo->hide();
            if (QWidget *toggle = root.findChild<QWidget *>(QStringLiteral("SideToggle")))
                ui::IdleTick::instance().stop(toggle);
            root.backdrop()->stepTo(0);
            root.backdrop()->update();
            settleFor(300);
            for (int i = 1; i <= 40; ++i) {
                root.backdrop()->stepTo(i / 40.0);
                settleFor(20);
            }
            settleFor(300);
            const QImage stepped = root.screen()->grabWindow(root.winId()).toImage();
            root.update();
            root.backdrop()->update();
            settleFor(300);
            const QImage whole = root.screen()->grabWindow(root.winId()).toImage();
            qint64 apart = 0;
            int worst = 0;
            for (int y = 0; y < std::min(whole.height(), stepped.height()); ++y)
                for (int x = 0; x < std::min(whole.width(), stepped.width()); ++x) {
                    const QRgb a = whole.pixel(x, y), b = stepped.pixel(x, y);
                    apart += a != b;
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b))});
                }
            std::printf("%-9s drift steps on screen against a whole repaint: %lld pixels apart of %lldx%lld, "
                        "%d levels at most\n",
                        qPrintable(role), apart, qint64(whole.width()), qint64(whole.height()), worst);
            if (!qEnvironmentVariableIsEmpty("VARNOD_BENCH_SHOT")) {
                stepped.save(qEnvironmentVariable("VARNOD_BENCH_SHOT").replace(QStringLiteral("%r"), role + QStringLiteral("-stepped")));
                whole.save(qEnvironmentVariable("VARNOD_BENCH_SHOT").replace(QStringLiteral("%r"), role + QStringLiteral("-whole")));
            }
            continue;
        }
        if (!qEnvironmentVariableIsEmpty("VARNOD_BENCH_SHOT"))
            root.grab().save(qEnvironmentVariable("VARNOD_BENCH_SHOT").replace(QStringLiteral("%r"), role));
        // The spans in turns; the home's own counters run only in its spans.
        Span home, anchor;
        std::vector<double> homeShares, anchorShares;
        bool drifting = false;
        int paints = 0;
        double stepCpu = 0, updateCpu = 0;
        app.updates.clear();
        who.timers.clear();
        who.paints.clear();
        app.paintNs.clear();
        for (int pair = 0; pair < pairs; ++pair) {
            const bool last = pair + 1 == pairs;
            const auto bareSpan = [&] {
                root.hide();
                bare.show();
                settleFor(500);
                const Span s = idleSpan(spanMs);
                anchor.cpu += s.cpu;
                anchor.secs += s.secs;
                anchor.wakes += s.wakes;
                anchorShares.push_back(100.0 * s.cpu / s.secs);
                bare.hide();
            };
            const auto homeSpan = [&](bool measureAfter) {
                root.show();
                stopMotions();
                settleFor(500);
                counter.paints = 0;
                who.on = true;
                app.timing = listWho;
                app.stepCpu = app.updateCpu = 0;
                const Span s = idleSpan(spanMs, [&] {
                    drifting = root.backdrop()->drifting();
                    paints += counter.paints;
                    who.on = false;
                    app.timing = false;
                    stepCpu += app.stepCpu;
                    updateCpu += app.updateCpu;
                    if (measureAfter)
                        measurePieces();
                });
                home.cpu += s.cpu;
                home.secs += s.secs;
                home.wakes += s.wakes;
                homeShares.push_back(100.0 * s.cpu / s.secs);
            };
            // The pieces are measured after the last span of the home, while
            // it is still shown.
            if (pair % 2 == 0) {
                bareSpan();
                homeSpan(listWho && last);
            } else {
                homeSpan(listWho && last);
                bareSpan();
            }
        }
        std::sort(homeShares.begin(), homeShares.end());
        std::sort(anchorShares.begin(), anchorShares.end());
        const double secs = home.secs, cpu = home.cpu;
        const long long wakes = home.wakes;
        std::printf("%-9s home %.2f %% of one core (median span; spans %.2f-%.2f), whole %.1f s %.2f %%, %.1f "
                    "wake-ups/s, backdrop painted %.1f/s%s; bare window %.2f %% (median; whole %.2f %%), %.1f "
                    "wake-ups/s; logo %s\n",
                    qPrintable(role), homeShares[homeShares.size() / 2], homeShares.front(), homeShares.back(), secs,
                    100.0 * cpu / secs, wakes / secs, paints / secs, drifting ? ", drifting" : "",
                    anchorShares[anchorShares.size() / 2], 100.0 * anchor.cpu / anchor.secs,
                    anchor.wakes / anchor.secs, shownLogo() ? "turning" : "none");
        std::fflush(stdout);
        if (listWho) {
            std::printf("  of it: %.3f s in the steps' timers (their updates painted at once included), %.3f s in "
                        "posted window updates\n", stepCpu, updateCpu);
            QList<double> u = app.updates.mid(0, qsizetype(secs * 12));
            std::sort(u.begin(), u.end());
            if (!u.isEmpty())
                std::printf("  window updates: %lld, median %.3f ms, p90 %.3f, max %.3f\n", qsizetype(u.size()) * 1LL,
                            u[u.size() / 2], u[u.size() * 9 / 10], u.last());
            for (auto it = who.timers.cbegin(); it != who.timers.cend(); ++it)
                std::printf("  timer events %6d  %s\n", it.value(), qPrintable(it.key()));
            for (auto it = who.paints.cbegin(); it != who.paints.cend(); ++it)
                std::printf("  paints       %6d  %8.2f ms  %s\n", it.value(), app.paintNs.value(it.key()) / 1e6,
                            qPrintable(it.key()));
        }
    }
    return 0;
}
