/*
 * Runs the host code against the recording fakes and compares the logged calls, the exit codes and
 * the state left behind. Most tests share a fixture with one FakeOs and one FakeEngine. Some drive
 * the whole program through host::entry with queued loop steps, others open a HostWindow or
 * Win32Window directly and send it messages. Tables of cases either clear the log between runs or
 * build fresh fakes, which also starts the window handles at 0x100 again. After each fixture test
 * no window object and no registered host class may remain, because that state is shared by the
 * process.
 */
#include "fakes.h"

#include "host/host.h"
#include "host/host_window.h"

#include <gtest/gtest.h>

#include <algorithm>

using fakes::FakeEngine;
using fakes::FakeOs;
using host::Win32Window;

namespace {

using Calls = std::vector<std::string>;

// Supplies the fakes and the complete run most tests start from. TearDown comes before the members
// are destroyed, so its checks still see the fake system.
class HostTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The class state is the process's: every case leaves it clean.
        EXPECT_EQ(Win32Window::liveWindows(), 0);
        EXPECT_FALSE(Win32Window::classRegistered());
        // The engine's view class may stay, since newChild registers it and destroying the view
        // doesn't remove it. count gives 0 or 1, so equality with the size means no other class is
        // left.
        EXPECT_TRUE(os.classes.empty() || os.classes.count("ENGINE_VIEW") == os.classes.size());
    }

    // The program from start to exit, the engine drawing one frame and the
    // user then closing the window.
    int runClosedAfterFirstFrame()
    {
        // A quit left from an earlier run would end the next loop before its first step.
        os.quitPosted = false;
        os.steps.push_back([this] { engine.drawFrame(); });
        // lastCreated is read when the step runs, not when it is queued; at this point the window
        // doesn't exist yet.
        os.steps.push_back([this] { os.post(os.lastCreated, host::kWmClose); });
        return host::entry();
    }

    // The calls logged from the first one starting with `from` up to, not
    // including, the first one starting with `to` after it.
    Calls between(const std::string &from, const std::string &to) const
    {
        // The returned predicate keeps its own copy of the prefix, as it outlives the call that
        // made it.
        const auto starts = [](const std::string &prefix) {
            return [prefix](const std::string &c) { return c.rfind(prefix, 0) == 0; };
        };
        auto first = std::find_if(os.log.begin(), os.log.end(), starts(from));
        // Searches on from the first hit. Without a later `to` the rest of the log is returned,
        // and without a `from` the result is empty.
        auto last = std::find_if(first, os.log.end(), starts(to));
        return Calls(first, last);
    }

    // Declared before the engine, which keeps a reference to it and fills its symbols while being
    // constructed. Members are destroyed in reverse, so the engine goes first.
    FakeOs os;
    FakeEngine engine{os};
};

// Position of the first call starting with the prefix, or -1 if there is none.
std::ptrdiff_t indexOf(const Calls &log, const std::string &prefix)
{
    const auto it = std::find_if(log.begin(), log.end(), [&](const std::string &c) { return c.rfind(prefix, 0) == 0; });
    return it == log.end() ? -1 : it - log.begin();
}

