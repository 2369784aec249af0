#pragma once

#include "ui/frame/app_bar.h"

// What only the settings, About and Privacy pages use; their building blocks
// (cards, tile rows, segments, switches) live in ui/frame/widgets.h.
namespace ui::settings_parts {

// The title bar of a destination's first page: the program's one app bar.
using TitleBar = PageAppBar;

} // namespace ui::settings_parts
