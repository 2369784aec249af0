#pragma once

#include "ui/frame/shell.h"

#include <QList>
#include <QString>

// The destinations of the management roles (the department, the regional
// director and the program administrator): each is written once here, with
// its icons, label and page, and each role's list names the ones it shows.
namespace ui::management_shells {

// One place of a role's list: the destination, whether it has a phone-bar
// item (and so its selected icon), and its label where the role's own
// differs (the accounts page names what its accounts are for).
struct Place
{
    Dest key = Dest::none;
    bool primary = false;
    QString label = {};
};

// The destinations `places` name, in their order.
Destinations destinationsOf(const QList<Place> &places);

} // namespace ui::management_shells
