#include "core/platform/sharing.h"

#include "core/platform/file_dialogs.h"
#include "core/platform/platform.h"
#include "core/platform/service_slot.h"

#include <QDir>
#include <QSaveFile>

namespace platform {
namespace {

// Save as: the save dialog where file dialogs start (the last folder chosen,
// else the documents folder), then one QSaveFile, so
// a failed write leaves no half file behind.
class SaveAs final : public Sharing
{
public:
    QCoro::Task<QString> share(QByteArray bytes, QString fileName) override
    {
        const QString suggested = QDir(startFolder()).filePath(fileName);
        const QString path =
            co_await fileDialogs().saveFile(QStringLiteral("حفظ الملف"), suggested, QStringLiteral("PDF (*.pdf)"));
        if (path.isEmpty())
            co_return QString();
        rememberChoice(path);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw PlatformError(file.errorString());
        if (file.write(bytes) != bytes.size()) {
            const QString reason = file.errorString();
            file.cancelWriting();
            throw PlatformError(reason);
        }
        if (!file.commit())
            throw PlatformError(file.errorString());
        co_return path;
    }
};

detail::ServiceSlot<Sharing, SaveAs> &slot()
{
    static detail::ServiceSlot<Sharing, SaveAs> s;
    return s;
}

} // namespace

Sharing &sharing() { return slot().get(); }
void setSharing(std::unique_ptr<Sharing> sharing) { slot().set(std::move(sharing)); }
void setDefaultSharing(std::function<std::unique_ptr<Sharing>()> factory) { slot().setDefault(std::move(factory)); }
std::unique_ptr<Sharing> saveAsSharing() { return std::make_unique<SaveAs>(); }

} // namespace platform
