#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The Windows calls the host makes, in types of its own: texts in UTF-16 as
// std::u16string, handles as integers. The Windows implementation
// (os_win.cpp) is compiled only there; tests put a recording fake in its
// place, so the host's logic builds and runs everywhere.
namespace host {

using Handle = std::uintptr_t;   // HWND, HMODULE, HMONITOR, HINSTANCE; 0 is none
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// The message, style and flag numbers the host uses, checked against
// <windows.h> in os_win.cpp.
inline constexpr unsigned kWmCreate = 0x0001;
inline constexpr unsigned kWmDestroy = 0x0002;
inline constexpr unsigned kWmSize = 0x0005;
inline constexpr unsigned kWmActivate = 0x0006;
inline constexpr unsigned kWmClose = 0x0010;
inline constexpr unsigned kWmFontChange = 0x001D;
inline constexpr unsigned kWmGetMinMaxInfo = 0x0024;
inline constexpr unsigned kWmNcCreate = 0x0081;
inline constexpr unsigned kWmNcDestroy = 0x0082;
inline constexpr unsigned kWmDpiChanged = 0x02E0;
inline constexpr unsigned kWmDwmColorizationColorChanged = 0x0320;

inline constexpr std::uint32_t kCsVRedraw = 0x0001;
inline constexpr std::uint32_t kCsHRedraw = 0x0002;
inline constexpr std::uint32_t kWsOverlappedWindow = 0x00CF0000; // caption, system menu, thick frame, min/max boxes
inline constexpr std::uint32_t kSwpNoZOrder = 0x0004;
inline constexpr std::uint32_t kSwpNoActivate = 0x0010;
inline constexpr int kSwShowNormal = 1;
inline constexpr std::uint32_t kDwmUseImmersiveDarkMode = 20;
inline constexpr std::uint32_t kLoadLibrarySearchDllLoadDir = 0x00000100;
inline constexpr std::uint32_t kLoadLibrarySearchDefaultDirs = 0x00001000;
inline constexpr std::uint32_t kLoadLibrarySearchSystem32 = 0x00000800;

// The program's icon resource, also the icon group in varnod.rc.
inline constexpr int kIconResource = 101;

struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect &) const = default;
};

struct Message
{
    Handle window = 0;
    unsigned message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};

// The class's window procedure, in the host's types.
using WindowProcedure = LResult (*)(Handle window, unsigned message, WParam wParam, LParam lParam);

struct WindowClass
{
    std::u16string name;
    std::uint32_t style = 0;
    int iconResource = 0;   // of the program's own instance
    bool arrowCursor = false;
    WindowProcedure procedure = nullptr;
};

struct NewWindow
{
    std::uint32_t exStyle = 0;
    std::u16string className;
    std::u16string title;
    std::uint32_t style = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Handle parent = 0;
    Handle menu = 0;
    Handle instance = 0;
    void *parameter = nullptr;
};

// The process's standard output streams.
enum class Stream { output, error };

class Os
{
public:
    virtual ~Os() = default;

    // Process and libraries.
    // The full path of the running executable (GetModuleFileNameW); empty
    // when it cannot be read.
    virtual std::u16string modulePath() = 0;
    virtual Handle instance() = 0;
    virtual Handle loadLibrary(const std::u16string &path, std::uint32_t flags) = 0;
    virtual void *procAddress(Handle library, const char *name) = 0;
    virtual void freeLibrary(Handle library) = 0;
    // Calls a looked-up EnableNonClientDpiScaling for `window`.
    virtual void callEnableNonClientDpiScaling(void *procedure, Handle window) = 0;

    // Console and standard streams.
    virtual bool attachParentConsole() = 0;
    virtual bool debuggerPresent() = 0;
    virtual bool allocConsole() = 0;
    // Whether the C stream has an open handle (a console, file or pipe).
    virtual bool streamHasHandle(Stream stream) = 0;
    // Reopens the C stream on "CONOUT$" for writing; false when that fails.
    virtual bool reopenOnConsole(Stream stream) = 0;
    // Duplicates standard output's descriptor onto descriptor `fd`.
    virtual void duplicateOutputOnto(int fd) = 0;
    // Synchronises the C++ streams with the C standard streams.
    virtual void syncStdio() = 0;

    // COM. True when this call initialised the thread's apartment (and so
    // owes it an uninitialise).
    virtual bool initializeComApartment() = 0;
    virtual void uninitializeCom() = 0;

    // The command line (GetCommandLineW) and its split (CommandLineToArgvW,
    // the buffer freed again); none when splitting fails.
    virtual std::u16string commandLine() = 0;
    virtual std::optional<std::vector<std::u16string>> splitCommandLine(const std::u16string &line) = 0;

    // Window class and windows.
    virtual bool registerClass(const WindowClass &windowClass) = 0;
    // False while windows of the class still exist.
    virtual bool unregisterClass(const std::u16string &name, Handle instance) = 0;
    virtual Handle monitorFromPoint(int x, int y) = 0; // the nearest monitor
    virtual Handle createWindow(const NewWindow &request) = 0;
    virtual bool destroyWindow(Handle window) = 0;
    // The creation parameter of a WM_NCCREATE's CREATESTRUCTW.
    virtual void *creationParameter(LParam lParam) = 0;
    // The RECT a WM_DPICHANGED suggests.
    virtual Rect suggestedRect(LParam lParam) = 0;
    virtual void setUserData(Handle window, void *data) = 0;
    virtual void *userData(Handle window) = 0;
    virtual LResult defaultProcedure(Handle window, unsigned message, WParam wParam, LParam lParam) = 0;
    virtual void postQuitMessage(int code) = 0;
    virtual void setWindowPos(Handle window, int x, int y, int width, int height, std::uint32_t flags) = 0;
    virtual void moveWindow(Handle window, int x, int y, int width, int height, bool repaint) = 0;
    virtual void setFocus(Handle window) = 0;
    virtual void setParent(Handle child, Handle parent) = 0;
    virtual Rect clientRect(Handle window) = 0;
    virtual void showWindow(Handle window, int command) = 0;

    // The current user's DWORD value `name` under `key`; none when unreadable.
    virtual std::optional<std::uint32_t> readUserDword(const std::u16string &key, const std::u16string &name) = 0;
    virtual void setWindowAttribute(Handle window, std::uint32_t attribute, const void *data, std::uint32_t size) = 0;

    // The message loop: GetMessageW's result (0 on WM_QUIT, -1 on failure).
    virtual int getMessage(Message &message) = 0;
    virtual void translateMessage(const Message &message) = 0;
    virtual void dispatchMessage(const Message &message) = 0;
};

// The process's Os: set once by the program's entry (tests set a fake).
// The window procedure reaches it through here.
Os &os();
void setOs(Os *os);

} // namespace host
