#pragma once

// The layout audit: every destination of every role's table, every tab of the
// pages they show, and the dialogs, sheets and pushed pages registered by the
// areas' own files (audit_<area>.cpp), at 1360 × 860 and 420 × 860, light and
// dark, over seeded data. It fails on a visible widget reaching outside the
// window or its scroll area, a scroll area that overflows sideways without a
// sign, a text cut without an ellipsis, a figure a wrap can part from its
// dinar suffix, a dialog that is not centred, a button kind the theme does not
// style, a form refusal out of view, a form that opens without the keys on
// its first field, an Arabic paragraph laid left to right, a chip whose text
// does not read on its tint, and a Tab stop that is off screen, shows no
// focus or does nothing on Enter or Space.

#include <QString>
#include <QStringList>
#include <QWidget>

#include "data/records/models.h"

#include <functional>

namespace ui {
class Shell;
}

namespace layout_audit {

// What an opener gets: the root window with the role's home on screen.
class Screen
{
public:
    QWidget *window = nullptr; // the program's root window
    ui::Shell *shell = nullptr; // the role's home
    int width = 0;

    // Shows the destination labelled `label` and returns its page (the top of
    // its stack); fails the test and returns null when there is none.
    QWidget *open(const QString &label);
    // The first visible widget of the window named `name` (and of class T).
    template<class T = QWidget>
    T *find(const QString &name) const
    {
        for (T *w : window->findChildren<T *>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    }
    // Resizes the window (the audit then expects this width; the next case
    // gets the audit's own width back).
    void resize(int newWidth);
    // Clicks the visible button named `name`; false when there is none.
    bool click(const QString &name);
    // Runs the event loop until posted work, layouts and deletions are done.
    static void settle();
    // Runs the event loop until `done` (at most `ms`); returns `done()`.
    static bool waitFor(const std::function<bool()> &done, int ms = 3000);
};

// A dialog, sheet, pushed page or state of a page that the walk of the
// destinations does not reach. `open` brings it onto the screen; the audit
// then checks the whole window and closes every overlay and pushed page.
struct Case
{
    QString name;                           // "<area>/<what>", shown in failures
    QString role;                           // account role whose home it opens on ("branch", "reader", ...)
    std::function<void(Screen &)> open;
    std::function<void()> seed = {};        // extra data, written once before the first open
    std::function<void(Screen &)> close = {}; // takes down what the audit's own closing does not know
};

// The registered cases, in registration order.
QList<Case> &cases();

// Registers a case at start-up: `static layout_audit::Registrar r{{...}};`
struct Registrar
{
    explicit Registrar(Case c) { cases().append(std::move(c)); }
};

// The roles whose homes the audit walks, with the object name of each home.
struct Role
{
    QString code; // account_role
    QString home; // object name of the home widget
};
const QList<Role> &roles();

// `at(where)` for the window as it stands, then for each other tab of every
// tab row on screen (`where` · tab <its text>); each row is left on its tab.
void eachTab(QWidget *window, const QString &where, const std::function<void(const QString &)> &at);
// Closes every overlay of the window and every page pushed over the shell's
// destinations, and shows the home.
void closeAll(QWidget *window, ui::Shell *shell);

// What is wrong with the window as it stands (empty when nothing is).
QStringList faults(QWidget *window, int expectedWidth);

// The store's seeded content for the branch's screens (readers, sheets,
// payments, costs, transfers, closures), long texts included.
void seed();
// Parts of it: the first reader's bills and days, the registers' book.
void seedReaderDays(const models::Reader &reader);
void seedBook();

} // namespace layout_audit
