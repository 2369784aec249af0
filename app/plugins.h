#pragma once

// The six native plug-ins' registration entries, in the order the program
// registers them. They are C functions so that the Windows host finds them in
// the application library by name; each takes the engine's registrar, which
// these implementations need not: they install the platform services'
// defaults directly. Tests never call them and keep their fakes.
#if defined(_WIN32)
#define VARNOD_PLUGIN_ENTRY __declspec(dllexport)
#else
#define VARNOD_PLUGIN_ENTRY __attribute__((visibility("default")))
#endif

extern "C" {
// Deep links: none are handled, so nothing is registered (no URL scheme,
// which would let any web page start the program with its own arguments).
VARNOD_PLUGIN_ENTRY void varnod_plugin_deep_links(void *registrar);
VARNOD_PLUGIN_ENTRY void varnod_plugin_file_dialogs(void *registrar);  // QFileDialog
VARNOD_PLUGIN_ENTRY void varnod_plugin_secure_store(void *registrar);  // QtKeychain
VARNOD_PLUGIN_ENTRY void varnod_plugin_printing(void *registrar);      // the print dialog
VARNOD_PLUGIN_ENTRY void varnod_plugin_sharing(void *registrar);       // save as
VARNOD_PLUGIN_ENTRY void varnod_plugin_url_launcher(void *registrar);   // the desktop's handler
}

// Calls the six entries in order (the Linux program's start).
void registerPlatformPlugins();
