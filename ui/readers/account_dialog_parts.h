#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// The pieces the account dialogs are built of.
namespace ui::account_dialogs {

// The widget a dialog opened from `context` lies over: the nearest marked
// "overlayHost", else the window.
QWidget *hostFor(QWidget *context);
// A wrapped plain note in a colour.
QLabel *note(const QString &text, const QColor &color, QWidget *parent, qreal size = 14, int weight = QFont::Normal);
// The spinner shown while a load or an action runs.
QWidget *spinnerRow(QWidget *parent);
// The user name as typed by the backend: Latin, left to right.
QLabel *userName(const QString &name, QWidget *parent);

} // namespace ui::account_dialogs
