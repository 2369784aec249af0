#include "core/platform/recognition_module.h"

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

namespace {

// The folder this library was loaded from, where the module is installed.
QString ownFolder()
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

class ModuleRecognition final : public TextRecognition
{
public:
    explicit ModuleRecognition(QString module)
        : m_module(std::move(module))
    {
    }

    std::unique_ptr<TextRecognizer> create() override
    {
        if (!m_loaded)
            m_loaded.reset(load());
        return m_loaded->create();
    }

private:
    TextRecognition *load() const
    {
        // Kept loaded for the run: the recognisers' code lives there.
        QLibrary module(m_module.isEmpty() ? QDir(ownFolder()).filePath(QStringLiteral("varnod_ocr")) : m_module);
        if (!module.load())
            throw PlatformError(QStringLiteral("text recognition is not installed (%1)").arg(module.errorString()));
        const auto entry = reinterpret_cast<RecognitionEntry>(module.resolve(kRecognitionEntry));
        TextRecognition *made = entry ? entry() : nullptr;
        if (!made)
            throw PlatformError(QStringLiteral("%1 is not a text recognition module").arg(module.fileName()));
        return made;
    }

    QString m_module;
    std::unique_ptr<TextRecognition> m_loaded;
};

} // namespace

std::unique_ptr<TextRecognition> tesseractRecognition(const QString &module)
{
    return std::make_unique<ModuleRecognition>(module);
}

} // namespace platform
