/*
 * Asks the shell around a widget for its bar room.
 */
#include "ui/frame/bar_room.h"

#include "ui/frame/shell.h"

namespace ui {

int barRoom(const QWidget *w)
{
    if (Shell *s = ShellScope::of(w))
        return s->barRoom();
    return 0;
}

} // namespace ui
