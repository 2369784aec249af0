#include "host/host.h"

#include "host/geometry.h"
#include "host/host_window.h"

namespace host {
namespace {

Os *g_os = nullptr;

// A stream reopened on the console; when that fails it follows standard
// output's descriptor instead.
void reopenStream(Os &os, Stream stream)
{
    if (!os.reopenOnConsole(stream))
        os.duplicateOutputOnto(stream == Stream::output ? 1 : 2);
}

} // namespace

Os &os() { return *g_os; }
void setOs(Os *os) { g_os = os; }

void openConsole(const Engine *engine)
{
    Os &s = os();
    if (!s.allocConsole())
        return;
    reopenStream(s, Stream::output);
    reopenStream(s, Stream::error);
    s.syncStdio();
    if (engine)
        engine->resyncOutputStreams();
}

std::vector<std::string> commandArguments()
{
    Os &s = os();
    const auto split = s.splitCommandLine(s.commandLine());
    std::vector<std::string> arguments;
    if (!split)
        return arguments;
    for (std::size_t i = 1; i < split->size(); ++i)
        arguments.push_back(toUtf8((*split)[i].c_str()));
    return arguments;
}

std::u16string dataFolderOf(const std::u16string &modulePath)
{
    const auto slash = modulePath.find_last_of(u"\\/");
    if (slash == std::u16string::npos)
        return {};
    return modulePath.substr(0, slash + 1) + u"data";
}

Project projectFrom(const std::u16string &dataFolder, std::vector<std::string> arguments)
{
    Project p;
    p.assetsPath = dataFolder + u"\\assets";
    p.icuDataPath = dataFolder + u"\\icudtl.dat";
    p.appLibraryPath = dataFolder + u"\\app.dll";
    p.arguments = std::move(arguments);
    return p;
}

int entry()
{
    Os &s = os();
    // The library comes from the executable's own folder, never from the
    // working directory: a program started from a download folder must not
    // load whatever "data\app.dll" lies there. It is loaded first, so that a
    // console opened below can resync the engine's streams.
    const std::u16string data = dataFolderOf(s.modulePath());
    if (data.empty())
        return 1;
    const Handle library =
        s.loadLibrary(data + u"\\app.dll", kLoadLibrarySearchDllLoadDir | kLoadLibrarySearchDefaultDirs);
    if (!library)
        return 1;
    const auto engineEntry = reinterpret_cast<EngineEntry>(s.procAddress(library, kEngineSymbol));
    const Engine *engine = engineEntry ? engineEntry() : nullptr;
    if (!engine || engine->size < sizeof(Engine))
        return 1;
    Plugins plugins{};
    for (std::size_t i = 0; i < kPlugins.size(); ++i) {
        plugins[i] = reinterpret_cast<PluginEntry>(s.procAddress(library, kPlugins[i].symbol));
        if (!plugins[i])
            return 1;
    }

    if (!s.attachParentConsole()) {
        if (s.debuggerPresent())
            openConsole(engine);
    } else {
        // The parent's console: a stream without a handle writes to it, one
        // redirected to a file or pipe stays where it was sent.
        bool reopened = false;
        for (const Stream stream : {Stream::output, Stream::error}) {
            if (!s.streamHasHandle(stream)) {
                reopenStream(s, stream);
                reopened = true;
            }
        }
        if (reopened) {
            s.syncStdio();
            engine->resyncOutputStreams();
        }
    }

    const bool com = s.initializeComApartment();
    HostWindow window(projectFrom(data, commandArguments()), *engine, plugins);
    if (!window.openWindow(u"Varnod", kWindowOrigin, kWindowSize))
        return 1;
    window.quitWhenClosed = true;
    Message message;
    int got = 0;
    // GetMessageW answers -1 on failure: that ends the loop too, instead of
    // spinning on it.
    while ((got = s.getMessage(message)) > 0) {
        s.translateMessage(message);
        s.dispatchMessage(message);
    }
    if (com)
        s.uninitializeCom();
    return got < 0 ? 1 : 0;
}

} // namespace host