TEST_F(HostTest, EntryRunsItsStepsInOrderAndExitsZeroAfterTheClose)
{
    // Silences the calls other tests look at in detail, leaving the milestones of a run. Each
    // entry has to equal a call's first word, so the "engine." calls stay visible.
    os.quiet = {"default", "moveWindow", "setFocus", "setParent", "readUserDword", "DwmSetWindowAttribute",
                "streamHasHandle", "freeLibrary", "EnableNonClientDpiScaling", "loop"};
    os.line = u"varnod.exe a \"b c\"";
    // Set apart from the line because the fake does no splitting; together they describe the same
    // command.
    os.split = std::vector<std::u16string>{u"varnod.exe", u"a", u"b c"};
    EXPECT_EQ(runClosedAfterFirstFrame(), 0);

    const std::string window = "0x100";
    // The sizes follow from 96 DPI: the window keeps 1360x860 and the controller gets the client
    // area, 1360 - 16 by 860 - 39. showWindow comes after the frame, and the controller is
    // released between the window's destruction and the quit. The class goes last, as it lasts as
    // long as the window object.
    const Calls expected = {
        "modulePath",
        // From the executable's folder, with the safe search flags.
        "loadLibrary C:\\Program Files\\varnod\\data\\app.dll 0x1100",
        "attachParentConsole",
        "debuggerPresent",
        "CoInitializeEx STA",
        "CommandLineToArgvW varnod.exe a \"b c\"",
        "registerClass HOST_WIN32_WINDOW style 0x3 icon 101 arrow",
        "monitorFromPoint 40,40",
        "engine.monitorDpi 0x900",
        "createWindow HOST_WIN32_WINDOW \"Varnod\" style 0xcf0000 at 40,40 1360x860",
        "loadLibrary User32.dll 0x800",
        "engine.createController 1344x821",
        "engine.setNextFrameCallback",
        "engine.forceRedraw",
        "engine.frame",
        "showWindow " + window + " 1",
        "destroyWindow " + window,
        "engine.releaseController",
        "postQuitMessage 0",
        "CoUninitialize",
        "unregisterClass HOST_WIN32_WINDOW",
    };
    // Compares the complete log, so an additional call or a changed order fails as well as a
    // missing one.
    EXPECT_EQ(os.log, expected);
    EXPECT_EQ(engine.arguments, (Calls{"a", "b c"}));
    EXPECT_EQ(engine.appLibrary, u"C:\\Program Files\\varnod\\data\\app.dll");
    EXPECT_EQ(engine.controllersAlive, 0);
    EXPECT_TRUE(os.windows.empty());
}

