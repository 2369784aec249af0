#include "core/platform/printing.h"

#include "core/platform/platform.h"
#include "core/platform/service_slot.h"

namespace platform {
namespace {

// A build without screens has no print dialog.
class NoPrinting final : public Printing
{
public:
    QCoro::Task<Printed> print(PrintJob) override
    {
        throw PlatformError(QStringLiteral("لا تتوفر الطباعة على هذا الجهاز"));
        // Not reached, but it makes print() a coroutine, so the throw surfaces through the
        // returned task.
        co_return Printed();
    }
};

detail::ServiceSlot<Printing, NoPrinting> &slot()
{
    static detail::ServiceSlot<Printing, NoPrinting> s;
    return s;
}

} // namespace

Printing &printing() { return slot().get(); }
void setPrinting(std::unique_ptr<Printing> printing) { slot().set(std::move(printing)); }
void setDefaultPrinting(std::function<std::unique_ptr<Printing>()> factory) { slot().setDefault(std::move(factory)); }

} // namespace platform
