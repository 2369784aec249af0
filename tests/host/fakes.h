#pragma once

#include "host/engine.h"
#include "host/os.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Recording stand-ins for Windows and the engine. Both write one shared log
// of calls, so a test reads the order across them; windows behave as far as
// the host relies on it (creation sends WM_NCCREATE, destruction WM_DESTROY,
// a class with windows cannot be unregistered).
namespace fakes {

std::string utf8(const std::u16string &text);

struct Window
{
    std::string className;
    host::Handle parent = 0;
    void *userData = nullptr;
    host::Rect rect;
    bool visible = false;
};

class FakeOs final : public host::Os
{
public:
    FakeOs();
    ~FakeOs() override;

    std::vector<std::string> log;
    // Calls whose names are listed are not logged (window-procedure noise).
    std::vector<std::string> quiet;
    void record(const std::string &call);
    // The calls logged whose text starts with `prefix`.
    std::vector<std::string> callsStarting(const std::string &prefix) const;

    // Answers, set by tests.
    std::u16string module = u"C:\\Program Files\\varnod\\varnod.exe";
    std::map<std::u16string, bool> libraries; // path → loads; others fail
    std::map<std::string, void *> symbols;    // of the application library
    bool userHasDpiScaling = true;
    bool attaches = false;
    bool debugger = false;
    bool allocates = true;
    std::map<host::Stream, bool> hasHandle = {{host::Stream::output, true}, {host::Stream::error, true}};
    std::map<host::Stream, bool> reopens = {{host::Stream::output, true}, {host::Stream::error, true}};
    std::int32_t comResult = 0; // an HRESULT: S_OK; 1 is S_FALSE, negative a failure
    std::u16string line = u"varnod.exe";
    std::optional<std::vector<std::u16string>> split = std::vector<std::u16string>{u"varnod.exe"};
    std::optional<std::uint32_t> lightTheme = 1;
    bool createFails = false;
    unsigned dpiOfMonitor = 96; // what the engine fake answers for our monitor

    // The message loop: steps run one by one while the loop waits; a step
    // may post messages or draw a frame. With nothing left the loop ends.
    std::deque<std::function<void()>> steps;
    std::deque<host::Message> posted;
    bool quitPosted = false;
    int loopResultWhenDry = 0;
    void post(host::Handle window, unsigned message, host::WParam w = 0, host::LParam l = 0);
    // Sends a message to a window through its class's procedure.
    host::LResult send(host::Handle window, unsigned message, host::WParam w = 0, host::LParam l = 0);

    std::map<host::Handle, Window> windows;
    std::map<std::string, host::WindowClass> classes;
    host::Handle lastCreated = 0;
    host::Rect dpiSuggestion;
    host::Handle newChild(); // a window the engine makes for its view

    // host::Os
    std::u16string modulePath() override;
    host::Handle instance() override;
    host::Handle loadLibrary(const std::u16string &path, std::uint32_t flags) override;
    void *procAddress(host::Handle library, const char *name) override;
    void freeLibrary(host::Handle library) override;
    void callEnableNonClientDpiScaling(void *procedure, host::Handle window) override;
    bool attachParentConsole() override;
    bool debuggerPresent() override;
    bool allocConsole() override;
    bool streamHasHandle(host::Stream stream) override;
    bool reopenOnConsole(host::Stream stream) override;
    void duplicateOutputOnto(int fd) override;
    void syncStdio() override;
    bool initializeComApartment() override;
    void uninitializeCom() override;
    std::u16string commandLine() override;
    std::optional<std::vector<std::u16string>> splitCommandLine(const std::u16string &line) override;
    bool registerClass(const host::WindowClass &windowClass) override;
    bool unregisterClass(const std::u16string &name, host::Handle instance) override;
    host::Handle monitorFromPoint(int x, int y) override;
    host::Handle createWindow(const host::NewWindow &request) override;
    bool destroyWindow(host::Handle window) override;
    void *creationParameter(host::LParam lParam) override;
    host::Rect suggestedRect(host::LParam lParam) override;
    void setUserData(host::Handle window, void *data) override;
    void *userData(host::Handle window) override;
    host::LResult defaultProcedure(host::Handle window, unsigned message, host::WParam wParam,
                                   host::LParam lParam) override;
    void postQuitMessage(int code) override;
    void setWindowPos(host::Handle window, int x, int y, int width, int height, std::uint32_t flags) override;
    void moveWindow(host::Handle window, int x, int y, int width, int height, bool repaint) override;
    void setFocus(host::Handle window) override;
    void setParent(host::Handle child, host::Handle parent) override;
    host::Rect clientRect(host::Handle window) override;
    void showWindow(host::Handle window, int command) override;
    std::optional<std::uint32_t> readUserDword(const std::u16string &key, const std::u16string &name) override;
    void setWindowAttribute(host::Handle window, std::uint32_t attribute, const void *data,
                            std::uint32_t size) override;
    int getMessage(host::Message &message) override;
    void translateMessage(const host::Message &message) override;
    void dispatchMessage(const host::Message &message) override;

private:
    host::Handle m_next = 0x100;
    const host::NewWindow *m_creating = nullptr;
};

// The engine's table over one recorder. Only one FakeEngine lives at a time.
class FakeEngine
{
public:
    explicit FakeEngine(FakeOs &os);
    ~FakeEngine();

    const host::Engine &table() const { return m_table; }
    // Runs the next-frame callback, as a drawn frame does.
    void drawFrame();

    // Answers, set by tests.
    bool startsController = true;
    bool hasEngine = true;
    bool hasView = true;
    // Messages the hook answers, with their results.
    std::map<unsigned, std::intptr_t> hooked;

    // What the engine was given.
    std::vector<std::string> arguments;
    std::u16string appLibrary;
    int controllersAlive = 0;
    host::Handle view = 0;
    std::vector<std::string> registrars; // names asked for, in order
    std::vector<std::string> registered; // plug-in entries called, in order
    host::Plugins plugins() const;
    static FakeEngine *current() { return s_current; }

private:
    static FakeEngine *s_current;
    FakeOs &m_os;
    host::Engine m_table;
    host::FrameCallback m_callback = nullptr;
    void *m_callbackUser = nullptr;
    int m_nextController = 1;
    std::map<void *, int> m_controllers;
};

} // namespace fakes
