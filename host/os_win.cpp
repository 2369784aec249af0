/*
 * Carries out the host's system calls on Windows, converting between the host's integer handles
 * and UTF-16 texts and the Win32 types. The assertions come first because the casts below rest on
 * them. Window messages enter through procedureOf, which passes them to the procedure stored by
 * registerClass; the message loop shares m_last between getMessage, translateMessage and
 * dispatchMessage. Most calls are thin, and failures come back as zero, false, an empty text or
 * none where the signature has room for them.
 */
#include "host/os_win.h"

#include <dwmapi.h>
#include <objbase.h>
#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <type_traits>

namespace host {

// Our numbers are Windows' numbers.
static_assert(kWmCreate == WM_CREATE);
static_assert(kWmDestroy == WM_DESTROY);
static_assert(kWmSize == WM_SIZE);
static_assert(kWmActivate == WM_ACTIVATE);
static_assert(kWmClose == WM_CLOSE);
static_assert(kWmFontChange == WM_FONTCHANGE);
static_assert(kWmGetMinMaxInfo == WM_GETMINMAXINFO);
static_assert(kWmNcCreate == WM_NCCREATE);
static_assert(kWmNcDestroy == WM_NCDESTROY);
static_assert(kWmDpiChanged == WM_DPICHANGED);
static_assert(kWmDwmColorizationColorChanged == WM_DWMCOLORIZATIONCOLORCHANGED);
static_assert(kCsVRedraw == CS_VREDRAW);
static_assert(kCsHRedraw == CS_HREDRAW);
static_assert(kWsOverlappedWindow == WS_OVERLAPPEDWINDOW);
// The main window must start hidden: it is shown when the engine's first frame is drawn.
static_assert((kWsOverlappedWindow & WS_VISIBLE) == 0);
static_assert(kSwpNoZOrder == SWP_NOZORDER);
static_assert(kSwpNoActivate == SWP_NOACTIVATE);
static_assert(kSwShowNormal == SW_SHOWNORMAL);
static_assert(kLoadLibrarySearchDllLoadDir == LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR);
static_assert(kLoadLibrarySearchDefaultDirs == LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
static_assert(kLoadLibrarySearchSystem32 == LOAD_LIBRARY_SEARCH_SYSTEM32);
// kDwmUseImmersiveDarkMode (20) has no name in headers before the Windows 11
// SDK, Debian's mingw-w64 among them: nothing to check it against.
static_assert(sizeof(Handle) == sizeof(HWND));
static_assert(std::is_same_v<WParam, WPARAM>);
static_assert(std::is_same_v<LParam, LPARAM>);
static_assert(std::is_same_v<LResult, LRESULT>);
// wide() and narrowed() reinterpret text pointers, which needs units of equal size.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
// applyTitleTheme passes a std::int32_t where Windows expects a BOOL.
static_assert(sizeof(BOOL) == 4);

namespace {

// Points into `text`, so the result is good only while that string lives unchanged.
const wchar_t *wide(const std::u16string &text) { return reinterpret_cast<const wchar_t *>(text.c_str()); }
// Copies up to the terminating zero; `text` must not be null.
std::u16string narrowed(const wchar_t *text) { return reinterpret_cast<const char16_t *>(text); }
HWND hwnd(Handle h) { return reinterpret_cast<HWND>(h); }
Handle handle(const void *p) { return reinterpret_cast<Handle>(p); }
FILE *cStream(Stream s) { return s == Stream::output ? stdout : stderr; }

// One procedure for the whole process; a later registerClass replaces it.
WindowProcedure g_procedure = nullptr;

// Exists for the calling convention: Windows needs a CALLBACK function, while WindowProcedure is a
// plain one.
LRESULT CALLBACK procedureOf(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return g_procedure(handle(window), message, wParam, lParam);
}

} // namespace

std::u16string WindowsOs::modulePath()
{
    // Long paths may exceed MAX_PATH: grow until the name fits.
    std::wstring buffer(MAX_PATH, L'\0');
    while (buffer.size() <= 32768) {
        // A name that does not fit is cut and the buffer's full size returned, so only a result
        // below that size is complete. The sizes tried are 260, 520, 1040 and so on up to 16640;
        // after that the text is empty.
        const DWORD got = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (got == 0)
            return {};
        if (got < buffer.size()) {
            buffer.resize(got);
            return narrowed(buffer.c_str());
        }
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

Handle WindowsOs::instance() { return handle(GetModuleHandleW(nullptr)); }

Handle WindowsOs::loadLibrary(const std::u16string &path, std::uint32_t flags)
{
    // The search flag for the library's own folder requires a full path in `path`, which entry()
    // builds from modulePath().
    return handle(LoadLibraryExW(wide(path), nullptr, flags));
}

void *WindowsOs::procAddress(Handle library, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
}

void WindowsOs::freeLibrary(Handle library) { FreeLibrary(reinterpret_cast<HMODULE>(library)); }

void WindowsOs::callEnableNonClientDpiScaling(void *procedure, Handle window)
{
    using Enable = BOOL(WINAPI *)(HWND);
    // The cast restores the function's real signature and calling convention. `procedure` must not
    // be null; windowProcedure checks that before calling.
    reinterpret_cast<Enable>(procedure)(hwnd(window));
}

// False also when the parent has no console; entry() then opens a new one if a debugger is
// present.
bool WindowsOs::attachParentConsole() { return AttachConsole(ATTACH_PARENT_PROCESS) != 0; }
bool WindowsOs::debuggerPresent() { return IsDebuggerPresent() != 0; }
bool WindowsOs::allocConsole() { return AllocConsole() != 0; }

bool WindowsOs::streamHasHandle(Stream stream)
{
    // A GUI program started without handles has streams without descriptors
    // (-2); a redirected one has its file or pipe.
    const int fd = _fileno(cStream(stream));
    if (fd < 0)
        return false;
    // A descriptor alone is not enough: -1 marks an invalid one and -2 one with no system handle
    // behind it.
    const intptr_t h = _get_osfhandle(fd);
    return h != -1 && h != -2 && h != 0;
}

bool WindowsOs::reopenOnConsole(Stream stream)
{
    return std::freopen("CONOUT$", "w", cStream(stream)) != nullptr;
}

// Whatever `fd` held is closed first. With 2, standard error ends up where standard output goes.
void WindowsOs::duplicateOutputOnto(int fd) { _dup2(_fileno(stdout), fd); }

void WindowsOs::syncStdio()
{
    std::ios::sync_with_stdio(true);
    // Output tried before a console existed can leave these streams in a failed state, in which
    // they drop everything written until cleared.
    std::cout.clear();
    std::cerr.clear();
    std::wcout.clear();
    std::wcerr.clear();
}

// Success includes S_FALSE, an apartment already initialised on this thread, which must be
// balanced by CoUninitialize as well.
bool WindowsOs::initializeComApartment() { return SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
void WindowsOs::uninitializeCom() { CoUninitialize(); }

std::u16string WindowsOs::commandLine() { return narrowed(GetCommandLineW()); }

std::optional<std::vector<std::u16string>> WindowsOs::splitCommandLine(const std::u16string &line)
{
    int count = 0;
    LPWSTR *split = CommandLineToArgvW(wide(line), &count);
    if (!split)
        return std::nullopt;
    std::vector<std::u16string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(narrowed(split[i]));
    // The pointers and their texts share one block, so a single free is enough, after the texts
    // have been copied.
    LocalFree(split);
    return arguments;
}

bool WindowsOs::registerClass(const WindowClass &wc)
{
    // Set before registration, because procedureOf calls it without a null check as soon as a
    // window of the class is being created.
    g_procedure = wc.procedure;
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.style = wc.style;
    c.lpfnWndProc = &procedureOf;
    c.hInstance = GetModuleHandleW(nullptr);
    c.hIcon = LoadIconW(c.hInstance, MAKEINTRESOURCEW(wc.iconResource));
    // The cast picks the wide form whether or not UNICODE is defined, as IDC_ARROW changes type
    // with it.
    c.hCursor = wc.arrowCursor ? LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)) : nullptr;
    c.lpszClassName = wide(wc.name);
    return RegisterClassExW(&c) != 0;
}

bool WindowsOs::unregisterClass(const std::u16string &name, Handle inst)
{
    return UnregisterClassW(wide(name), reinterpret_cast<HINSTANCE>(inst)) != 0;
}

// A point outside every screen still gives a monitor, the closest one.
Handle WindowsOs::monitorFromPoint(int x, int y) { return handle(MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST)); }

Handle WindowsOs::createWindow(const NewWindow &rq)
{
    // WM_NCCREATE arrives before this call returns, carrying rq.parameter for creationParameter to
    // read.
    return handle(CreateWindowExW(rq.exStyle, wide(rq.className), wide(rq.title), rq.style, rq.x, rq.y, rq.width,
                                  rq.height, hwnd(rq.parent), reinterpret_cast<HMENU>(rq.menu),
                                  reinterpret_cast<HINSTANCE>(rq.instance), rq.parameter));
}

bool WindowsOs::destroyWindow(Handle window) { return DestroyWindow(hwnd(window)) != 0; }

// Valid only while a creation message is handled; for other messages lParam is no CREATESTRUCTW.
void *WindowsOs::creationParameter(LParam lParam) { return reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams; }

Rect WindowsOs::suggestedRect(LParam lParam)
{
    const RECT *r = reinterpret_cast<const RECT *>(lParam);
    return {r->left, r->top, r->right, r->bottom};
}

void WindowsOs::setUserData(Handle window, void *data)
{
    SetWindowLongPtrW(hwnd(window), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(data));
}

// Null until setUserData has run, which windowProcedure relies on for messages sent before
// WM_NCCREATE.
void *WindowsOs::userData(Handle window) { return reinterpret_cast<void *>(GetWindowLongPtrW(hwnd(window), GWLP_USERDATA)); }

LResult WindowsOs::defaultProcedure(Handle window, unsigned message, WParam wParam, LParam lParam)
{
    return DefWindowProcW(hwnd(window), message, wParam, lParam);
}

void WindowsOs::postQuitMessage(int code) { PostQuitMessage(code); }

void WindowsOs::setWindowPos(Handle window, int x, int y, int width, int height, std::uint32_t flags)
{
    // The null second argument is ignored under SWP_NOZORDER; without that flag it would raise the
    // window to the top.
    SetWindowPos(hwnd(window), nullptr, x, y, width, height, flags);
}

void WindowsOs::moveWindow(Handle window, int x, int y, int width, int height, bool repaint)
{
    MoveWindow(hwnd(window), x, y, width, height, repaint ? TRUE : FALSE);
}

void WindowsOs::setFocus(Handle window) { SetFocus(hwnd(window)); }
void WindowsOs::setParent(Handle child, Handle parent) { SetParent(hwnd(child), hwnd(parent)); }

Rect WindowsOs::clientRect(Handle window)
{
    // Zeroed, so a failed call gives an empty area. On success left and top are 0, as client
    // coordinates start there.
    RECT r{};
    GetClientRect(hwnd(window), &r);
    return {r.left, r.top, r.right, r.bottom};
}

void WindowsOs::showWindow(Handle window, int command) { ShowWindow(hwnd(window), command); }

std::optional<std::uint32_t> WindowsOs::readUserDword(const std::u16string &key, const std::u16string &name)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    // The type filter turns a value of another type into an error, so it reads as none, like a
    // missing one.
    if (RegGetValueW(HKEY_CURRENT_USER, wide(key), wide(name), RRF_RT_REG_DWORD, nullptr, &value, &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

void WindowsOs::setWindowAttribute(Handle window, std::uint32_t attribute, const void *data, std::uint32_t size)
{
    // The result is dropped: a Windows that does not know the attribute keeps its usual title bar.
    DwmSetWindowAttribute(hwnd(window), attribute, data, size);
}

int WindowsOs::getMessage(Message &message)
{
    const BOOL got = GetMessageW(&m_last, nullptr, 0, 0);
    message = {handle(m_last.hwnd), m_last.message, m_last.wParam, m_last.lParam};
    return got;
}

// Both this and dispatchMessage use m_last and ignore their argument, so they must run before the
// next getMessage overwrites it.
void WindowsOs::translateMessage(const Message &) { TranslateMessage(&m_last); }
void WindowsOs::dispatchMessage(const Message &) { DispatchMessageW(&m_last); }

} // namespace host
