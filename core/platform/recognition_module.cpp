/*
 * Puts a loadable module behind the TextRecognition interface: building the object only notes the
 * module's name, and the first create() loads it, keeps the recognition it makes and passes this
 * and later calls on to it.
 */
#include "core/platform/recognition_module.h"

#include "core/platform/modules.h"
#include "core/platform/platform.h"

namespace platform {

namespace {

class ModuleRecognition final : public TextRecognition
{
public:
    explicit ModuleRecognition(QString module)
        : m_module(std::move(module))
    {
    }

    std::unique_ptr<TextRecognizer> create() override
    {
        // Stays empty when load() throws, so the next call starts over.
        if (!m_loaded)
            m_loaded.reset(load());
        return m_loaded->create();
    }

private:
    TextRecognition *load() const
    {
        // Kept loaded for the run: the recognisers' code lives there.
        const auto entry = reinterpret_cast<RecognitionEntry>(
            moduleEntry(m_module.isEmpty() ? QStringLiteral("varnod_ocr") : m_module, kRecognitionEntry,
                        QStringLiteral("text recognition is not installed"),
                        QStringLiteral("%1 is not a text recognition module")));
        // The entry returns a new object that the caller owns; m_loaded takes it over.
        TextRecognition *made = entry();
        if (!made)
            throw PlatformError(QStringLiteral("text recognition is not installed (the module made none)"));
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
