/*
 * Defines the meter reader's three destinations and opens the shell on them. The shell is given
 * the list's address, which the function-local static behind readerDestinations() keeps valid; the
 * page lambdas create a new widget each time they are called.
 */
#include "ui/account/account_settings.h"
#include "ui/readers/reader_year.h"
#include "ui/roles/reader_shell.h"

#include "ui/readers/reader_home.h"

using namespace Qt::StringLiterals;

namespace ui {
namespace {

Destinations build()
{
    Destinations d;
    d << destination(Dest::home, u"space_dashboard_outlined"_s, u"home_rounded"_s, u"الرئيسية"_s, true,
                     [] { return new ReaderHome; });
    d << destination(Dest::yearRecord, u"calendar_month_outlined"_s, u"calendar_month_rounded"_s, u"السجل السنوي"_s,
                     true, [] { return new ReaderYear; });
    // Index 2, the first past split = 2; a page added above it calls for a larger split.
    d << destination(Dest::settings, u"settings_outlined"_s, u"settings_rounded"_s, u"الإعدادات"_s, true,
                     [] { return new AccountSettings; });
    return d;
}

} // namespace

ReaderPage::ReaderPage(QWidget *parent)
    : Shell(&reader_app::readerDestinations(), reader_app::split, parent)
{
    setObjectName(QStringLiteral("ReaderPage"));
}

namespace reader_app {
const Destinations &readerDestinations()
{
    static const Destinations list = build();
    return list;
}
} // namespace reader_app

} // namespace ui
