// The platform's printing through the print dialog, which lives in the
// module varnod_print (dialog_print.cpp) with Qt Print Support and is loaded
// at the first print.
#include "ui/reports/native_printing.h"

#include "core/platform/modules.h"
#include "core/platform/platform.h"
#include "core/platform/printing.h"

#include <QMutex>

#include <memory>

namespace {

using PrintEntry = platform::Printing *(*)();

// The module's printing, loaded at the first call; throws PlatformError
// when it cannot be loaded (the preview then says printing failed).
platform::Printing &dialogPrinting()
{
    static QMutex mutex;
    static platform::Printing *made = nullptr;
    const QMutexLocker lock(&mutex);
    if (!made) {
        const auto entry = reinterpret_cast<PrintEntry>(platform::moduleEntry(
            QStringLiteral("varnod_print"), "varnod_print_module", QStringLiteral("printing is not installed"),
            QStringLiteral("%1 is not a printing module")));
        made = entry();
    }
    return *made;
}

class DialogPrinting final : public platform::Printing
{
public:
    QCoro::Task<platform::Printed> print(platform::PrintJob job) override
    {
        platform::Printing &dialog = dialogPrinting();
        // A named task: GCC destroys temporaries in an awaited call's
        // arguments twice.
        QCoro::Task<platform::Printed> printing = dialog.print(std::move(job));
        co_return co_await printing;
    }
};

} // namespace

void ui::registerDialogPrinting()
{
    platform::setDefaultPrinting([] { return std::make_unique<DialogPrinting>(); });
}
