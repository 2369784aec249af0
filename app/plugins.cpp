/*
 * Installs process-wide defaults for the platform services through C entry points that ignore
 * their argument, called singly by name or all together through registerPlatformPlugins().
 */
#include "app/plugins.h"

#include "core/platform/secure_store.h"
#include "core/platform/sharing.h"
#include "core/platform/url_launcher.h"
#include "ui/frame/native_file_dialogs.h"
#include "ui/reports/native_printing.h"

void varnod_plugin_deep_links(void *) {}
void varnod_plugin_file_dialogs(void *) { ui::registerNativeFileDialogs(); }
void varnod_plugin_secure_store(void *)
{
    // Passes a callable, not a store: keychainStore() runs only when that callable is invoked.
    platform::setDefaultSecureStore([] { return platform::keychainStore(); });
}
void varnod_plugin_printing(void *) { ui::registerDialogPrinting(); }
void varnod_plugin_sharing(void *) { platform::setDefaultSharing(&platform::saveAsSharing); }
void varnod_plugin_url_launcher(void *) { platform::setDefaultUrlLauncher(&platform::desktopUrlLauncher); }

void registerPlatformPlugins()
{
    // Null works because no entry reads its registrar; one that starts to would need a real one
    // here.
    varnod_plugin_deep_links(nullptr);
    varnod_plugin_file_dialogs(nullptr);
    varnod_plugin_secure_store(nullptr);
    varnod_plugin_printing(nullptr);
    varnod_plugin_sharing(nullptr);
    varnod_plugin_url_launcher(nullptr);
}
