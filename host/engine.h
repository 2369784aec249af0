#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What the host asks of the UI engine. The application library exports the
// table from one C function, `varnod_engine`, and one registration entry
// per plug-in, `varnod_plugin_<name>`; only C types cross that boundary, so
// the host and the library need not share a C++ runtime.
namespace host {

// The project as it crosses to the engine: absolute paths in UTF-16, the
// entry point's name and its arguments in UTF-8.
struct EngineProject
{
    const char16_t *assetsPath;
    const char16_t *icuDataPath;
    const char16_t *appLibraryPath;
    const char *entryPoint; // "" is the application's default entry
    int argumentCount;
    const char *const *arguments;
};

using FrameCallback = void (*)(void *user);
using PluginEntry = void (*)(void *registrar);

// The engine's operations. Controllers, engines and views are the engine's
// own pointers; windows and monitors are handles as in os.h.
struct Engine
{
    // sizeof(Engine) as the library was built: a smaller table is refused.
    std::uint32_t size;
    // A controller for a view of `width` × `height` pixels; null when the
    // engine cannot start at all.
    void *(*createController)(int width, int height, const EngineProject *project);
    // The controller's engine and view; either is null when it failed to start.
    void *(*controllerEngine)(void *controller);
    void *(*controllerView)(void *controller);
    std::uintptr_t (*viewWindow)(void *view);
    void *(*pluginRegistrar)(void *engine, const char *pluginName);
    // `callback` runs once, after the next frame is drawn.
    void (*setNextFrameCallback)(void *engine, FrameCallback callback, void *user);
    void (*forceRedraw)(void *controller);
    // Non-zero when the engine handled the message; its result is in *result.
    int (*windowHook)(void *controller, std::uintptr_t window, unsigned message, std::uintptr_t wParam,
                      std::intptr_t lParam, std::intptr_t *result);
    void (*reloadSystemFonts)(void *engine);
    unsigned (*monitorDpi)(std::uintptr_t monitor);
    void (*resyncOutputStreams)();
    void (*releaseController)(void *controller);
};

using EngineEntry = const Engine *(*)();
inline constexpr const char *kEngineSymbol = "varnod_engine";

// The six plug-ins in the order they are registered, with the names the
// engine keeps their registrars under and their entries' symbols.
struct PluginName
{
    const char *name;
    const char *symbol;
};
inline constexpr std::array<PluginName, 6> kPlugins = {{
    {"deep_links", "varnod_plugin_deep_links"},
    {"file_dialogs", "varnod_plugin_file_dialogs"},
    {"secure_store", "varnod_plugin_secure_store"},
    {"printing", "varnod_plugin_printing"},
    {"sharing", "varnod_plugin_sharing"},
    {"url_launcher", "varnod_plugin_url_launcher"},
}};
using Plugins = std::array<PluginEntry, kPlugins.size()>;

// Where the engine finds the application, as the host keeps it.
struct Project
{
    std::u16string assetsPath;
    std::u16string icuDataPath;
    std::u16string appLibraryPath;
    std::string entryPoint;
    std::vector<std::string> arguments;
};

} // namespace host
