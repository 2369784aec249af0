/*
 * Defines the booking unit's destination list and hands its address to the shell. The static list
 * is built on the first request and returned by reference afterwards, so that address stays good
 * after the constructor ends.
 */
#include "ui/account/account_settings.h"
#include "ui/roles/booker_shell.h"

#include "ui/book/branch_book_page.h"
#include "ui/book/pending_bookings.h"

using namespace Qt::StringLiterals;

namespace ui {
namespace {

Destinations build()
{
    Destinations d;
    d << destination(Dest::book, u"menu_book_outlined"_s, u"menu_book_rounded"_s, u"دفتر الحجز"_s, true,
                     [] { return new BranchBookPage; });
    d << destination(Dest::pendingBookings, u"hourglass_top_outlined"_s, u"hourglass_top_rounded"_s, u"غير المكتملة"_s,
                     true, [] { return new PendingBookingsPage; });
    // The book and the incomplete bookings hold indexes 0 and 1; settings at index 2 is the first
    // past split = 2.
    d << destination(Dest::settings, u"settings_outlined"_s, u"settings_rounded"_s, u"الإعدادات"_s, true,
                     [] { return new AccountSettings; });
    return d;
}

} // namespace

BookerPage::BookerPage(QWidget *parent)
    : Shell(&booking_unit::bookerDestinations(), booking_unit::split, parent)
{
    setObjectName(QStringLiteral("BookerPage"));
}

namespace booking_unit {
const Destinations &bookerDestinations()
{
    static const Destinations list = build();
    return list;
}
} // namespace booking_unit

} // namespace ui
