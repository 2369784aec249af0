/*
 * Puts an engine controller inside the native window and ties their lifetimes together. Opening
 * runs afterCreate, which builds the controller, registers the plug-ins and embeds the view; the
 * window becomes visible later, through frameDrawn. Messages are offered to the controller before
 * the base class sees them, and closing the window or destroying the object releases it.
 */
#include "host/host_window.h"

namespace host {

HostWindow::HostWindow(Project project_, const Engine &engine, const Plugins &plugins)
    : Win32Window(engine.monitorDpi)
    , project(std::move(project_))
    , m_engine(engine)
    , m_plugins(plugins)
{
    // Reads the member, since project_ has been moved from. The pointers stay good because project
    // is const and lives as long as this object.
    for (const std::string &argument : project.arguments)
        m_arguments.push_back(argument.c_str());
    m_engineProject = {project.assetsPath.c_str(),
                       project.icuDataPath.c_str(),
                       project.appLibraryPath.c_str(),
                       project.entryPoint.c_str(),
                       static_cast<int>(m_arguments.size()),
                       m_arguments.data()};
}

HostWindow::~HostWindow()
{
    // The base destructor closes the window but can no longer reach
    // beforeDestroy here: without this, a window never sent WM_DESTROY (a
    // failed start) would leave the engine's view alive under a destroyed
    // parent.
    releaseController();
}

bool HostWindow::afterCreate()
{
    if (!Win32Window::afterCreate())
        return false;
    const Rect area = clientArea();
    void *next = m_engine.createController(area.width(), area.height(), &m_engineProject);
    releaseController();
    controller = next;
    if (!controller)
        return false;
    void *engine = m_engine.controllerEngine(controller);
    void *view = m_engine.controllerView(controller);
    // On false the controller stays owned here: the destructor or the next close releases it.
    if (!engine || !view)
        return false;
    registerPlugins(m_engine, engine, m_plugins);
    embedChild(m_engine.viewWindow(view));
    // Hidden until the engine has something to show.
    m_engine.setNextFrameCallback(engine, &HostWindow::frameDrawn, this);
    m_engine.forceRedraw(controller);
    return true;
}

void HostWindow::beforeDestroy() { releaseController(); }

void HostWindow::releaseController()
{
    if (!controller)
        return;
    void *released = controller;
    // Cleared before the call, so that a message arriving during the release finds no controller
    // and a second call does nothing.
    controller = nullptr;
    m_engine.releaseController(released);
}

void HostWindow::frameDrawn(void *self) { static_cast<HostWindow *>(self)->showWindow(); }

LResult HostWindow::handleMessage(Handle hwnd, unsigned message, WParam wParam, LParam lParam)
{
    if (controller) {
        std::intptr_t result = 0;
        if (m_engine.windowHook(controller, hwnd, message, wParam, lParam, &result))
            return result;
        if (message == kWmFontChange) {
            m_engine.reloadSystemFonts(m_engine.controllerEngine(controller));
            return 0;
        }
    }
    return Win32Window::handleMessage(hwnd, message, wParam, lParam);
}

void registerPlugins(const Engine &table, void *engine, const Plugins &plugins)
{
    // Both arrays share one order: entry() fills plugins from kPlugins index by index and stops at
    // a missing symbol, so no null is called here.
    for (std::size_t i = 0; i < kPlugins.size(); ++i)
        plugins[i](table.pluginRegistrar(engine, kPlugins[i].name));
}

} // namespace host
