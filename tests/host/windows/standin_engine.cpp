// A stand-in for the application library under Wine: the engine's table and
// the six plug-in entries over a plain child window. Its first "frame" is
// drawn on the next turn of the message loop; then it writes what it saw to
// report.txt beside itself and closes the main window.
#include "host/engine.h"

#include <windows.h>
#include <shellscalingapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Plays the engine's part for a host program and records what the host does with it. Through the
// table from varnod_engine a host creates a controller, gets registrars for the plug-in entries
// and asks for a frame; the view's window procedure runs that frame, describes the top window
// before and after it, and posts a close. Lines gather in g_report in the order things happen, and
// releaseController writes them out, so the file appears only once the controller has been
// released.
constexpr UINT kFrameMessage = WM_APP + 1;

HINSTANCE g_self = nullptr;
std::vector<std::string> g_report;

struct Controller
{
    HWND view = nullptr;
    host::FrameCallback callback = nullptr;
    void *user = nullptr;
};
Controller *g_controller = nullptr;

std::string utf8(const wchar_t *text)
{
    // With a length of -1 the count includes the terminating null: "abc" gives n = 4 and a string
    // of 3, whose own terminator takes the fourth byte. Empty text gives 1 and a failure 0; both
    // skip the second call.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring besideMe(const wchar_t *name)
{
    std::wstring path(MAX_PATH, L'\0');
    // g_self must be set by now, because a null module would give the program's path instead of
    // this library's. C:\app\data\app.dll becomes C:\app\data\report.txt.
    path.resize(GetModuleFileNameW(g_self, path.data(), MAX_PATH));
    return path.substr(0, path.find_last_of(L'\\') + 1) + name;
}

void writeReport()
{
    FILE *f = _wfopen(besideMe(L"report.txt").c_str(), L"wb");
    if (!f)
        return;
    for (const std::string &line : g_report)
        std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
}

void reportWindow(const char *what, HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    wchar_t cls[64] = {};
    GetClassNameW(window, cls, 64);
    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    char line[256];
    std::snprintf(line, sizeof line, "%s class=%s title=%s visible=%d at %ld,%ld %ldx%ld", what, utf8(cls).c_str(),
                  utf8(title).c_str(), IsWindowVisible(window) ? 1 : 0, r.left, r.top, r.right - r.left,
                  r.bottom - r.top);
    g_report.push_back(line);
}

void reportVersion()
{
    wchar_t exe[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe, &ignored);
    std::vector<char> info(size);
    if (!size || !GetFileVersionInfoW(exe, 0, size, info.data())) {
        g_report.push_back("version unreadable");
        return;
    }
    void *value = nullptr;
    UINT length = 0;
    // Two 16-bit words, language then code page, hence at least 4 bytes. The code page prints in
    // decimal, so 0409 with 04e4 reads 0409/1252.
    if (VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &value, &length) && length >= 4) {
        const WORD *t = static_cast<const WORD *>(value);
        char line[64];
        std::snprintf(line, sizeof line, "version Translation=%04x/%u", t[0], t[1]);
        g_report.push_back(line);
    }
    if (VerQueryValueW(info.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
        char line[96];
        std::snprintf(line, sizeof line, "version Fixed=%u.%u.%u.%u", unsigned(HIWORD(fixed->dwFileVersionMS)),
                      unsigned(LOWORD(fixed->dwFileVersionMS)), unsigned(HIWORD(fixed->dwFileVersionLS)),
                      unsigned(LOWORD(fixed->dwFileVersionLS)));
        g_report.push_back(line);
    }
    for (const wchar_t *field : {L"FileVersion", L"ProductVersion", L"FileDescription", L"InternalName",
                                 L"ProductName", L"OriginalFilename"}) {
        // Looks in this one language table, whatever the translation above says; a field absent
        // from it leaves no line.
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904e4\\") + field;
        if (VerQueryValueW(info.data(), key.c_str(), &value, &length) && length > 0)
            g_report.push_back("version " + utf8(field) + "=" + utf8(static_cast<const wchar_t *>(value)));
    }
}

LRESULT CALLBACK viewProcedure(HWND view, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kFrameMessage && g_controller && g_controller->callback) {
        HWND top = GetParent(view);
        reportWindow("before-frame", top);
        const auto callback = g_controller->callback;
        // Cleared before the call, so that a callback set from inside the frame is kept, and a
        // further frame message with nothing to run falls through to DefWindowProcW.
        g_controller->callback = nullptr;
        callback(g_controller->user);
        reportWindow("after-frame", top);
        char line[64];
        std::snprintf(line, sizeof line, "view child=%d", (GetWindowLongPtrW(view, GWL_STYLE) & WS_CHILD) ? 1 : 0);
        g_report.push_back(line);
        reportVersion();
        // Posted rather than sent: the close is handled after this procedure has returned, not
        // while it is still running.
        PostMessageW(top, WM_CLOSE, 0, 0);
        return 0;
    }
    return DefWindowProcW(view, message, wParam, lParam);
}

