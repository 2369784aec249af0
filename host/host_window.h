#pragma once

#include "host/engine.h"
#include "host/win32_window.h"

#include <vector>

namespace host {

// The main window: the engine's view fills it, and it is shown once the
// engine has drawn its first frame.
class HostWindow : public Win32Window
{
public:
    HostWindow(Project project, const Engine &engine, const Plugins &plugins);
    ~HostWindow() override;

    LResult handleMessage(Handle hwnd, unsigned message, WParam wParam, LParam lParam) override;

    const Project project;
    void *controller = nullptr; // owned; released with the window

protected:
    bool afterCreate() override;
    void beforeDestroy() override;

private:
    void releaseController();
    static void frameDrawn(void *self);

    const Engine &m_engine;
    Plugins m_plugins;
    // The project as the engine takes it; points into `project`.
    std::vector<const char *> m_arguments;
    EngineProject m_engineProject;
};

// Hands each plug-in, in order, its registrar from `engine`.
void registerPlugins(const Engine &table, void *engine, const Plugins &plugins);

} // namespace host
