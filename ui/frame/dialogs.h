#pragma once

#include "ui/frame/amount_field.h"
#include "ui/frame/date_field.h"
#include "ui/frame/day_calendar.h"
#include "ui/frame/latin_digits.h"
#include "ui/frame/overlay_dialog.h"
#include "ui/frame/save_state.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
#include <QPushButton>
class QScrollArea;
class QVBoxLayout;

namespace ui {

// An asynchronous action of a screen. Synchronous work is wrapped with
// ui::action([] { ... }).
using Action = std::function<QCoro::Task<>()>;
Action action(std::function<void()> fn);

// The Arabic text of a failure: a RepoError's message, else a fixed text
// (the technical one goes to stderr).
QString failureText(std::exception_ptr failure);
// The text shown for failures that are not the program's own messages.
extern const char *const unexpectedFailureText;

// The widget overlays of `context` open over: the nearest overlay host (the
// root's routes, which the update gate covers), else the window.
QWidget *overlayWindow(QWidget *context);

// A flat button showing one icon glyph (not mirrored in right to left).
QPushButton *iconButton(const QString &icon, int pixelSize, QWidget *parent);

// A transient message at the foot of the window; replaces the one shown.
void showSnack(QWidget *context, const QString &text, bool error = false);

// Runs `act`; true when it completed. A failure is shown in a red snack bar
// (when `context` is still on screen) and never passed on.
QCoro::Task<bool> attempt(QWidget *context, Action act);

// A yes/no question; true only for the confirm button.
QCoro::Task<bool> confirmDialog(QWidget *context, const QString &confirmLabel, const QString &message,
                                const QString &title, bool danger = false);

// A form as a dialog (window 600 wide or more) or a bottom sheet (narrower).
// `builder` makes the form's content; calling the redraw function it gets
// makes the content anew. The save runs `save`: success closes the form with
// true; a failure keeps it open with the failure's text under the content.
// Closed while a save runs, the form reports that save's outcome.
using FormBuilder = std::function<QWidget *(QWidget *form, std::function<void()> redraw)>;
QCoro::Task<bool> formDialog(QWidget *context, FormBuilder builder, Action save, const QString &title,
                             const QString &saveLabel = QStringLiteral("حفظ"));

// The day picker: from 1 January 2020 to the last day of the month after
// the current one. Nothing when cancelled.
QCoro::Task<std::optional<QDate>> pickDay(QWidget *context, std::optional<QDate> initial = std::nullopt);
DayRange pickDayRange(const QDate &today);
// The same within `range`, headed by `help` ("أول يوم في العطلة").
QCoro::Task<std::optional<QDate>> pickDay(QWidget *context, std::optional<QDate> initial, DayRange range,
                                          QString help);

// The window width from which forms open as dialogs.
constexpr int dialogMinWidth = 600;
bool formOpensAsDialog(int windowWidth);

// The height a form's scrolling area (the QScrollArea "FormScroll" of
// formDialog) may take: in a dialog all the window leaves once the dialog's
// margins and the rest of its panel are counted, in a bottom sheet a little
// over half the window.
int formScrollRoom(const QScrollArea *scroll);

} // namespace ui
