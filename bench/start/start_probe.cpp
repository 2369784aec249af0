// One start of the program for bench_startup: the entry the varnod
// executable runs (varnodMain) over the same libraries, with a watcher that
// reports the first frame and ends the run there as the program ends; a traced start (see
// traceStart) goes on for a second, to show what follows. With
// VARNOD_START_HOME set the run goes on until the home is built and reports
// it too ("home" on stdout). The support folder comes from XDG_DATA_HOME, as
// for the program itself.
#include "first_frame.h"
#include "app/main.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// With VARNOD_START_TRACE holding the launch time (the steady clock's
// nanoseconds, as bench_startup sets it), each step of the start goes to
// stderr in ms since the launch.
void printStep(const char *step)
{
    static const qint64 launched = qgetenv("VARNOD_START_TRACE").toLongLong();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const qint64 ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    std::fprintf(stderr, "%7.1f ms  %s\n", (ns - launched) / 1e6, step);
}

bool framed = false;
bool homeBuilt = false;

// The run ends there, as the program ends after its loop (endRun), so that
// the next start meets what a closed program leaves; with
// VARNOD_START_KILLED set, as a killed one leaves it (its log and its lock).
[[noreturn]] void endHere()
{
    if (qEnvironmentVariableIsEmpty("VARNOD_START_KILLED"))
        endRun();
    std::_Exit(0);
}

// The untraced start that waits for the home: ends at whichever of the first
// frame and the home comes last.
void homeStep(const char *step)
{
    if (std::strcmp(step, "home") != 0)
        return;
    homeBuilt = true;
    std::printf("home\n");
    std::fflush(stdout);
    if (framed)
        endHere();
}

// Called inside QApplication's constructor, before varnodMain goes on.
void watch()
{
    new first_frame::Watcher([] {
        framed = true;
        if (qEnvironmentVariableIsEmpty("VARNOD_START_TRACE")) {
            if (!qEnvironmentVariableIsEmpty("VARNOD_START_HOME") && !homeBuilt)
                return true;
            endHere();
        }
        traceStart("first frame");
        QTimer::singleShot(1000, [] { endHere(); });
        return true;
    });
}

} // namespace

int main(int argc, char **argv)
{
    if (qgetenv("VARNOD_START_TRACE").toLongLong() > 0)
        setStartListener(printStep);
    else if (!qEnvironmentVariableIsEmpty("VARNOD_START_HOME"))
        setStartListener(homeStep);
    qAddPreRoutine(watch);
    return varnodMain(argc, argv);
}
