#include "core/platform/modules.h"

#include "core/platform/platform.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace platform {

QString moduleFolder()
{
    static const int anchor = 0;
#ifdef Q_OS_WIN
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&anchor), &self))
        return {};
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    return n ? QFileInfo(QString::fromWCharArray(path, int(n))).absolutePath() : QString();
#else
    Dl_info info;
    if (!dladdr(&anchor, &info) || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
#endif
}

QFunctionPointer moduleEntry(const QString &module, const char *entry, const QString &missing,
                             const QString &foreign)
{
    // A bare name lies beside the libraries; the library is never unloaded
    // (QLibrary keeps it until unload() is called), as the code it hands out
    // lives there.
    QLibrary library(module.contains(QLatin1Char('/')) ? module : QDir(moduleFolder()).filePath(module));
    if (!library.load())
        throw PlatformError(QStringLiteral("%1 (%2)").arg(missing, library.errorString()));
    const QFunctionPointer found = library.resolve(entry);
    if (!found)
        throw PlatformError(foreign.arg(library.fileName()));
    return found;
}

} // namespace platform
