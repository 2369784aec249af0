/*
 * Declares the Os that runs on real Windows calls. wWinMain creates one, hands its address to
 * setOs and then runs entry(), so the object has to outlive every window whose procedure reaches
 * it through os(). Its one field links the three message loop calls; the rest of the state lies in
 * Windows or in the implementation's stored window procedure.
 */
#pragma once

#include "host/os.h"

#include <windows.h>

namespace host {

// The host's Windows calls, made for real.
class WindowsOs final : public Os
{
public:
    std::u16string modulePath() override;
    Handle instance() override;
    // Returns 0 on failure. A library loaded here stays loaded until freeLibrary is called once
    // for each successful load.
    Handle loadLibrary(const std::u16string &path, std::uint32_t flags) override;
    void *procAddress(Handle library, const char *name) override;
    void freeLibrary(Handle library) override;
    void callEnableNonClientDpiScaling(void *procedure, Handle window) override;
    bool attachParentConsole() override;
    bool debuggerPresent() override;
    bool allocConsole() override;
    bool streamHasHandle(Stream stream) override;
    bool reopenOnConsole(Stream stream) override;
    void duplicateOutputOnto(int fd) override;
    void syncStdio() override;
    bool initializeComApartment() override;
    void uninitializeCom() override;
    std::u16string commandLine() override;
    std::optional<std::vector<std::u16string>> splitCommandLine(const std::u16string &line) override;
    // Also stores the class's procedure for the process, so it has to succeed before createWindow
    // can use the name.
    bool registerClass(const WindowClass &windowClass) override;
    bool unregisterClass(const std::u16string &name, Handle instance) override;
    Handle monitorFromPoint(int x, int y) override;
    Handle createWindow(const NewWindow &request) override;
    bool destroyWindow(Handle window) override;
    void *creationParameter(LParam lParam) override;
    Rect suggestedRect(LParam lParam) override;
    // Keeps a bare pointer with the window and takes no ownership: the object behind it must live
    // until the window is gone.
    void setUserData(Handle window, void *data) override;
    void *userData(Handle window) override;
    LResult defaultProcedure(Handle window, unsigned message, WParam wParam, LParam lParam) override;
    void postQuitMessage(int code) override;
    void setWindowPos(Handle window, int x, int y, int width, int height, std::uint32_t flags) override;
    void moveWindow(Handle window, int x, int y, int width, int height, bool repaint) override;
    void setFocus(Handle window) override;
    void setParent(Handle child, Handle parent) override;
    Rect clientRect(Handle window) override;
    void showWindow(Handle window, int command) override;
    std::optional<std::uint32_t> readUserDword(const std::u16string &key, const std::u16string &name) override;
    void setWindowAttribute(Handle window, std::uint32_t attribute, const void *data, std::uint32_t size) override;
    // Blocks until a message arrives. Its result has three cases, so a loop must test for > 0: -1
    // would count as true.
    int getMessage(Message &message) override;
    void translateMessage(const Message &message) override;
    void dispatchMessage(const Message &message) override;

private:
    MSG m_last{}; // the whole MSG of the last getMessage (time, point)
};

} // namespace host
