/*
 * Picks the department's destinations from the shared management catalogue and gives the shell a
 * pointer to that list, which must therefore outlive the page.
 */
#include "ui/roles/admin_shell.h"

#include "ui/roles/management_destinations.h"

using namespace Qt::StringLiterals;

namespace ui {

namespace {

Destinations buildAdmin()
{
    // The seven entries from home to notices, indexes 0 to 6, must stay ahead of accounts, or
    // split must change with them.
    return management_shells::destinationsOf({
        {Dest::home, true},
        {Dest::branches, true},
        {Dest::ranking},
        {Dest::cycle},
        {Dest::people},
        {Dest::overruns},
        {Dest::notices, true},
        {Dest::accounts, false, u"حسابات الأفرع"_s},
        {Dest::settings, true},
    });
}

} // namespace

AdminPage::AdminPage(QWidget *parent)
    : Shell(&admin_home::adminDestinations(), admin_home::split, parent)
{
    setObjectName(QStringLiteral("AdminPage"));
}

namespace admin_home {
const Destinations &adminDestinations()
{
    static const Destinations list = buildAdmin();
    return list;
}
} // namespace admin_home

} // namespace ui
