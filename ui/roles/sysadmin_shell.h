#pragma once

#include "ui/frame/shell.h"

namespace ui {

// The program administrator's home: twelve destinations, eleven above the
// side bar's spacer and the settings at its foot.
class SysadminPage : public Shell
{
    Q_OBJECT

public:
    explicit SysadminPage(QWidget *parent = nullptr);
};

namespace sysadmin {
// The role's destinations, built once and kept for the run; other pages
// open them by key.
const Destinations &sysadminDestinations();
constexpr int split = 11;
} // namespace sysadmin

} // namespace ui
