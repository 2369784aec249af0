#pragma once

#include "core/theme.h"
#include "ui/frame/intro.h"

#include <functional>
#include <QPointer>
#include <QWidget>

class QStackedLayout;

namespace ui {
class AppBackdrop;
class TabletFrame;
class UpdateGate;
} // namespace ui
namespace account_role {
enum class Role;
} // namespace account_role

// The root screen: picks the home from the stored account role, builds the
// looks from the settings and rebuilds both whenever the store notifies. It
// keeps no copy of any setting. Every home stands, outermost first, in the
// tablet frame and the animated backdrop; the intro covers the first one.
class VarnodApp : public QWidget
{
    Q_OBJECT

public:
    explicit VarnodApp(QWidget *parent = nullptr);

    // The object name of the home for the current settings (for the window
    // title and tests), from the role table.
    static QString homeName();
    // The home on screen. The first one is built after the intro's first
    // frame (see the constructor); asked for before that, it is built now.
    QWidget *home();
    bool showIntro() const { return m_showIntro; }
    ui::IntroScreen *intro() const { return m_intro; }
    ui::AppBackdrop *backdrop() const { return m_backdrop; }

    // The theme the settings ask for now (light/dark by `theme`, formal by
    // `look`, the font by `font`).
    static theme::Theme themeFromSettings();
    // Applies `t` to the application (palette, style sheet, font); with a
    // 200 ms cross-fade over `root` when it is shown. Without `forText` the
    // family's font files and the style sheet, which only laid-out widgets
    // need, are left for the caller to apply before any is shown.
    static void applyTheme(const theme::Theme &t, QWidget *root = nullptr, bool forText = true);
    // Whether the platform's own look is dark (for the "system" choice).
    static bool systemIsDark();

private:
    void rebuild();
    void introDone();
    void paintHomeAhead();

    ui::TabletFrame *m_frame = nullptr;
    ui::AppBackdrop *m_backdrop = nullptr;
    QWidget *m_routes = nullptr;
    ui::UpdateGate *m_gate = nullptr;
    QStackedLayout *m_stack = nullptr;
    QPointer<QWidget> m_home;
    QPointer<ui::IntroScreen> m_intro;
    // The role whose home is on screen.
    account_role::Role m_role{};
    // The settings the theme was last built from.
    QStringList m_looks;
    bool m_showIntro = true;
    // The first home waits for the intro's first frame.
    bool m_homeLater = false;
};

// Gives the main window its title, place and size (logical pixels).
void placeMainWindow(QWidget &root);

// Prepares the running QApplication: names, direction, Qt's Arabic texts,
// the store and the backend client. When the store cannot be opened, a
// window (not yet shown) that says why; else null, and the root may be built.
// A second start over a data folder that a running program uses is
// refused: the running program's window is brought forward and the window
// returned says so ("SecondStart"). The channel over which a later second
// start asks (platform::ProgramChannel, a child of the application) is made
// after the first frame (afterFirstFrame).
QWidget *prepareApplication();
// Runs `then` once, in the event loop's turn after the first paint of any
// widget, or 200 ms after the call when nothing has painted by then.
void afterFirstFrame(std::function<void()> then);
// The second start's window; `forwarded`: the running program answered.
QWidget *secondStartWindow(const QString &folder, bool forwarded);
// Shows, raises and activates every visible window of this program.
void bringWindowsForward();

// Names a step of the start to whoever listens (the start-up benchmark sets
// a listener before it runs varnodMain); with none, nothing.
void traceStart(const char *step);
void setStartListener(void (*listener)(const char *step));

// What the program does as it ends after its event loop: the store's log
// goes into the database (the next start has none to read through; a start
// after a crash or a kill still has) and the folder's lock is let go.
void endRun();

// The application entry: prepares Qt, registers the platform plug-ins, opens the store, initialises the
// backend client and shows the root. Returns the event loop's exit code.
int varnodMain(int argc, char **argv);
