#pragma once

#include "host/geometry.h"
#include "host/os.h"

#include <string>

namespace host {

// The name of the host's window class.
inline constexpr char16_t kWindowClassName[] = u"HOST_WIN32_WINDOW";

// A top-level window of the host's class with one child filling its client
// area. Calls Windows through os(); the class is registered with the first
// window opened and unregistered when the last window object goes.
class Win32Window
{
public:
    // The DPI of a monitor (the engine's query).
    using MonitorDpi = unsigned (*)(std::uintptr_t monitor);

    explicit Win32Window(MonitorDpi monitorDpi);
    virtual ~Win32Window();
    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Opens the window hidden at `origin` with `size`, both in logical pixels
    // scaled by the DPI of the monitor nearest the origin. True when the
    // window and its content were created.
    bool openWindow(const std::u16string &title, Point origin, Size size);
    void closeWindow();
    void showWindow();
    void embedChild(Handle content);
    Rect clientArea() const;

    virtual LResult handleMessage(Handle hwnd, unsigned message, WParam wParam, LParam lParam);
    static LResult windowProcedure(Handle hwnd, unsigned message, WParam wParam, LParam lParam);

    // Window objects alive, and whether the class is registered.
    static int liveWindows();
    static bool classRegistered();

    bool quitWhenClosed = false;
    Handle window = 0;
    Handle child = 0;

protected:
    virtual bool afterCreate();
    virtual void beforeDestroy();

private:
    MonitorDpi m_monitorDpi;
};

// Switches the title bar of `window` between light and dark after the
// user's app theme.
void applyTitleTheme(Handle window);

} // namespace host
