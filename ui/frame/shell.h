#pragma once

#include "data/records/models.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;
class QVariantAnimation;

namespace ui {

class SideBar;
class GlassBar;
class BarVeil;
class PageStack;

// What a destination is, whatever its place in a role's list: a page opens
// another destination by its key, never by its position.
enum class Dest {
    none,
    home,
    sheets,
    costs,
    electronic,
    transfer,
    overruns,
    statements,
    inventory,
    calcTransfers,
    readers,
    sync,
    settings,
    governorates,
    branches,
    ranking,
    cycle,
    people,
    notices,
    accounts,
    accountsData,
    reservations,
    book,
    cards,
    yearRecord,
    auditLists,
    overrunners,
    editsLog,
    pendingBookings,
};

// One entry of a role's navigation list.
struct Destination
{
    QString icon;                       // side-bar icon; phone-bar icon too unless selectedIcon
    std::function<void()> onPick;       // when set, choosing runs it and shows the home tab
    QList<models::Channel> channels;    // channels whose waiting reader days light the dot
    bool alert = false;                 // red alert colours in the side bar
    QString selectedIcon;               // phone-bar icon
    QString label;                      // Arabic label
    std::function<QWidget *()> builder; // makes a new page at every call
    bool primary = false;               // has a phone-bar item
    Dest key = Dest::none;              // what pages open it by
    bool sessionDot = false;            // the side-bar dot lights while the session is lost
};
using Destinations = QList<Destination>;

// The place of the destination `key` in `list`; -1 when the list has none.
int indexOf(const Destinations &list, Dest key);

// One entry of a role's navigation list, its fields in the order the lists
// are written; only the branch's entries have waiting-dot channels.
Destination destination(Dest key, const QString &icon, const QString &selectedIcon, const QString &label,
                        bool primary, std::function<QWidget *()> builder, bool alert = false,
                        std::function<void()> onPick = {}, QList<models::Channel> channels = {});

// The destination list and split that the two bars show.
struct ShellItems
{
    const Destinations *list = nullptr;
    int split = 9;
    // The nearest shell's items above `w` (must exist).
    static ShellItems of(const QWidget *w);
};

// The navigation shell every role's home is: a side bar on wide windows, a
// floating phone bar on narrow ones, one page stack per destination.
class Shell : public QWidget
{
    Q_OBJECT

public:
    // `destinations` (never null) must outlive the shell: each role's list is
    // built once per run and handed over by the role's shell (ui/roles).
    Shell(const Destinations *destinations, int split, QWidget *parent = nullptr);
    ~Shell() override;

    const Destinations &items() const { return *m_items; }
    int split() const { return m_split; }
    int index() const { return m_index; }
    // The place of the destination `key` in this shell's list (-1: none).
    int indexOf(Dest key) const;
    bool wide() const { return m_wide; }
    bool barHidden() const { return m_barHidden; }
    qreal scrollSum() const { return m_scrollSum; }
    int homeTick() const { return m_homeTick; }
    bool visited(int i) const;
    PageStack *stack(int i) const;
    QWidget *currentPage() const;
    // Threshold between the two layouts: 560 in tablet mode, else 760.
    static qreal threshold();
    static bool isWide(qreal width);
    // Phone-bar items (indices of the primary destinations) and selection.
    QList<int> barItems() const;
    int barSelection() const;
    // Room the phone bar covers at the bottom (0 in the wide layout).
    int barRoom() const;
    SideBar *sideBar() const { return m_side; }
    GlassBar *phoneBar() const { return m_bar; }

    // The shell's operations (its contract with the bars and pages).
    void select(int i);
    void open(int i);
    // Opens the destination `key`; nothing when this role has none.
    void open(Dest key);
    void home();
    void barSelect(int i);
    // One scroll update from the page area: delta > 0 when scrolling down.
    void onScroll(qreal delta, qreal position, qreal minimum, qreal maximum, bool vertical = true);
    enum class BackResult { Popped, WentHome, AtRoot };
    // The back request (app-bar back, Esc, mouse back). On the first page of
    // tab 0 it does nothing: a desktop program is closed by its window.
    BackResult back();

    // The clock for the double tap (tests move it).
    static void setClockForTests(std::function<QDateTime()> clock);

Q_SIGNALS:
    void indexChanged(int index);
    void layoutChanged(bool wide);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void focusPageSoon(int tries);
    void ensureTab(int i);
    void relayout();
    void refreshFromSettings();
    void runSwap();
    void setBarHidden(bool hidden);
    void hookScrolls(QWidget *root);
    bool inMode() const;

    const Destinations *m_items;
    int m_split;
    QList<QPointer<PageStack>> m_tabs;
    QWidget *m_pageArea;
    QStackedLayout *m_pageLayout;
    QWidget *m_placeholder;
    class PageFader *m_fader;
    SideBar *m_side = nullptr;
    GlassBar *m_bar = nullptr;
    BarVeil *m_veil = nullptr;
    QVariantAnimation *m_barAnim;
    qreal m_barScale = 1;
    int m_index = 0;
    bool m_wide = true;
    struct HomeTap
    {
        QDateTime at;
        models::HomeMode branch;
        QString admin;
    };
    std::optional<HomeTap> m_lastHomeTap;
    int m_homeTick = 0;
    bool m_barHidden = false;
    qreal m_scrollSum = 0;
};

// The handle through which a page opens another destination or goes home.
namespace ShellScope {
// The nearest shell above `w`, or null.
Shell *of(const QWidget *w);
// Opens the destination `key` of the role's list; nothing outside a shell
// or when the role has no such destination.
void openAt(const QWidget *w, Dest key);
// Goes home; outside a shell only the branch home mode is reset.
void goHome(const QWidget *w);
// Pushes `page` on the current tab of the nearest shell; completes when the
// page is popped (at once outside a shell, where the page is deleted).
QCoro::Task<> push(const QWidget *w, QWidget *page);
} // namespace ShellScope

} // namespace ui
