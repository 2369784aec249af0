#pragma once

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
struct DayRange
{
    QDate first, last;
};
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

namespace detail {
// What a running save of a form settles to, kept apart from the form's
// widgets so it outlives a form closed meanwhile.
class SaveState : public QObject
{
    Q_OBJECT

public:
    bool running = false;
    bool ok = false;

Q_SIGNALS:
    void settled(bool ok);
};
} // namespace detail

// ---- overlay pieces (tests and other overlays use them) ---------------------------

// A modal in-window overlay: a scrim over the whole window and a panel. It
// finishes once, with a value; closing it any other way gives false.
class OverlayDialog : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { Dialog, Sheet };
    OverlayDialog(QWidget *window, Kind kind, const QString &title);
    ~OverlayDialog() override;
    Kind kind() const { return m_kind; }
    QWidget *panel() const { return m_panel; }
    QVBoxLayout *body() const { return m_body; }
    void finish(bool value);
    bool isFinished() const { return m_finished; }
    // Shows the overlay above everything and gives it the focus; the widget
    // that had the focus gets it back when the overlay closes.
    void present();
    // The button that Enter in a one-line field of the panel presses.
    void setDefaultButton(QPushButton *button) { m_default = button; }
    QPushButton *defaultButton() const { return m_default; }
    // The overlay that takes the keys: the one opened last of those open in
    // its window. The others leave the focus to it.
    bool isTopMost() const;
    static OverlayDialog *topMost(QWidget *window);
    // Finishing with true moves the focus from the row it came back to on
    // to the next row of the same list (a form saved from a row).
    void setAdvanceOnSave(bool advance) { m_advance = advance; }
    // The room a dialog keeps clear at each side of the window.
    static constexpr int margin = 24;

Q_SIGNALS:
    void finished(bool value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tab and Backtab cycle through the panel only.
    bool focusNextPrevChild(bool next) override;

private:
    void place();
    void restoreFocus();
    void keepFocusInside(QWidget *now);
    QWidget *m_window;
    // The widgets above the one that had the focus before, nearest first:
    // the focus goes back to the nearest that is still there.
    QList<QPointer<QWidget>> m_previousAncestors;
    QPointer<QWidget> m_lastInside;
    bool m_advance = false;
    bool m_advanceNow = false;
    quint64 m_order = 0;
    Kind m_kind;
    QWidget *m_panel;
    QVBoxLayout *m_body;
    QPointer<QPushButton> m_default;
    QPointer<QWidget> m_previousFocus;
    bool m_finished = false;
    qreal m_dragStart = -1;
    // The panel's minimum width as its maker set it, and as place() capped it.
    int m_minAsked = 0;
    int m_minSet = -1;
};

// The month calendar of pickDay. Keys: the arrows move the day (in the
// right-to-left grid, left is the next day), Page Up/Down the month, Enter
// confirms the selected day.
class DayCalendar : public QWidget
{
    Q_OBJECT

public:
    DayCalendar(const DayRange &range, const QDate &initial, QWidget *parent = nullptr);
    QDate selected() const { return m_selected; }
    QDate shownMonth() const { return m_month; }
    bool selectable(const QDate &d) const;
    void showMonth(const QDate &firstOfMonth);
    void select(const QDate &d);

    // Selects `d` moved into the range, showing its month.
    void moveTo(const QDate &d);

Q_SIGNALS:
    void picked(const QDate &d);
    void confirmed(const QDate &d);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    DayRange m_range;
    QDate m_selected;
    QDate m_month;
    QLabel *m_title;
    QPushButton *m_prev;
    QPushButton *m_next;
    QWidget *m_grid;
};

// Makes the digits of another script (Arabic-Indic, Persian, full-width…)
// typed or pasted into `edit` Latin, the cursor kept
// (format::latinDigitsEdit), before a validator already set, which still
// applies after the change. Every application holding the screens does this
// for each line edit and plain text box by itself, when it is first polished
// or focused; a screen need not call it.
void latinDigits(QLineEdit *edit);
// The same for a plain text box, made Latin once each edit has run.
void latinDigits(QPlainTextEdit *box);

// A whole-dinar amount field under the one amount rule (format::readAmount):
// Latin digits grouped as money, the suffix "د.ع"; a text the rule refuses
// stays as typed, with its reason shown under the field.
class AmountField : public QWidget
{
    Q_OBJECT

public:
    AmountField(const QString &label, bool autofocus = false, std::function<void(const QString &)> onChanged = {},
                QWidget *parent = nullptr);
    QLineEdit *edit() const { return m_edit; }
    QString text() const { return m_edit->text(); }
    void setText(const QString &text);
    // format::readAmount of the text: the amount, 0 when empty or refused.
    qint64 amount() const;

Q_SIGNALS:
    void changed(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onEdited();
    QLineEdit *m_edit;
    bool m_autofocus;
    std::function<void(const QString &)> m_onChanged;
};

// A read-only day field that opens pickDay; it shows the day picked before
// handing it on.
class DateField : public QWidget
{
    Q_OBJECT

public:
    DateField(const QString &label, const QString &dayKey, std::function<void(const QString &)> onChanged,
              QWidget *parent = nullptr);
    void setValue(const QString &dayKey);
    QString value() const { return m_value; }
    QString shownText() const;
    // Opens the picker (what a tap does).
    QCoro::Task<> pick();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QString m_value;
    std::function<void(const QString &)> m_onChanged;
};

} // namespace ui
