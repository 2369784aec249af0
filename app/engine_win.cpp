// The UI engine the Windows host drives: Qt, behind the host's C table
// (host/engine.h). Built only for Windows, into the application library.
#include "host/engine.h"
#include "app/main.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>

#include <windows.h>
#include <shellscalingapi.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Controller
{
    QWidget *root = nullptr; // VarnodApp, or what says why the store would not open
    QWindow *hostWindow = nullptr; // the host's window, as Qt knows it
};

// QApplication keeps argc and argv for its whole life.
int g_argc = 0;
std::vector<std::string> g_argumentTexts;
std::vector<char *> g_argv;
bool g_execStarted = false;

void *createController(int width, int height, const host::EngineProject *project)
{
    if (!QCoreApplication::instance()) {
        g_argumentTexts.assign({"varnod"});
        for (int i = 0; i < project->argumentCount; ++i)
            g_argumentTexts.emplace_back(project->arguments[i]);
        for (std::string &text : g_argumentTexts)
            g_argv.push_back(text.data());
        g_argv.push_back(nullptr);
        g_argc = static_cast<int>(g_argumentTexts.size());
        new QApplication(g_argc, g_argv.data()); // lives until the process ends
    }
    auto c = std::make_unique<Controller>();
    c->root = prepareApplication();
    if (!c->root)
        c->root = new VarnodApp;
    c->root->setWindowTitle(QStringLiteral("Varnod"));
    c->root->setAttribute(Qt::WA_NativeWindow);
    c->root->winId(); // creates the native window the host embeds
    const qreal ratio = c->root->devicePixelRatioF();
    c->root->resize(qRound(width / ratio), qRound(height / ratio));
    return c.release();
}

void *controllerEngine(void *c) { return c; }
void *controllerView(void *c) { return static_cast<Controller *>(c)->root ? c : nullptr; }

std::uintptr_t viewWindow(void *c) { return static_cast<std::uintptr_t>(static_cast<Controller *>(c)->root->winId()); }

void *pluginRegistrar(void *c, const char *) { return c; }

void setNextFrameCallback(void *c, host::FrameCallback callback, void *user)
{
    // Windows sends no WM_PAINT to a child of a hidden window: a frame tied to
    // a paint would never come. The root is built and laid out by now, so the
    // callback runs on the next turn of the loop.
    auto *controller = static_cast<Controller *>(c);
    QTimer::singleShot(0, controller->root, [callback, user] { callback(user); });
    if (!g_execStarted) {
        g_execStarted = true;
        // Deferred deletions are delivered only from Qt's own loop: it takes
        // over from the host's and ends on the host's WM_QUIT, which it
        // consumes, so the quit is posted again for the host's loop.
        QTimer::singleShot(0, [] {
            const int code = QApplication::exec();
            PostQuitMessage(code);
        });
    }
}

void forceRedraw(void *c)
{
    auto *controller = static_cast<Controller *>(c);
    // By now the host has made the root's window its child: tell Qt.
    if (!controller->hostWindow) {
        if (HWND parent = GetParent(reinterpret_cast<HWND>(controller->root->winId()))) {
            controller->hostWindow = QWindow::fromWinId(reinterpret_cast<WId>(parent));
            controller->root->windowHandle()->setParent(controller->hostWindow);
        }
    }
    controller->root->show();
    controller->root->update();
}

int windowHook(void *, std::uintptr_t, unsigned, std::uintptr_t, std::intptr_t, std::intptr_t *)
{
    // Qt handles its own window's messages; the host's are the host's.
    return 0;
}

void reloadSystemFonts(void *)
{
    // Qt has no public call to re-read the installed fonts; the widgets are at
    // least told to lay their texts out again.
    QEvent change(QEvent::ApplicationFontChange);
    QCoreApplication::sendEvent(qApp, &change);
}

unsigned monitorDpi(std::uintptr_t monitor)
{
    UINT x = 96, y = 96;
    if (FAILED(GetDpiForMonitor(reinterpret_cast<HMONITOR>(monitor), MDT_EFFECTIVE_DPI, &x, &y)))
        return 96;
    return x;
}

void resyncOutputStreams()
{
    // Qt's messages go to the C stream stderr, which the host reopened.
    std::fflush(stderr);
}

void releaseController(void *c)
{
    auto *controller = static_cast<Controller *>(c);
    delete controller->root;
    delete controller->hostWindow;
    delete controller;
    if (QCoreApplication::instance())
        QCoreApplication::quit();
}

const host::Engine kTable = {
    sizeof(host::Engine), &createController, &controllerEngine, &controllerView, &viewWindow,
    &pluginRegistrar,     &setNextFrameCallback, &forceRedraw, &windowHook,    &reloadSystemFonts,
    &monitorDpi,          &resyncOutputStreams,  &releaseController,
};

} // namespace

extern "C" __declspec(dllexport) const host::Engine *varnod_engine() { return &kTable; }