// A console attached from the parent keeps the streams that have a handle, while a newly allocated
// one has both reopened without asking. The two sync calls appear only if a stream was reopened or
// redirected.
TEST_F(HostTest, TheConsoleIsAttachedOpenedOrLeftAlone)
{
    struct Case
    {
        const char *name;
        // The first three flags choose the console: attaches is the parent's, and debugger and
        // allocates matter only when that fails.
        bool attaches;
        bool debugger;
        bool allocates;
        // Asked only for a parent's console; the other cases log no streamHasHandle.
        bool outHandle, errHandle;
        bool outReopens, errReopens;
        Calls calls; // from attachParentConsole up to COM
    };
    // When reopening fails, the output's descriptor is duplicated onto the stream's own number, 1
    // for stdout and 2 for stderr. In the last case stdout has a handle and is kept, so only
    // stderr goes through both attempts.
    const std::vector<Case> cases = {
        {"started from the Start menu: no console", false, false, true, false, false, true, true,
         {"attachParentConsole", "debuggerPresent"}},
        {"under a debugger: a console of its own", false, true, true, false, false, true, true,
         {"attachParentConsole", "debuggerPresent", "allocConsole", "reopen stdout CONOUT$",
          "reopen stderr CONOUT$", "syncStdio", "engine.resyncOutputStreams"}},
        {"a console whose streams cannot be reopened follows the output's descriptor", false, true, true, false,
         false, false, false,
         {"attachParentConsole", "debuggerPresent", "allocConsole", "reopen stdout CONOUT$", "dup stdout onto 1",
          "reopen stderr CONOUT$", "dup stdout onto 2", "syncStdio", "engine.resyncOutputStreams"}},
        {"no console can be made", false, true, false, false, false, true, true,
         {"attachParentConsole", "debuggerPresent", "allocConsole"}},
        {"the parent's console with both streams redirected: kept", true, true, true, true, true, true, true,
         {"attachParentConsole", "streamHasHandle stdout", "streamHasHandle stderr"}},
        {"the parent's console: the stream without a handle is reopened", true, false, true, false, true, true,
         true,
         {"attachParentConsole", "streamHasHandle stdout", "reopen stdout CONOUT$", "streamHasHandle stderr",
          "syncStdio", "engine.resyncOutputStreams"}},
        {"the parent's console refusing a reopen", true, false, true, true, false, true, false,
         {"attachParentConsole", "streamHasHandle stdout", "streamHasHandle stderr", "reopen stderr CONOUT$",
          "dup stdout onto 2", "syncStdio", "engine.resyncOutputStreams"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        os.log.clear();
        // Steps left by an earlier case would run ahead of the two queued for this one.
        os.steps.clear();
        os.quitPosted = false;
        os.attaches = c.attaches;
        os.debugger = c.debugger;
        os.allocates = c.allocates;
        os.hasHandle = {{host::Stream::output, c.outHandle}, {host::Stream::error, c.errHandle}};
        os.reopens = {{host::Stream::output, c.outReopens}, {host::Stream::error, c.errReopens}};
        EXPECT_EQ(runClosedAfterFirstFrame(), 0);
        // Cut off at COM, so the table holds the console part of a full run and nothing else.
        EXPECT_EQ(between("attachParentConsole", "CoInitializeEx"), c.calls);
    }
}

// Breaks one thing at a time, from the library to the engine's view, and expects the same exit
// code and the same clean state.
TEST_F(HostTest, AFailedStartExitsOneWithNothingLeftBehind)
{
    struct Case
    {
        const char *name;
        std::function<void(FakeOs &, FakeEngine &)> breakIt;
        // Tells a failure before createWindow from one at or after it.
        bool windowAsked;
    };
    const std::vector<Case> cases = {
        {"no application library", [](FakeOs &o, FakeEngine &) { o.libraries.clear(); }, false},
        {"an executable path without a folder", [](FakeOs &o, FakeEngine &) { o.module = u"varnod.exe"; }, false},
        {"no engine table", [](FakeOs &o, FakeEngine &) { o.symbols.erase(host::kEngineSymbol); }, false},
        {"a plug-in entry missing",
         [](FakeOs &o, FakeEngine &) { o.symbols.erase("varnod_plugin_sharing"); }, false},
        {"the window cannot be made", [](FakeOs &o, FakeEngine &) { o.createFails = true; }, true},
        {"the engine does not start", [](FakeOs &, FakeEngine &e) { e.startsController = false; }, true},
        {"a controller without an engine", [](FakeOs &, FakeEngine &e) { e.hasEngine = false; }, true},
        {"a controller without a view", [](FakeOs &, FakeEngine &e) { e.hasView = false; }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh fakes for each case, because breaking one removes symbols or changes answers that
        // the next case needs. The new FakeOs takes the place of the fixture's as the installed
        // system.
        FakeOs o;
        o.quiet = {"default"};
        FakeEngine e(o);
        // Runs after the engine has been built, since its constructor fills in the symbols that
        // some cases erase.
        c.breakIt(o, e);
        // Would draw a frame if the host entered its loop in spite of the failure, and so make a
        // wrongly shown window visible in the log.
        o.steps.push_back([&] { e.drawFrame(); });
        EXPECT_EQ(host::entry(), 1);
        EXPECT_TRUE(o.callsStarting("showWindow").empty());
        EXPECT_EQ(o.callsStarting("createWindow").size(), c.windowAsked ? 1u : 0u);
        // The window object went before the exit, and with it the engine's
        // view: never left running under a destroyed window.
        EXPECT_EQ(e.controllersAlive, 0);
        EXPECT_TRUE(o.windows.empty());
        EXPECT_EQ(Win32Window::liveWindows(), 0);
        EXPECT_FALSE(Win32Window::classRegistered());
        // Holds for the later cases too, which fail after COM was initialised: a failed start
        // exits without undoing it.
        EXPECT_TRUE(o.callsStarting("CoUninitialize").empty());
    }
    // The last local FakeOs left no system installed when it was destroyed, so the fixture's is
    // put back.
    host::setOs(&os);
}

TEST_F(HostTest, ComIsUninitialisedOnlyWhenInitialised)
{
    struct Case
    {
        // As a signed number 0x80010106 is negative, which the fake reports as a failure; 0 and 1
        // are both successes.
        std::int32_t result;
        bool uninitialises;
    };
    // S_OK, S_FALSE (already initialised: still owes one), RPC_E_CHANGED_MODE.
    for (const Case c : {Case{0, true}, Case{1, true}, Case{static_cast<std::int32_t>(0x80010106u), false}}) {
        SCOPED_TRACE(c.result);
        os.log.clear();
        os.quitPosted = false;
        os.comResult = c.result;
        EXPECT_EQ(runClosedAfterFirstFrame(), 0);
        // One call for each success, none after a failure. The program runs and exits with 0
        // either way.
        EXPECT_EQ(os.callsStarting("CoUninitialize").size(), c.uninitialises ? 1u : 0u);
    }
}

TEST_F(HostTest, AFailingMessageLoopEndsWithExitOne)
{
    // The only step. After it the loop finds no message, no quit and nothing left to run, and gets
    // the result set below.
    os.steps.push_back([this] { engine.drawFrame(); });
    // GetMessage reports an error as -1, which a loop testing only for "not zero" would take for a
    // message.
    os.loopResultWhenDry = -1;
    EXPECT_EQ(host::entry(), 1);
    // No WM_CLOSE was sent here, yet the controller has to be released on the way out.
    EXPECT_EQ(engine.controllersAlive, 0);
}

TEST_F(HostTest, TheWindowIsScaledByTheDpiOfTheMonitorAtTheOrigin)
{
    struct Case
    {
        unsigned dpi;
        const char *window;
    };
    // Origin and size are multiplied by dpi / 96 and cut to whole pixels. At 100 DPI, 40 becomes
    // 41.67 and so 41, 1360 becomes 1416.67 and so 1416, and 860 becomes 895.83 and so 895.
    const Case cases[] = {
        {72, "at 30,30 1020x645"},   {96, "at 40,40 1360x860"},   {100, "at 41,41 1416x895"},
        {110, "at 45,45 1558x985"}, {120, "at 50,50 1700x1075"}, {144, "at 60,60 2040x1290"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dpi);
        os.log.clear();
        os.dpiOfMonitor = c.dpi;
        {
            // Lives in a block of its own, so that the window and its class are gone before the
            // next case opens one.
            host::HostWindow w(host::Project{}, engine.table(), engine.plugins());
            ASSERT_TRUE(w.openWindow(u"Varnod", host::kWindowOrigin, host::kWindowSize));
            // The monitor is looked up with the unscaled origin, whatever the DPI, because the
            // scale isn't known until the monitor is.
            EXPECT_EQ(os.callsStarting("monitorFromPoint"), Calls{"monitorFromPoint 40,40"});
            EXPECT_EQ(os.callsStarting("createWindow"),
                      Calls{std::string("createWindow HOST_WIN32_WINDOW \"Varnod\" style 0xcf0000 ") + c.window});
        }
    }
}

TEST_F(HostTest, TheWindowStaysHiddenUntilTheEngineHasDrawnAFrame)
{
    // With fresh fakes the window is 0x100 and the engine's view 0x101, the numbers used in the
    // calls below.
    host::HostWindow w(host::Project{}, engine.table(), engine.plugins());
    ASSERT_TRUE(w.openWindow(u"Varnod", host::kWindowOrigin, host::kWindowSize));
    EXPECT_TRUE(os.callsStarting("showWindow").empty());
    EXPECT_FALSE(os.windows.at(w.window).visible);
    // The view fills the client area and has the focus before the frame is asked for.
    const Calls &log = os.log;
    // setParent comes first, then the move to the client area of 1344x821, then the focus, then
    // the callback. The callback has to be set before the redraw is forced, or the frame could
    // pass without showing the window.
    EXPECT_LT(indexOf(log, "setParent " + std::string("0x101 0x100")), indexOf(log, "moveWindow 0x101 0,0 1344x821"));
    EXPECT_LT(indexOf(log, "moveWindow 0x101"), indexOf(log, "setFocus 0x101"));
    EXPECT_LT(indexOf(log, "setFocus 0x101"), indexOf(log, "engine.setNextFrameCallback"));
    EXPECT_LT(indexOf(log, "engine.setNextFrameCallback"), indexOf(log, "engine.forceRedraw"));
    EXPECT_EQ(w.child, engine.view);

    // Runs the stored callback, which is what shows the window; opening it has only asked for the
    // frame.
    engine.drawFrame();
    EXPECT_EQ(os.callsStarting("showWindow"), Calls{"showWindow 0x100 1"});
    EXPECT_TRUE(os.windows.at(w.window).visible);
}

// Sends single messages to an open window and compares both the calls they cause and the result
// returned.
TEST_F(HostTest, EachMessageIsHandledAsTheWindowNeeds)
{
    struct Case
    {
        const char *name;
        unsigned message;
        // What the engine's hook answers. If empty, the hook declines without a log line and the
        // window handles the message itself.
        std::map<unsigned, std::intptr_t> hooked;
        std::optional<std::uint32_t> lightTheme;
        Calls calls;
        host::LResult result;
    };
    // The theme case answers 0 for the light theme, so the dark title attribute is set to 1. In
    // the hooked cases the result is the hook's number and the usual action, such as moving the
    // view, is absent.
    const std::vector<Case> cases = {
        {"a size change resizes the view", host::kWmSize, {}, 1, {"moveWindow 0x101 0,0 1344x821 repaint"}, 0},
        {"activation focuses the view", host::kWmActivate, {}, 1, {"setFocus 0x101"}, 0},
        {"a DPI change takes the suggested rectangle", host::kWmDpiChanged, {}, 1,
         {"setWindowPos 0x100 100,200 1700x1300 0x14"}, 0},
        {"a colour-scheme change re-reads the theme", host::kWmDwmColorizationColorChanged, {}, 0,
         {"readUserDword Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize AppsUseLightTheme",
          "DwmSetWindowAttribute 0x100 20 = 1 (4 bytes)"},
         0},
        {"a font change reloads the engine's fonts", host::kWmFontChange, {}, 1, {"engine.reloadSystemFonts"}, 0},
        {"anything else goes to default processing", 0x0400, {}, 1, {"default 0x400"}, 0},
        {"the engine's hook answers first and ends the handling", host::kWmSize, {{host::kWmSize, 42}}, 1,
         {"engine.hook 0x5"}, 42},
        {"a hooked font change does not reload", host::kWmFontChange, {{host::kWmFontChange, 7}}, 1,
         {"engine.hook 0x1d"}, 7},
    };
    // One window serves all cases, since none of these messages closes it.
    host::HostWindow w(host::Project{}, engine.table(), engine.plugins());
    ASSERT_TRUE(w.openWindow(u"Varnod", host::kWindowOrigin, host::kWindowSize));
    // Edges, not a size: 1800 - 100 by 1500 - 200 gives the 1700x1300 expected in the DPI case.
    os.dpiSuggestion = {100, 200, 1800, 1500};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        engine.hooked = c.hooked;
        os.lightTheme = c.lightTheme;
        // Opening the window and the case before have filled the log, and the comparison below
        // covers all of it.
        os.log.clear();
        EXPECT_EQ(os.send(w.window, c.message), c.result);
        EXPECT_EQ(os.log, c.calls);
    }
}

TEST_F(HostTest, DestroyingTheWindowReleasesTheViewAndQuitsOnlyWhenAsked)
{
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit);
        FakeOs o;
        o.quiet = {"default", "freeLibrary"};
        FakeEngine e(o);
        // Declared after both fakes, so it is destroyed before them and can still reach the system
        // and the engine's table.
        host::HostWindow w(host::Project{}, e.table(), e.plugins());
        ASSERT_TRUE(w.openWindow(u"Varnod", host::kWindowOrigin, host::kWindowSize));
        w.quitWhenClosed = quit;
        o.log.clear();
        // The close reaches default processing, which destroys the window; WM_DESTROY then makes
        // the host release its controller.
        o.send(w.window, host::kWmClose);
        Calls expected = {"destroyWindow 0x100", "engine.releaseController"};
        if (quit)
            expected.push_back("postQuitMessage 0");
        EXPECT_EQ(o.log, expected);
        // The object forgets its handle and controller, so its own destructor has nothing left to
        // close or release.
        EXPECT_EQ(w.window, 0u);
        EXPECT_EQ(w.controller, nullptr);
        EXPECT_EQ(e.controllersAlive, 0);
        // The view was made a child of the window through setParent and goes with it.
        EXPECT_TRUE(o.windows.empty());
        // The object still lives: the class stays until it goes.
        EXPECT_TRUE(Win32Window::classRegistered());
    }
    // Puts the fixture's system back after the local ones.
    host::setOs(&os);
}