void *createController(int width, int height, const host::EngineProject *project)
{
    g_report.push_back("project app=" + utf8(reinterpret_cast<const wchar_t *>(project->appLibraryPath)));
    for (int i = 0; i < project->argumentCount; ++i)
        g_report.push_back(std::string("argument ") + project->arguments[i]);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &viewProcedure;
    wc.hInstance = g_self;
    wc.lpszClassName = L"STANDIN_VIEW";
    RegisterClassExW(&wc);
    auto *c = new Controller;
    // A child of no window yet: the host gives it its parent.
    c->view = CreateWindowExW(0, L"STANDIN_VIEW", L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, HWND_MESSAGE,
                              nullptr, g_self, nullptr);
    g_controller = c;
    return c;
}

void *controllerEngine(void *c) { return c; }
void *controllerView(void *c) { return static_cast<Controller *>(c)->view ? c : nullptr; }
std::uintptr_t viewWindow(void *c) { return reinterpret_cast<std::uintptr_t>(static_cast<Controller *>(c)->view); }

void *pluginRegistrar(void *, const char *name)
{
    static std::vector<std::string> names;
    // The returned pointers point into the vector, so it must not reallocate: room for 16 names
    // keeps earlier ones valid through the six plug-ins. Later calls to reserve change nothing.
    names.reserve(16);
    names.push_back(name);
    return &names.back();
}

void setNextFrameCallback(void *c, host::FrameCallback callback, void *user)
{
    auto *controller = static_cast<Controller *>(c);
    // There is one slot: a second request before the frame replaces the first, and only the
    // replacement runs.
    controller->callback = callback;
    controller->user = user;
    // The frame comes on the loop's next turn, as a real engine's would.
    PostMessageW(controller->view, kFrameMessage, 0, 0);
}

void forceRedraw(void *) {}
int windowHook(void *, std::uintptr_t, unsigned, std::uintptr_t, std::intptr_t, std::intptr_t *) { return 0; }
void reloadSystemFonts(void *) {}

unsigned monitorDpi(std::uintptr_t monitor)
{
    UINT x = 96, y = 96;
    // On failure 96 is returned and no line is recorded, so a dpi line in the report means the
    // query succeeded.
    if (FAILED(GetDpiForMonitor(reinterpret_cast<HMONITOR>(monitor), MDT_EFFECTIVE_DPI, &x, &y)))
        return 96;
    char line[32];
    std::snprintf(line, sizeof line, "dpi %u", x);
    g_report.push_back(line);
    return x;
}

void resyncOutputStreams() {}

void releaseController(void *c)
{
    auto *controller = static_cast<Controller *>(c);
    // The view goes first, while its procedure can still read a live controller through
    // g_controller; that pointer is cleared before the delete so that it does not dangle.
    DestroyWindow(controller->view);
    if (g_controller == controller)
        g_controller = nullptr;
    delete controller;
    g_report.push_back("released");
    writeReport();
}

// Filled by position, so the order must follow the members of host::Engine; the first is the
// structure's size.
const host::Engine kTable = {
    sizeof(host::Engine), &createController, &controllerEngine, &controllerView, &viewWindow,
    &pluginRegistrar,     &setNextFrameCallback, &forceRedraw, &windowHook,    &reloadSystemFonts,
    &monitorDpi,          &resyncOutputStreams,  &releaseController,
};

template <int I>
void plugin(void *registrar)
{
    // The registrar must come from pluginRegistrar, since it is read back as that std::string.
    // Both names are printed, so a registrar handed to the wrong plug-in shows in the report.
    g_report.push_back(std::string("plugin ") + host::kPlugins[I].name + " registrar "
                       + *static_cast<std::string *>(registrar));
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        g_self = self;
    return TRUE;
}

extern "C" __declspec(dllexport) const host::Engine *varnod_engine() { return &kTable; }
// The numbers are positions in host::kPlugins and must keep its order, or an entry reports another
// plug-in's name.
extern "C" __declspec(dllexport) void varnod_plugin_deep_links(void *r) { plugin<0>(r); }
extern "C" __declspec(dllexport) void varnod_plugin_file_dialogs(void *r) { plugin<1>(r); }
extern "C" __declspec(dllexport) void varnod_plugin_secure_store(void *r) { plugin<2>(r); }
extern "C" __declspec(dllexport) void varnod_plugin_printing(void *r) { plugin<3>(r); }
extern "C" __declspec(dllexport) void varnod_plugin_sharing(void *r) { plugin<4>(r); }
extern "C" __declspec(dllexport) void varnod_plugin_url_launcher(void *r) { plugin<5>(r); }
