#include "core/zip.h"

#include "core/platform/modules.h"

#include <QMutex>

namespace zip {
namespace {

struct Loaded
{
    QMutex mutex;
    QString module;
    Module *made = nullptr; // the module's own, for the run
};

Loaded &loaded()
{
    static Loaded l;
    return l;
}

Module &module()
{
    Loaded &l = loaded();
    const QMutexLocker lock(&l.mutex);
    if (!l.made) {
        const auto entry = reinterpret_cast<ModuleEntry>(platform::moduleEntry(
            l.module.isEmpty() ? QStringLiteral("varnod_zip") : l.module, kModuleEntry,
            QStringLiteral("ZIP archives are not installed"), QStringLiteral("%1 is not a ZIP module")));
        l.made = entry();
    }
    return *l.made;
}

} // namespace

std::optional<QList<Entry>> read(const QByteArray &bytes, const std::function<bool(const QString &)> &wanted,
                                 int *error)
{
    return module().read(bytes, wanted, error);
}

std::unique_ptr<Writer> writer() { return module().writer(); }

void useModule(const QString &module)
{
    Loaded &l = loaded();
    const QMutexLocker lock(&l.mutex);
    l.module = module;
    l.made = nullptr;
}

} // namespace zip
