// One start of the program for bench_startup: the entry the varnod
// executable runs (varnodMain) over the same libraries, with a watcher that
// reports the first frame and ends the run there. The support folder comes
// from XDG_DATA_HOME, as for the program itself.
#include "first_frame.h"
#include "main.h"

namespace {

first_frame::Watcher *watcher = nullptr;

// Called inside QApplication's constructor, before varnodMain goes on.
void watch()
{
    watcher = new first_frame::Watcher([] { traceStart("first frame"); });
}

} // namespace

int main(int argc, char **argv)
{
    qAddPreRoutine(watch);
    return varnodMain(argc, argv);
}