// Follows the messages of a window's creation, from the one that arrives before the object is
// known to the window up to WM_CREATE.
TEST_F(HostTest, MessagesBeforeCreationGoToDefaultProcessing)
{
    struct Case
    {
        const char *name;
        bool user32Loads;
        bool hasScaling;
        Calls calls;
    };
    // 0x24 is WM_GETMINMAXINFO, 0x81 WM_NCCREATE and 0x1 WM_CREATE. The scaling call is looked up
    // during WM_NCCREATE and made before its default processing. User32 is freed whenever it was
    // loaded, with or without the call, and not when loading failed.
    const std::vector<Case> cases = {
        {"non-client scaling where Windows has it", true, true,
         {"default 0x24", "loadLibrary User32.dll 0x800", "EnableNonClientDpiScaling found 0x100",
          "freeLibrary 0x7000", "default 0x81", "default 0x1"}},
        {"an older Windows without the call", true, false,
         {"default 0x24", "loadLibrary User32.dll 0x800", "freeLibrary 0x7000", "default 0x81", "default 0x1"}},
        {"no User32 to ask", false, false,
         {"default 0x24", "loadLibrary User32.dll 0x800", "default 0x81", "default 0x1"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeOs o;
        o.libraries[u"User32.dll"] = c.user32Loads;
        o.userHasDpiScaling = c.hasScaling;
        // A plain window with a fixed DPI function; no engine is needed, so the log holds only
        // what the base class does.
        Win32Window w([](std::uintptr_t) { return 96u; });
        ASSERT_TRUE(w.openWindow(u"x", {0, 0}, {10, 10}));
        const auto first = indexOf(o.log, "default");
        const auto theme = indexOf(o.log, "readUserDword");
        // Reading the theme is the first call after the creation messages, so it marks the end of
        // the part compared.
        EXPECT_EQ(Calls(o.log.begin() + first, o.log.begin() + theme), c.calls);
        EXPECT_EQ(w.window, 0x100u);
        // The window's user data points back to the object, which is how later messages find it.
        EXPECT_EQ(o.userData(w.window), &w);
    }
    host::setOs(&os);
}

TEST_F(HostTest, TheTitleBarFollowsTheAppTheme)
{
    struct Case
    {
        std::optional<std::uint32_t> value;
        Calls attribute;
    };
    // The attribute is the opposite of the setting: 0 turns the dark title bar on, and any other
    // value, 2 included, turns it off. Without a value the attribute isn't touched.
    const Case cases[] = {
        {0, {"DwmSetWindowAttribute 0x100 20 = 1 (4 bytes)"}}, // dark
        {1, {"DwmSetWindowAttribute 0x100 20 = 0 (4 bytes)"}},
        {2, {"DwmSetWindowAttribute 0x100 20 = 0 (4 bytes)"}},
        {std::nullopt, {}}, // unreadable: left as Windows draws it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value ? int(*c.value) : -1);
        os.log.clear();
        os.lightTheme = c.value;
        // No window has this handle; the fake only writes it to the log.
        host::applyTitleTheme(0x100);
        EXPECT_EQ(os.callsStarting("DwmSetWindowAttribute"), c.attribute);
    }
}

TEST_F(HostTest, TwoWindowsShareOneClassUnregisteredWithTheLast)
{
    os.quiet = {"default", "loadLibrary", "freeLibrary", "EnableNonClientDpiScaling", "readUserDword",
                "DwmSetWindowAttribute", "monitorFromPoint"};
    const auto dpi = [](std::uintptr_t) { return 96u; };
    auto first = std::make_unique<Win32Window>(dpi);
    auto second = std::make_unique<Win32Window>(dpi);
    // Objects count from their construction, before either has opened a window.
    EXPECT_EQ(Win32Window::liveWindows(), 2);
    ASSERT_TRUE(first->openWindow(u"a", {0, 0}, {100, 100}));
    ASSERT_TRUE(second->openWindow(u"b", {0, 0}, {100, 100}));
    // Reopening closes the old window and keeps the class.
    ASSERT_TRUE(first->openWindow(u"a", {0, 0}, {100, 100}));
    // Three windows were opened, 0x100, 0x101 and 0x102, with a single registration. Closing 0x100
    // to reopen didn't end the class because both objects were alive.
    EXPECT_EQ(os.callsStarting("registerClass").size(), 1u);
    EXPECT_TRUE(os.callsStarting("unregisterClass").empty());

    // The second object still needs the class, so it isn't even asked to go.
    first.reset();
    EXPECT_EQ(Win32Window::liveWindows(), 1);
    EXPECT_TRUE(Win32Window::classRegistered());
    EXPECT_TRUE(os.callsStarting("unregisterClass").empty());

    os.log.clear();
    // Its window is 0x101; the log shows the last object closing it and then removing the class.
    second.reset();
    // Asked again from WM_DESTROY while the window still exists (refused),
    // then once it is gone.
    EXPECT_EQ(os.log, (Calls{"destroyWindow 0x101", "unregisterClass HOST_WIN32_WINDOW refused",
                             "unregisterClass HOST_WIN32_WINDOW"}));
    EXPECT_EQ(Win32Window::liveWindows(), 0);
    EXPECT_FALSE(Win32Window::classRegistered());
    // Entirely empty, unlike in TearDown, as no engine view was made here.
    EXPECT_TRUE(os.classes.empty());
}

TEST_F(HostTest, TheSixPlugInsAreRegisteredInOrderWithTheirOwnRegistrars)
{
    // The engine argument may be null here because the fake's registrar function ignores it.
    host::registerPlugins(engine.table(), nullptr, engine.plugins());
    EXPECT_EQ(engine.registrars,
              (Calls{"deep_links", "file_dialogs", "secure_store", "printing", "sharing", "url_launcher"}));
    // The first name comes from the entry that was called, the second from the registrar it
    // received; a mix-up between plug-ins would show as two different names.
    EXPECT_EQ(engine.registered,
              (Calls{"deep_links with deep_links", "file_dialogs with file_dialogs", "secure_store with secure_store",
                     "printing with printing", "sharing with sharing", "url_launcher with url_launcher"}));
}

TEST(HostText, ToUtf8IsStrictAndCountsAtMost32767Units)
{
    struct Case
    {
        const char *name;
        std::u16string text;
        std::string utf8;
    };
    const std::u16string pair = u"\U0001F600"; // two units
    // One unpaired surrogate empties the whole result, not just its own place. The limit counts
    // UTF-16 units: 32765 letters and a pair make exactly 32767 and convert, while after 32766
    // letters the cut splits the pair and leaves a lone high surrogate, so nothing is returned.
    const std::vector<Case> cases = {
        {"empty", u"", ""},
        {"Latin", u"Varnod a", "Varnod a"},
        {"Arabic", u"فاتورة", "\xD9\x81\xD8\xA7\xD8\xAA\xD9\x88\xD8\xB1\xD8\xA9"},
        {"a surrogate pair", u"x" + pair, "x\xF0\x9F\x98\x80"},
        {"a lone high surrogate", u"a\xD800" u"b", ""},
        {"a lone low surrogate", u"a\xDC00" u"b", ""},
        {"a high surrogate at the end", u"ab\xDBFF", ""},
        {"exactly 32767 units", std::u16string(32767, u'a'), std::string(32767, 'a')},
        {"a longer text is cut at 32767", std::u16string(40000, u'a'), std::string(32767, 'a')},
        {"a pair ending at the limit", std::u16string(32765, u'a') + pair,
         std::string(32765, 'a') + "\xF0\x9F\x98\x80"},
        {"a pair cut at the limit", std::u16string(32766, u'a') + pair, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(host::toUtf8(c.text.c_str()), c.utf8);
    }
    // A null pointer is accepted and treated as empty text.
    EXPECT_EQ(host::toUtf8(nullptr), "");
}

TEST_F(HostTest, ArgumentsDropTheProgramNameAndKeepAnUnconvertibleOneAsEmpty)
{
    struct Case
    {
        const char *name;
        std::optional<std::vector<std::u16string>> split;
        Calls arguments;
    };
    // The first element is dropped whatever it holds. An argument that can't be converted becomes
    // an empty string, so "y" keeps its place as the third. If splitting fails there are simply no
    // arguments.
    const std::vector<Case> cases = {
        {"splitting fails", std::nullopt, {}},
        {"only the program", std::vector<std::u16string>{u"varnod.exe"}, {}},
        {"the program name dropped", std::vector<std::u16string>{u"C:\\v\\varnod.exe", u"a", u"b c", u"دينار"},
         {"a", "b c", "دينار"}},
        {"an unconvertible one kept as empty", std::vector<std::u16string>{u"varnod.exe", u"x", u"\xD800", u"y"},
         {"x", "", "y"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        os.split = c.split;
        EXPECT_EQ(host::commandArguments(), c.arguments);
    }
}

TEST(HostPaths, TheDataFolderIsBesideTheExecutable)
{
    struct Case
    {
        std::u16string module;
        std::u16string data;
    };
    // Everything after the last separator is replaced by "data", with either kind of slash and
    // with the long-path prefix kept. A path without a separator gives an empty folder.
    const Case cases[] = {
        {u"C:\\Program Files\\varnod\\varnod.exe", u"C:\\Program Files\\varnod\\data"},
        {u"\\\\?\\D:\\apps\\varnod.exe", u"\\\\?\\D:\\apps\\data"},
        {u"Z:/tmp/host/varnod.exe", u"Z:/tmp/host/data"},
        {u"varnod.exe", u""}, // no folder: nothing to load from
        {u"", u""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(fakes::utf8(c.module));
        EXPECT_EQ(host::dataFolderOf(c.module), c.data);
    }
    // The file names are joined to the folder with a backslash, and the arguments are passed on
    // unchanged.
    const host::Project p = host::projectFrom(u"C:\\v\\data", {"a"});
    EXPECT_EQ(p.assetsPath, u"C:\\v\\data\\assets");
    EXPECT_EQ(p.icuDataPath, u"C:\\v\\data\\icudtl.dat");
    EXPECT_EQ(p.appLibraryPath, u"C:\\v\\data\\app.dll");
    EXPECT_EQ(p.entryPoint, "");
    EXPECT_EQ(p.arguments, Calls{"a"});
}

} // namespace
