#pragma once

// Helpers of the account pages' tests: the open dialog, its buttons, the
// cards of a page and the wait for a load.
#include "management_fixture.h"

#include "ui/frame/loaded_view.h"

#include <QPushButton>

namespace admin_ui {

// Waits until the view settled with data (or failed); true with data.
bool loaded(ui::LoadedView *view, int loadsBefore = 0);
// The open overlay dialog of `window`, waited for.
QWidget *dialog(QWidget *window);
// Waits until no dialog is open.
bool closed(QWidget *window);
// The visible widgets named `name` under `root`.
QList<QWidget *> shown(QWidget *root, const QString &name);
// The button named `name` inside the widget, or null.
QPushButton *button(QWidget *w, const QString &name);
// The plain text of the label named `name` inside `w`.
QString text(QWidget *w, const QString &name);
// The snack bar's text shown in `window`, or empty.
QString snack(QWidget *window);

} // namespace admin_ui
