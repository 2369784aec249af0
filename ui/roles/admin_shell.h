#pragma once

#include "ui/frame/shell.h"

namespace ui {

// The home of the governorate sales department: the shell over its nine
// destinations, seven above the side bar's spacer.
class AdminPage : public Shell
{
    Q_OBJECT

public:
    explicit AdminPage(QWidget *parent = nullptr);
};

namespace admin_home {
// The department's destinations; other pages open them by key. Built once,
// kept for the run.
const Destinations &adminDestinations();
// Where the side bar's spacer stands: before "حسابات الأفرع".
constexpr int split = 7;
} // namespace admin_home

} // namespace ui
