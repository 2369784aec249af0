/*
 * Hands links to one process-wide launcher slot, which names the QDesktopServices launcher as its
 * default type. The free functions read, replace or reconfigure that slot, except
 * desktopUrlLauncher(), which makes a new object on each call.
 */
#include "core/platform/url_launcher.h"

#include "core/platform/service_slot.h"

#include <QDesktopServices>

namespace platform {
namespace {

class DesktopLauncher final : public UrlLauncher
{
public:
    bool open(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

// Built on the first call, so code running during static initialisation already finds it
// constructed.
detail::ServiceSlot<UrlLauncher, DesktopLauncher> &slot()
{
    static detail::ServiceSlot<UrlLauncher, DesktopLauncher> s;
    return s;
}

} // namespace

UrlLauncher &urlLauncher() { return slot().get(); }
void setUrlLauncher(std::unique_ptr<UrlLauncher> launcher) { slot().set(std::move(launcher)); }
void setDefaultUrlLauncher(std::function<std::unique_ptr<UrlLauncher>()> factory)
{
    slot().setDefault(std::move(factory));
}
std::unique_ptr<UrlLauncher> desktopUrlLauncher() { return std::make_unique<DesktopLauncher>(); }

} // namespace platform
