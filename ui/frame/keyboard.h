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

} // namespace ui
