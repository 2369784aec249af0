#pragma once

#include "ui/frame/shell.h"

namespace ui {

// The regional director's home: ten destinations, eight above the side
// bar's spacer.
class DirectorPage : public Shell
{
    Q_OBJECT

public:
    explicit DirectorPage(QWidget *parent = nullptr);
};

namespace director {
// The role's destinations, built once and kept for the run; other pages
// open them by key.
const Destinations &directorDestinations();
// Above the side bar's spacer: those before "حسابات المحافظات".
constexpr int split = 8;
} // namespace director

} // namespace ui
