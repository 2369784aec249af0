#pragma once

// The application's style over the platform's: no square system focus
// rectangle beside the program's own rings. A tab row shows its keys as the
// program's rounded ring about the current tab (in its "focusRing" colour,
// the palette's accent when none), a tool button (a menu button among them)
// as its style sheet's ":focus" border. Installed once by the root;
// idempotent.
namespace ui {

void installFocusStyle();

} // namespace ui
