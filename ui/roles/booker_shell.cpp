#include "ui/roles/booker_shell.h"

#include "ui/account/settings_page.h"
#include "ui/book/book_page.h"
#include "ui/book/pending_bookings.h"
#include "ui/frame/placeholders.h"

namespace ui {
namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

Destinations build()
{
    Destinations d;
    d << destination(S("menu_book_outlined"), S("menu_book_rounded"), S("دفتر الحجز"), true,
                      [] { return new BranchBookPage; });
    d << destination(S("hourglass_top_outlined"), S("hourglass_top_rounded"), S("غير المكتملة"), true,
                      [] { return new PendingBookingsPage; });
    d << destination(S("settings_outlined"), S("settings_rounded"), S("الإعدادات"), true,
                      [] { return new AccountSettings; });
    return d;
}

} // namespace

BookerPage::BookerPage(QWidget *parent)
    : Shell(&roles::booker::destinations(), roles::booker::split, parent)
{
    setObjectName(QStringLiteral("BookerPage"));
}

namespace roles::booker {
const Destinations &destinations()
{
    static const Destinations list = build();
    return list;
}
} // namespace roles::booker

} // namespace ui
