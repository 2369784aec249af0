/*
 * Runs a top-level window and the window class it needs. openWindow registers the class on first
 * use and creates the window; windowProcedure ties the handle to its object at WM_NCCREATE and
 * sends later messages to the virtual handleMessage. Closing can start from the object or from
 * Windows, and both ways meet in closeWindow, which therefore has to bear being entered twice. The
 * count of objects decides when the class may go.
 */
#include "host/win32_window.h"

namespace host {
namespace {

// Shared by all windows of the process. liveWindows counts Win32Window objects, whether or not
// they have a window open.
struct ClassState
{
    int liveWindows = 0;
    bool classRegistered = false;
};

ClassState &classState()
{
    static ClassState state;
    return state;
}

} // namespace

Win32Window::Win32Window(MonitorDpi monitorDpi)
    : m_monitorDpi(monitorDpi)
{
    ++classState().liveWindows;
}

Win32Window::~Win32Window()
{
    // Only the base's beforeDestroy is reachable from here: a derived window
    // releases its own content in its destructor.
    --classState().liveWindows;
    // The count drops first: for the last object it goes from 1 to 0, which lets this close
    // unregister the class.
    closeWindow();
}

int Win32Window::liveWindows() { return classState().liveWindows; }
bool Win32Window::classRegistered() { return classState().classRegistered; }

bool Win32Window::openWindow(const std::u16string &title, Point origin, Size size)
{
    // Reopening replaces the old window. This object still counts as live, so the class stays
    // registered.
    closeWindow();
    Os &s = os();
    ClassState &state = classState();
    if (!state.classRegistered) {
        WindowClass wc;
        wc.name = kWindowClassName;
        wc.style = kCsHRedraw | kCsVRedraw;
        wc.iconResource = kIconResource;
        wc.arrowCursor = true;
        wc.procedure = &Win32Window::windowProcedure;
        state.classRegistered = s.registerClass(wc);
    }
    // The monitor is looked up with the unscaled origin; its dpi then scales position and size
    // alike.
    const unsigned dpi = m_monitorDpi(s.monitorFromPoint(origin.x, origin.y));
    NewWindow request;
    request.className = kWindowClassName;
    request.title = title;
    request.style = kWsOverlappedWindow;
    request.x = scaleToDpi(origin.x, dpi);
    request.y = scaleToDpi(origin.y, dpi);
    request.width = scaleToDpi(size.width, dpi);
    request.height = scaleToDpi(size.height, dpi);
    request.instance = s.instance();
    // Lets windowProcedure find this object. `window` is set there, during createWindow, and not
    // from the returned handle.
    request.parameter = this;
    const Handle created = s.createWindow(request);
    if (!created)
        return false;
    applyTitleTheme(created);
    return afterCreate();
}

void Win32Window::closeWindow()
{
    // Runs before the window is destroyed, so that derived content goes while its parent still
    // exists.
    beforeDestroy();
    Os &s = os();
    if (window) {
        // Sends WM_DESTROY before returning; its handler zeroes `window` and enters closeWindow
        // again, where this branch is skipped, so the nesting ends there.
        s.destroyWindow(window);
        window = 0;
    }
    // Windows refuses while a window of the class still exists (this runs
    // again from WM_DESTROY): the class stays marked until it really goes.
    ClassState &state = classState();
    if (state.liveWindows == 0 && state.classRegistered && s.unregisterClass(kWindowClassName, s.instance()))
        state.classRegistered = false;
}

void Win32Window::showWindow()
{
    if (window)
        os().showWindow(window, kSwShowNormal);
}

void Win32Window::embedChild(Handle content)
{
    Os &s = os();
    child = content;
    // The parent is set before the move because a child's position is relative to its parent's
    // client area.
    s.setParent(content, window);
    const Rect r = clientArea();
    s.moveWindow(content, r.left, r.top, r.width(), r.height(), true);
    s.setFocus(content);
}

Rect Win32Window::clientArea() const { return os().clientRect(window); }

bool Win32Window::afterCreate() { return true; }
void Win32Window::beforeDestroy() {}

LResult Win32Window::windowProcedure(Handle hwnd, unsigned message, WParam wParam, LParam lParam)
{
    Os &s = os();
    if (message == kWmNcCreate) {
        auto *self = static_cast<Win32Window *>(s.creationParameter(lParam));
        s.setUserData(hwnd, self);
        // Scales the title bar with the monitor where Windows has the call
        // (it came with Windows 10 1607).
        if (const Handle user32 = s.loadLibrary(u"User32.dll", kLoadLibrarySearchSystem32)) {
            if (void *enable = s.procAddress(user32, "EnableNonClientDpiScaling"))
                s.callEnableNonClientDpiScaling(enable, hwnd);
            // Gives back only the reference taken above.
            s.freeLibrary(user32);
        }
        if (self)
            self->window = hwnd;
        // The default answer must be passed on: a zero result for WM_NCCREATE makes the creation
        // fail.
        return s.defaultProcedure(hwnd, message, wParam, lParam);
    }
    // Messages sent ahead of WM_NCCREATE find no object yet and get the default handling.
    if (auto *self = static_cast<Win32Window *>(s.userData(hwnd)))
        return self->handleMessage(hwnd, message, wParam, lParam);
    return s.defaultProcedure(hwnd, message, wParam, lParam);
}

LResult Win32Window::handleMessage(Handle hwnd, unsigned message, WParam wParam, LParam lParam)
{
    Os &s = os();
    switch (message) {
    case kWmDestroy:
        // Zeroed first, or closeWindow would destroy a window already being destroyed.
        window = 0;
        closeWindow();
        if (quitWhenClosed)
            s.postQuitMessage(0);
        return 0;
    case kWmDpiChanged: {
        // The suggested rectangle already fits the new dpi: 100, 50 to 1300, 850 gives a window of
        // 1200 by 800.
        const Rect r = s.suggestedRect(lParam);
        s.setWindowPos(hwnd, r.left, r.top, r.width(), r.height(), kSwpNoZOrder | kSwpNoActivate);
        return 0;
    }
    case kWmSize:
        // Null until embedChild has run; sizes before that need no action, as embedChild fits the
        // content itself.
        if (child) {
            const Rect r = clientArea();
            s.moveWindow(child, r.left, r.top, r.width(), r.height(), true);
        }
        return 0;
    case kWmActivate:
        if (child)
            s.setFocus(child);
        return 0;
    case kWmDwmColorizationColorChanged:
        applyTitleTheme(hwnd);
        return 0;
    default:
        return s.defaultProcedure(hwnd, message, wParam, lParam);
    }
}

// Follows the user's app theme: a stored 0 gives a dark title bar, any other number a light one,
// and an unreadable value leaves the bar as it is. It runs after creation and again when the
// colours change.
void applyTitleTheme(Handle window)
{
    Os &s = os();
    const auto light =
        s.readUserDword(u"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", u"AppsUseLightTheme");
    if (!light)
        return;
    // A Win32 BOOL: four bytes.
    const std::int32_t dark = *light == 0 ? 1 : 0;
    s.setWindowAttribute(window, kDwmUseImmersiveDarkMode, &dark, sizeof dark);
}

} // namespace host
