/*
 * Hands out one network object, made by the loaded module's entry function.
 */
#include "core/platform/net.h"

#include "core/platform/modules.h"

#include <QMutex>

namespace platform {

NetModule &net()
{
    static QMutex mutex;
    static NetModule *made = nullptr;
    // Held through the load, so racing threads share one object; a throw leaves `made` null and
    // the next call retries.
    const QMutexLocker lock(&mutex);
    if (!made) {
        const auto entry = reinterpret_cast<NetEntry>(moduleEntry(
            QStringLiteral("varnod_net"), kNetEntry, QStringLiteral("the network module is not installed"),
            QStringLiteral("%1 is not a network module")));
        made = entry();
    }
    return *made;
}

} // namespace platform
