// One start of the program for bench_startup: the entry the varnod
// executable runs (varnodMain) over the same libraries, with a watcher that
// reports the first frame and ends the run there; a traced start (see
// traceStart) goes on for a second, to show what follows. The support folder
// comes from XDG_DATA_HOME, as for the program itself.
#include "first_frame.h"
#include "main.h"

namespace {

// Called inside QApplication's constructor, before varnodMain goes on.
void watch()
{
    new first_frame::Watcher([] {
        if (qEnvironmentVariableIsEmpty("VARNOD_START_TRACE"))
            return false;
        traceStart("first frame");
        QTimer::singleShot(1000, [] { std::_Exit(0); });
        return true;
    });
}

} // namespace

int main(int argc, char **argv)
{
    qAddPreRoutine(watch);
    return varnodMain(argc, argv);
}
