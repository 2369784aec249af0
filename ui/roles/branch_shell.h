#pragma once

#include "ui/frame/shell.h"

namespace ui {

// The branch office's home: twelve destinations, nine above the side bar's
// spacer. The root's name for it stays "Shell".
class BranchShell : public Shell
{
    Q_OBJECT

public:
    explicit BranchShell(QWidget *parent = nullptr);
};

namespace shell {
// The branch office's destinations; the branch home opens them by key.
// Built once on first use and shared for the rest of the run.
const Destinations &destinations();
constexpr int split = 9;
} // namespace shell

} // namespace ui
