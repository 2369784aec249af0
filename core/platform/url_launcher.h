#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// Opening a link in the program the system has for it (the browser for a
// download page, the phone program for "tel:").
namespace platform {

class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;
    // False when no program took the link; callers that only offer a link
    // may ignore the answer.
    virtual bool open(const QUrl &url) = 0;
};

UrlLauncher &urlLauncher();
// A null pointer goes back to the default (the desktop's own handler).
void setUrlLauncher(std::unique_ptr<UrlLauncher> launcher);
void setDefaultUrlLauncher(std::function<std::unique_ptr<UrlLauncher>()> factory);
// The desktop's own handler (QDesktopServices).
std::unique_ptr<UrlLauncher> desktopUrlLauncher();

} // namespace platform
