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

namespace roles::director {
// The role's destinations, built once and kept for the run; their indices
// are what other pages open.
const Destinations &destinations();
constexpr int split = 8;
} // namespace roles::director

} // namespace ui
