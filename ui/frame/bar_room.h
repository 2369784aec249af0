#pragma once

#include <QWidget>

namespace ui {

// The room the phone bar covers at the bottom of the nearest shell (0 on the
// wide layout and outside a shell). Scrolling pages add it to their end.
int barRoom(const QWidget *w);

} // namespace ui
