#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QApplication;

namespace ui {

// Rows of a list for the keyboard: the rows a PagedListView or ShowMore
// shows and the lines of a sheet carry the property "listRow".
void markListRow(QWidget *row);
bool isListRow(const QWidget *w);
// The row holding `w` (itself included), or null.
QWidget *listRowOf(QWidget *w);
// The row of the same list shown after `row`, in reading order, or null.
QWidget *nextListRow(QWidget *row);
// Gives `row` the focus: the row itself when it takes it, else its first
// focusable widget. False when nothing in it takes the focus.
bool focusRow(QWidget *row, Qt::FocusReason reason = Qt::TabFocusReason);

// Puts the Tab order of the focusable widgets inside `rows` in the order of
// the rows, right after the focusable widget that stood before the first
// row. A row built anew by an in-place update joins the window's focus chain
// at its end; this puts it back where it is shown.
void chainRows(const QList<QPointer<QWidget>> &rows);
void chainRows(const QList<QWidget *> &rows);

// Enter and Return press the focused push or tool button, as Space does
// (Qt gives them only to a dialog's default buttons). Installed once.
void pressButtonsWithEnter(QApplication *app);

// Tab stops of the whole program, installed once:
// - A scroll area (QScrollArea) is polished without a Tab stop of its own: it
//   shows no focus and does nothing on Enter or Space, so Tab goes from the
//   control before it straight to its first control. A click on it still
//   takes the focus, and the keys that scroll it (Page Up and Down, the arrows
//   a control leaves) still reach it from the focused control inside. One
//   given another focus policy before it is shown keeps it.
// - A tab row's scroll arrows take no Tab: the row itself walks its tabs with
//   the arrow keys and shows the current one.
// - A control that Tab or Shift-Tab reaches is scrolled into view in every
//   scroll area that holds it, the innermost first (Qt scrolls only the areas
//   the focus comes from, so a strip entered from outside stayed where it was).
void tidyTabStops(QApplication *app);

// Tab inside `root` alone, for a layer that covers the window (an overlay,
// the scanner page): the focus goes to its next (or previous) Tab stop shown,
// round from the last to the first; nothing happens when it has none.
void cycleFocusWithin(QWidget *root, bool next);

// Marks a drawn widget that runs its own action on Enter or Space (in its
// keyPressEvent); `tapWith` marks the widgets it makes tappable. Every Tab stop
// of the program is a button, a field, a list or such a widget.
void markPressable(QWidget *w);
bool pressable(const QWidget *w);

} // namespace ui
