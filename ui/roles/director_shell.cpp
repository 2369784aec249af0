/*
 * Chooses the regional director's destinations from the shared management catalogue and keeps them
 * in a static list that the shell can point to for as long as it lives.
 */
#include "ui/roles/director_shell.h"

#include "ui/roles/management_destinations.h"

using namespace Qt::StringLiterals;

namespace ui {
namespace {

Destinations build()
{
    // Accounts is index 8, the first below the spacer; its label must be given here, as the
    // catalogue leaves it empty.
    return management_shells::destinationsOf({
        {Dest::home, true},
        {Dest::governorates, true},
        {Dest::branches},
        {Dest::ranking, true},
        {Dest::cycle},
        {Dest::people},
        {Dest::overruns},
        {Dest::notices},
        {Dest::accounts, false, u"حسابات المحافظات"_s},
        {Dest::settings, true},
    });
}

} // namespace

DirectorPage::DirectorPage(QWidget *parent)
    : Shell(&director::directorDestinations(), director::split, parent)
{
    setObjectName(QStringLiteral("DirectorPage"));
}

namespace director {
const Destinations &directorDestinations()
{
    static const Destinations list = build();
    return list;
}
} // namespace director

} // namespace ui
