/*
 * Answers the host's operating system calls and the engine's function table from plain in-memory
 * state, writing most of the calls as text into one log. Constructing a FakeOs installs it through
 * host::setOs, and a FakeEngine built on it then puts its entry points into that system's symbols,
 * where procAddress finds them. Windows, classes and handles are kept in maps, and messages travel
 * from getMessage through dispatchMessage and send to the class's procedure. The engine's table
 * holds plain functions that reach their fake through s_current, so they work only while a
 * FakeEngine is current and its FakeOs is still alive.
 */
#include "fakes.h"

#include "host/host.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <utility>

namespace fakes {
namespace {

std::string hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

std::string streamName(host::Stream s) { return s == host::Stream::output ? "stdout" : "stderr"; }

int g_enableProcedure = 0; // its address stands for EnableNonClientDpiScaling

} // namespace

std::string utf8(const std::u16string &text) { return host::toUtf8(text.c_str()); }

FakeOs::FakeOs()
{
    // Until a test changes the map, just these two paths load. loadLibrary compares the whole
    // string, so another folder or another letter case counts as a missing library.
    libraries[u"C:\\Program Files\\varnod\\data\\app.dll"] = true;
    libraries[u"User32.dll"] = true;
    host::setOs(this);
}

// Clears the installed system whichever one it is. A test that builds a second FakeOs therefore
// has to install the fixture's again once the second has gone.
FakeOs::~FakeOs() { host::setOs(nullptr); }

void FakeOs::record(const std::string &call)
{
    // The name is the text before the first space, or the whole call if it has none. Listing
    // "default" in quiet thus silences "default 0x24", and "loop" silences "loop ran dry".
    const std::string name = call.substr(0, call.find(' '));
    if (std::find(quiet.begin(), quiet.end(), name) == quiet.end())
        log.push_back(call);
}

std::vector<std::string> FakeOs::callsStarting(const std::string &prefix) const
{
    std::vector<std::string> out;
    for (const std::string &call : log)
        if (call.rfind(prefix, 0) == 0)
            out.push_back(call);
    return out;
}

void FakeOs::post(host::Handle window, unsigned message, host::WParam w, host::LParam l)
{
    posted.push_back({window, message, w, l});
}

host::LResult FakeOs::send(host::Handle window, unsigned message, host::WParam w, host::LParam l)
{
    // An unknown handle answers 0 without running a procedure. The class name is read before the
    // call, because the procedure may destroy the window and erase the entry `it` points to.
    const auto it = windows.find(window);
    if (it == windows.end())
        return 0;
    return classes.at(it->second.className).procedure(window, message, w, l);
}

host::Handle FakeOs::newChild()
{
    // Handles come from the same counter as createWindow: with one host window at 0x100, its
    // engine view becomes 0x101.
    const host::Handle h = m_next++;
    // The parent stays 0 until the host calls setParent. Only then does destroying the host window
    // take the view along.
    windows[h] = Window{"ENGINE_VIEW", 0, nullptr, {}, false};
    // Does nothing from the second view on. The class is needed because send looks up a procedure
    // for each known window.
    classes.try_emplace("ENGINE_VIEW", host::WindowClass{u"ENGINE_VIEW", 0, 0, false,
                                                         [](host::Handle, unsigned, host::WParam, host::LParam) {
                                                             return host::LResult(0);
                                                         }});
    return h;
}

std::u16string FakeOs::modulePath()
{
    record("modulePath");
    return module;
}

host::Handle FakeOs::instance() { return 0x400000; }

host::Handle FakeOs::loadLibrary(const std::u16string &path, std::uint32_t flags)
{
    record("loadLibrary " + utf8(path) + " " + hex(flags));
    const auto it = libraries.find(path);
    // An entry set to false fails just like a path that isn't listed.
    if (it == libraries.end() || !it->second)
        return 0;
    // The two handles tell procAddress which library is asked: 0x7000 knows one name, while 0x6000
    // is looked up in symbols.
    return path == u"User32.dll" ? 0x7000 : 0x6000;
}

void *FakeOs::procAddress(host::Handle library, const char *name)
{
    if (library == 0x7000)
        return userHasDpiScaling && std::strcmp(name, "EnableNonClientDpiScaling") == 0 ? &g_enableProcedure
                                                                                         : nullptr;
    const auto it = symbols.find(name);
    return it == symbols.end() ? nullptr : it->second;
}

void FakeOs::freeLibrary(host::Handle library) { record("freeLibrary " + hex(library)); }

void FakeOs::callEnableNonClientDpiScaling(void *procedure, host::Handle window)
{
    // "found" proves that the host passed on the very pointer procAddress returned for this name.
    record(std::string("EnableNonClientDpiScaling ") + (procedure == &g_enableProcedure ? "found" : "other") + " "
           + hex(window));
}

bool FakeOs::attachParentConsole()
{
    record("attachParentConsole");
    return attaches;
}

bool FakeOs::debuggerPresent()
{
    record("debuggerPresent");
    return debugger;
}

bool FakeOs::allocConsole()
{
    record("allocConsole");
    return allocates;
}

bool FakeOs::streamHasHandle(host::Stream s)
{
    record("streamHasHandle " + streamName(s));
    return hasHandle[s];
}

bool FakeOs::reopenOnConsole(host::Stream s)
{
    record("reopen " + streamName(s) + " CONOUT$");
    return reopens[s];
}

void FakeOs::duplicateOutputOnto(int fd) { record("dup stdout onto " + std::to_string(fd)); }
void FakeOs::syncStdio() { record("syncStdio"); }

bool FakeOs::initializeComApartment()
{
    record("CoInitializeEx STA");
    // Success is any result that isn't negative, so both 0 and 1 count as initialised.
    return comResult >= 0;
}

void FakeOs::uninitializeCom() { record("CoUninitialize"); }

std::u16string FakeOs::commandLine() { return line; }

std::optional<std::vector<std::u16string>> FakeOs::splitCommandLine(const std::u16string &l)
{
    // The line is only logged. The answer is whatever the test put into split, so a test sets the
    // two to match.
    record("CommandLineToArgvW " + utf8(l));
    return split;
}

bool FakeOs::registerClass(const host::WindowClass &wc)
{
    const std::string name = utf8(wc.name);
    record("registerClass " + name + " style " + hex(wc.style) + " icon " + std::to_string(wc.iconResource)
           + (wc.arrowCursor ? " arrow" : ""));
    // A name can be registered once; a second attempt is logged but leaves the first class and its
    // procedure in place.
    if (classes.count(name))
        return false;
    classes[name] = wc;
    return true;
}

bool FakeOs::unregisterClass(const std::u16string &name, host::Handle)
{
    const std::string n = utf8(name);
    // A class is in use while any window in the map carries its name. destroyWindow keeps its
    // window there during WM_DESTROY, so an attempt made from that handler is refused.
    const bool inUse = std::any_of(windows.begin(), windows.end(), [&](const auto &w) { return w.second.className == n; });
    record("unregisterClass " + n + (inUse ? " refused" : ""));
    if (inUse)
        return false;
    return classes.erase(n) > 0;
}

host::Handle FakeOs::monitorFromPoint(int x, int y)
{
    record("monitorFromPoint " + std::to_string(x) + "," + std::to_string(y));
    return 0x900;
}

host::Handle FakeOs::createWindow(const host::NewWindow &rq)
{
    const std::string cls = utf8(rq.className);
    record("createWindow " + cls + " \"" + utf8(rq.title) + "\" style " + hex(rq.style) + " at "
           + std::to_string(rq.x) + "," + std::to_string(rq.y) + " " + std::to_string(rq.width) + "x"
           + std::to_string(rq.height));
    // Fails before a handle is used up or a message sent, so the host's window procedure sees
    // nothing of the attempt.
    if (createFails || !classes.count(cls))
        return 0;
    const host::Handle h = m_next++;
    // The request gives a size and the rectangle stores edges: 1360x860 at 40,40 becomes 40,40 to
    // 1400,900.
    windows[h] = Window{cls, rq.parent, nullptr, {rq.x, rq.y, rq.x + rq.width, rq.y + rq.height}, false};
    // Borrowed from the caller for the length of the creation messages, and cleared below before
    // the request can go out of scope.
    m_creating = &rq;
    // Windows sends WM_GETMINMAXINFO before WM_NCCREATE.
    send(h, host::kWmGetMinMaxInfo);
    // 0x5000 is the token creationParameter recognises; with it the procedure can fetch the
    // pointer given in the request. A result of 0 cancels the creation: the entry is erased and
    // WM_CREATE is not sent.
    const host::LResult created = send(h, host::kWmNcCreate, 0, 0x5000);
    m_creating = nullptr;
    if (!created) {
        windows.erase(h);
        return 0;
    }
    send(h, host::kWmCreate);
    // Set after the creation messages, so a procedure running during them still sees the previous
    // value.
    lastCreated = h;
    return h;
}

bool FakeOs::destroyWindow(host::Handle window)
{
    record("destroyWindow " + hex(window));
    if (!windows.count(window))
        return false;
    // Both messages go out while the window is still in the map; send would drop them once it was
    // erased.
    send(window, host::kWmDestroy);
    send(window, host::kWmNcDestroy);
    // The children go with it.
    for (auto it = windows.begin(); it != windows.end();)
        it = it->second.parent == window ? windows.erase(it) : std::next(it);
    windows.erase(window);
    return true;
}

void *FakeOs::creationParameter(host::LParam lParam)
{
    return lParam == 0x5000 && m_creating ? m_creating->parameter : nullptr;
}

host::Rect FakeOs::suggestedRect(host::LParam) { return dpiSuggestion; }

void FakeOs::setUserData(host::Handle window, void *data) { windows[window].userData = data; }
void *FakeOs::userData(host::Handle window)
{
    const auto it = windows.find(window);
    return it == windows.end() ? nullptr : it->second.userData;
}

host::LResult FakeOs::defaultProcedure(host::Handle window, unsigned message, host::WParam, host::LParam)
{
    record("default " + hex(message));
    // A result other than 0 lets createWindow go on.
    if (message == host::kWmNcCreate)
        return 1;
    // Closing a window is what destroys it, so a posted WM_CLOSE leads to WM_DESTROY unless the
    // host handles the close itself.
    if (message == host::kWmClose)
        destroyWindow(window);
    return 0;
}

void FakeOs::postQuitMessage(int code)
{
    record("postQuitMessage " + std::to_string(code));
    // Stays set until a test resets it, so a second run of the loop on the same FakeOs has to
    // clear it first.
    quitPosted = true;
}

void FakeOs::setWindowPos(host::Handle window, int x, int y, int width, int height, std::uint32_t flags)
{
    // Logged only: the stored rectangle keeps the size from creation and no WM_SIZE follows.
    record("setWindowPos " + hex(window) + " " + std::to_string(x) + "," + std::to_string(y) + " "
           + std::to_string(width) + "x" + std::to_string(height) + " " + hex(flags));
}

void FakeOs::moveWindow(host::Handle window, int x, int y, int width, int height, bool repaint)
{
    record("moveWindow " + hex(window) + " " + std::to_string(x) + "," + std::to_string(y) + " "
           + std::to_string(width) + "x" + std::to_string(height) + (repaint ? " repaint" : ""));
}

void FakeOs::setFocus(host::Handle window) { record("setFocus " + hex(window)); }

void FakeOs::setParent(host::Handle child, host::Handle parent)
{
    record("setParent " + hex(child) + " " + hex(parent));
    windows[child].parent = parent;
}

host::Rect FakeOs::clientRect(host::Handle window)
{
    const auto it = windows.find(window);
    if (it == windows.end())
        return {};
    // A client area a title bar and borders smaller than the window.
    return {0, 0, it->second.rect.width() - 16, it->second.rect.height() - 39};
}

void FakeOs::showWindow(host::Handle window, int command)
{
    record("showWindow " + hex(window) + " " + std::to_string(command));
    windows[window].visible = true;
}

std::optional<std::uint32_t> FakeOs::readUserDword(const std::u16string &key, const std::u16string &name)
{
    record("readUserDword " + utf8(key) + " " + utf8(name));
    return lightTheme;
}

void FakeOs::setWindowAttribute(host::Handle window, std::uint32_t attribute, const void *data, std::uint32_t size)
{
    // Stays -1 in the log when the caller passes a size other than four bytes, so a wrong size
    // shows up twice.
    std::int32_t value = -1;
    if (size == sizeof value)
        std::memcpy(&value, data, sizeof value);
    record("DwmSetWindowAttribute " + hex(window) + " " + std::to_string(attribute) + " = "
           + std::to_string(value) + " (" + std::to_string(size) + " bytes)");
}

int FakeOs::getMessage(host::Message &message)
{
    for (;;) {
        // Posted messages come before the quit, and the quit before further steps. Steps still
        // queued when the quit is seen are left in the deque.
        if (!posted.empty()) {
            message = posted.front();
            posted.pop_front();
            return 1;
        }
        if (quitPosted)
            return 0;
        if (steps.empty()) {
            record("loop ran dry");
            // A failure answered once: a loop that carried on would next see the quit.
            return std::exchange(loopResultWhenDry, 0);
        }
        // Taken out of the deque before it runs, since a step may itself add steps. What it posts
        // is picked up on the next turn.
        auto step = std::move(steps.front());
        steps.pop_front();
        step();
    }
}

void FakeOs::translateMessage(const host::Message &) {}

void FakeOs::dispatchMessage(const host::Message &m) { send(m.window, m.message, m.wParam, m.lParam); }

// The engine.

FakeEngine *FakeEngine::s_current = nullptr;

namespace {

// A deque, because the registrar pointers handed out point into it and adding a name at the end
// doesn't move the earlier ones.
std::deque<std::string> g_registrarNames;

// The entries are plain functions without user data, so each plug-in gets an instantiation of its
// own and its index says which name to log.
template <std::size_t I>
void pluginEntry(void *registrar)
{
    FakeEngine::current()->registered.push_back(std::string(host::kPlugins[I].name) + " with "
                                          + *static_cast<std::string *>(registrar));
}

// Expands to the addresses of pluginEntry<0>, pluginEntry<1> and so on, in the order of
// host::kPlugins.
template <std::size_t... I>
host::Plugins pluginEntries(std::index_sequence<I...>)
{
    return {&pluginEntry<I>...};
}

const host::Engine *engineEntry() { return &FakeEngine::current()->table(); }

} // namespace

FakeEngine::FakeEngine(FakeOs &os)
    : m_os(os)
{
    s_current = this;
    // Stored as untyped pointers, the form in which procAddress hands symbols to the host.
    os.symbols[host::kEngineSymbol] = reinterpret_cast<void *>(&engineEntry);
    const host::Plugins entries = plugins();
    for (std::size_t i = 0; i < entries.size(); ++i)
        os.symbols[host::kPlugins[i].symbol] = reinterpret_cast<void *>(entries[i]);

    m_table.size = sizeof(host::Engine);
    m_table.createController = [](int w, int h, const host::EngineProject *p) -> void * {
        FakeEngine &e = *s_current;
        e.m_os.record("engine.createController " + std::to_string(w) + "x" + std::to_string(h));
        e.appLibrary = p->appLibraryPath;
        // Copied before the start can fail, so a test can read the arguments after the project is
        // gone, and after a refused start too.
        e.arguments.assign(p->arguments, p->arguments + p->argumentCount);
        if (!e.startsController)
            return nullptr;
        // A made-up value used as a key and never dereferenced here: the first controller is
        // 0xC001, the next 0xC002.
        void *c = reinterpret_cast<void *>(static_cast<std::uintptr_t>(0xC000 + e.m_nextController++));
        e.m_controllers[c] = 1;
        ++e.controllersAlive;
        return c;
    };
    m_table.controllerEngine = [](void *) -> void * {
        return s_current->hasEngine ? reinterpret_cast<void *>(std::uintptr_t(0xE000)) : nullptr;
    };
    m_table.controllerView = [](void *) -> void * {
        return s_current->hasView ? reinterpret_cast<void *>(std::uintptr_t(0xF000)) : nullptr;
    };
    m_table.viewWindow = [](void *) -> std::uintptr_t {
        FakeEngine &e = *s_current;
        // Each call makes a new window, and view remembers the latest.
        e.view = e.m_os.newChild();
        return e.view;
    };
    m_table.pluginRegistrar = [](void *, const char *name) -> void * {
        s_current->registrars.push_back(name);
        g_registrarNames.push_back(name);
        return &g_registrarNames.back();
    };
    m_table.setNextFrameCallback = [](void *, host::FrameCallback cb, void *user) {
        s_current->m_os.record("engine.setNextFrameCallback");
        s_current->m_callback = cb;
        s_current->m_callbackUser = user;
    };
    m_table.forceRedraw = [](void *) { s_current->m_os.record("engine.forceRedraw"); };
    m_table.windowHook = [](void *, std::uintptr_t, unsigned message, std::uintptr_t, std::intptr_t,
                            std::intptr_t *result) -> int {
        FakeEngine &e = *s_current;
        // A message not listed gives 0, meaning unhandled, and leaves no trace in the log. For a
        // listed one the result is written before 1 is returned.
        const auto it = e.hooked.find(message);
        if (it == e.hooked.end())
            return 0;
        e.m_os.record("engine.hook " + hex(message));
        *result = it->second;
        return 1;
    };
    m_table.reloadSystemFonts = [](void *) { s_current->m_os.record("engine.reloadSystemFonts"); };
    m_table.monitorDpi = [](std::uintptr_t monitor) -> unsigned {
        s_current->m_os.record("engine.monitorDpi " + hex(unsigned(monitor)));
        return s_current->m_os.dpiOfMonitor;
    };
    m_table.resyncOutputStreams = [] { s_current->m_os.record("engine.resyncOutputStreams"); };
    m_table.releaseController = [](void *c) {
        FakeEngine &e = *s_current;
        e.m_os.record("engine.releaseController");
        // The count drops only for a controller that is still alive, so releasing one twice can't
        // take it below the true number.
        if (e.m_controllers.erase(c))
            --e.controllersAlive;
        // A frame drawn after the release then calls nothing in a window that may be gone.
        e.m_callback = nullptr;
    };
}

FakeEngine::~FakeEngine()
{
    s_current = nullptr;
    g_registrarNames.clear();
}

host::Plugins FakeEngine::plugins() const { return pluginEntries(std::make_index_sequence<host::kPlugins.size()>()); }

void FakeEngine::drawFrame()
{
    m_os.record("engine.frame");
    // Emptied before the call, so a callback runs for one frame only and may ask for the next one
    // from inside.
    if (auto cb = std::exchange(m_callback, nullptr))
        cb(m_callbackUser);
}

} // namespace fakes
