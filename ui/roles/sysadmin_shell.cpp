/*
 * Selects the program administrator's destinations from the shared management catalogue and starts
 * the shell on the resulting static list, built on first use.
 */
#include "ui/roles/sysadmin_shell.h"

#include "ui/roles/management_destinations.h"

using namespace Qt::StringLiterals;

namespace ui {
namespace {

Destinations build()
{
    // The entries before settings hold indexes 0 to 10, which is what split = 11 counts; adding or
    // removing one there must change split as well.
    return management_shells::destinationsOf({
        {Dest::home, true},
        {Dest::governorates},
        {Dest::branches},
        {Dest::ranking},
        {Dest::cycle},
        {Dest::people},
        {Dest::overruns},
        {Dest::accountsData, true},
        {Dest::reservations, true},
        {Dest::book},
        {Dest::cards},
        {Dest::settings, true},
    });
}

} // namespace

SysadminPage::SysadminPage(QWidget *parent)
    : Shell(&sysadmin::sysadminDestinations(), sysadmin::split, parent)
{
    setObjectName(QStringLiteral("SysadminPage"));
}

namespace sysadmin {
const Destinations &sysadminDestinations()
{
    static const Destinations list = build();
    return list;
}
} // namespace sysadmin

} // namespace ui
