#pragma once

// The application's style over the platform's: the widgets that draw the
// program's own focus ring (the style sheet's ":focus" border on tab bars and
// tool buttons, a menu button among them) get no square system focus
// rectangle beside it. Installed once by the root; idempotent.
namespace ui {

void installFocusStyle();

} // namespace ui
