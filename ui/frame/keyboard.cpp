/*
 * Moves keyboard focus through rows, scroll areas and overlays, and lets Enter press buttons. Rows
 * are recognised by dynamic properties on the widgets, so finding a row or its neighbour reads the
 * live widget tree and no list is stored here. Reordering rewrites Qt's own focus chain, the one
 * that Tab and the searches here walk. Two application-wide event filters do the rest: one changes
 * focus policies at polish time and scrolls on Tab focus, the other turns Enter into a click. Both
 * are children of the application, found again by object name.
 */
#include "ui/frame/keyboard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QPushButton>
#include <QFocusEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

namespace ui {

void markListRow(QWidget *row)
{
    if (row)
        row->setProperty("listRow", true);
}

bool isListRow(const QWidget *w)
{
    // Either property makes a row. One that was never set reads as an invalid QVariant, whose
    // toBool() is false.
    return w && (w->property("listRow").toBool() || w->property("sheetRow").toBool());
}

QWidget *listRowOf(QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (isListRow(w))
            return w;
        // Tested after the row check, so a window that is itself a row is still returned, but the
        // climb never passes from a dialog into its parent window.
        if (w->isWindow())
            break;
    }
    return nullptr;
}

QWidget *nextListRow(QWidget *row)
{
    QWidget *list = row ? row->parentWidget() : nullptr;
    if (!list)
        return nullptr;
    QList<QWidget *> rows;
    // Hidden siblings are left out, which also covers rows that were hidden while they wait for
    // deleteLater().
    for (QObject *o : list->children())
        if (auto *w = qobject_cast<QWidget *>(o); w && isListRow(w) && !w->isHidden())
            rows << w;
    // Children come in creation or stacking order, so reading order is taken from y. Rows at y 0,
    // 80 and 40 sort to 0, 40, 80, and the row after the one at 40 is the one at 80. Equal y keeps
    // the child order.
    std::stable_sort(rows.begin(), rows.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    const qsizetype at = rows.indexOf(row);
    // A row that is hidden or unmarked is not in the list, so indexOf gives -1 and the answer is
    // null, as for the last row.
    return at >= 0 && at + 1 < rows.size() ? rows.at(at + 1) : nullptr;
}

namespace {

bool tabStop(const QWidget *w)
{
    // isHidden() is about the widget's own flag: one inside a hidden parent still passes, so
    // focusRow also asks isVisible().
    return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && !w->isHidden();
}

// A widget that hands its focus on, or a part of a compound widget (a spin
// box's or combo box's line edit), moves with its owner.
bool ownsItsFocus(const QWidget *w)
{
    if (w->focusProxy())
        return false;
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p))
            return false;
    return true;
}

} // namespace

bool focusRow(QWidget *row, Qt::FocusReason reason)
{
    if (!row || !row->isVisible() || !row->isEnabled())
        return false;
    if (row->focusPolicy() & Qt::TabFocus) {
        row->setFocus(reason);
        return true;
    }
    // The chain is a ring through the whole window. Starting after the row and stopping on return
    // to it visits the ring once, and the first match is the one Tab would reach first.
    for (QWidget *w = row->nextInFocusChain(); w && w != row; w = w->nextInFocusChain()) {
        if (row->isAncestorOf(w) && tabStop(w) && w->isVisible()) {
            w->setFocus(reason);
            return true;
        }
    }
    // The chain may put a row's widget anywhere: look at the children too.
    for (QWidget *w : row->findChildren<QWidget *>()) {
        if (tabStop(w) && w->isVisible() && ownsItsFocus(w)) {
            w->setFocus(reason);
            return true;
        }
    }
    return false;
}

void chainRows(const QList<QWidget *> &rows)
{
    // Maps a row to its index. Null entries are skipped but keep their index, so the stops
    // gathered below still line up with `rows`.
    QHash<const QWidget *, int> rowAt;
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i))
            rowAt.insert(rows.at(i), i);
    if (rowAt.isEmpty())
        return;
    QWidget *first = nullptr;
    for (QWidget *r : rows)
        if (r && (first = r))
            break;
    QWidget *window = first->window();
    QWidget *list = first->parentWidget();
    // Each row's tab stops, in the order the chain has them now.
    QList<QList<QWidget *>> stops(rows.size());
    // The whole ring is read before any setTabOrder call, because those calls relink the chain
    // being walked. Hidden and disabled widgets are gathered too, so they have the right place
    // once they are shown or enabled.
    QWidget *w = window;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && ownsItsFocus(w)) {
            // Climbs from the widget to the nearest listed row and stops at the list, so a widget
            // outside the rows is not gathered.
            for (const QWidget *p = w; p && p != list; p = p->parentWidget()) {
                if (auto it = rowAt.constFind(p); it != rowAt.constEnd()) {
                    stops[*it] << w;
                    break;
                }
            }
        }
        w = w->nextInFocusChain();
    } while (w && w != window);
    // The tab stop before the list, where its rows start.
    QWidget *anchor = nullptr;
    if (list) {
        // Walks backwards from the list, past its own descendants, to the nearest outside tab
        // stop. Reaching the window means there is none; the first gathered stop then stays where
        // it is and the others follow it.
        for (QWidget *p = list->previousInFocusChain(); p && p != list; p = p->previousInFocusChain()) {
            if (list->isAncestorOf(p))
                continue;
            if ((p->focusPolicy() & Qt::TabFocus) && ownsItsFocus(p) && p != window) {
                anchor = p;
                break;
            }
            if (p == window)
                break;
        }
    }
    QWidget *before = anchor;
    // Links the stops pairwise: with anchor A and rows holding {b, c} and {d}, the calls are A to
    // b, b to c, c to d.
    for (const QList<QWidget *> &rowStops : stops) {
        for (QWidget *s : rowStops) {
            if (before)
                QWidget::setTabOrder(before, s);
            before = s;
        }
    }
}

void chainRows(const QList<QPointer<QWidget>> &rows)
{
    QList<QWidget *> plain;
    plain.reserve(rows.size());
    // A deleted row becomes null here, which the other overload skips.
    for (const QPointer<QWidget> &r : rows)
        plain << r.data();
    chainRows(plain);
}

namespace {

class EnterPresses : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // The keypad's Enter carries KeypadModifier, so that one is allowed; with Ctrl, Shift or
        // Alt the key goes on to the widget.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || !(qobject_cast<QPushButton *>(button) || qobject_cast<QToolButton *>(button)))
            return false;
        if (!button->hasFocus() || !button->isEnabled() || !button->isVisible())
            return false;
        // A held key clicks once: its repeats are swallowed by the return below without another
        // click.
        if (!key->isAutoRepeat())
            button->click();
        return true;
    }
};

} // namespace

namespace {

// Scrolls `area` until `w` shows whole in its viewport, or its start when it
// is larger. Unlike QScrollArea::ensureWidgetVisible, right to left too: there
// a larger value of the horizontal bar shows content further left.
void scrollIntoView(QScrollArea *area, QWidget *w)
{
    const int margin = 8;
    // With a viewport 400 high the room runs from 8 to 391. A control whose bottom is at 431 gives
    // dy = 40, and the vertical bar moves on by 40.
    const QRect room = area->viewport()->rect().adjusted(margin, margin, -margin, -margin);
    const QRect r(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
    const bool rtl = area->isRightToLeft();
    // How far the content has to move up and to the left (negative: down, right).
    int dy = 0;
    if (r.top() < room.top() || r.height() > room.height())
        dy = r.top() - room.top();
    else if (r.bottom() > room.bottom())
        dy = r.bottom() - room.bottom();
    int dx = 0;
    // A control wider than the room is aligned at its reading start, the right edge in a
    // right-to-left area.
    if (r.width() > room.width())
        dx = rtl ? r.right() - room.right() : r.left() - room.left();
    else if (r.left() < room.left())
        dx = r.left() - room.left();
    else if (r.right() > room.right())
        dx = r.right() - room.right();
    if (dy)
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + dy);
    // The sign turns for right to left: content that must move 20 to the right has dx = -20, and
    // the bar's value grows by 20.
    if (dx)
        area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->value() + (rtl ? -dx : dx));
}

class TabStops : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto *area = qobject_cast<QScrollArea *>(watched)) {
                // StrongFocus is what QAbstractScrollArea gives itself.
                if (area->focusPolicy() == Qt::StrongFocus)
                    area->setFocusPolicy(Qt::ClickFocus);
            } else if (auto *arrow = qobject_cast<QToolButton *>(watched);
                       arrow && qobject_cast<QTabBar *>(arrow->parentWidget())) {
                arrow->setFocusPolicy(Qt::NoFocus);
            }
        } else if (event->type() == QEvent::FocusIn) {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            auto *w = qobject_cast<QWidget *>(watched);
            // Focus taken by a click or set with another reason scrolls nothing. Climbing the
            // parents handles inner areas first, and an outer area then measures the control where
            // the inner scroll left it. The isAncestorOf test leaves out an area's own parts, such
            // as its scroll bars.
            if (w && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason))
                for (QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
                    if (auto *area = qobject_cast<QScrollArea *>(p); area && area->widget() && area->widget()->isAncestorOf(w))
                        scrollIntoView(area, w);
        }
        // The event always goes on to its widget; this filter acts beside it.
        return false;
    }
};

} // namespace

void tidyTabStops(QApplication *app)
{
    // The object name is the mark of an earlier installation, so a second call adds no second
    // filter.
    if (!app || app->findChild<QObject *>(QStringLiteral("TabStops"), Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new TabStops(app);
    filter->setObjectName(QStringLiteral("TabStops"));
    app->installEventFilter(filter);
}

void cycleFocusWithin(QWidget *root, bool next)
{
    QList<QWidget *> chain;
    // isVisibleTo(root) asks about visibility within root, whether or not root's own parents are
    // shown.
    for (QWidget *w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain())
        if (root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(root) && w->isEnabled())
            chain.append(w);
    if (chain.isEmpty())
        return;
    // -1 when the focus is outside root or nowhere; going forward then starts at the first stop,
    // going back at the last.
    const int at = int(chain.indexOf(QApplication::focusWidget()));
    int to;
    if (at < 0)
        to = next ? 0 : int(chain.size()) - 1;
    else
        to = (at + (next ? 1 : int(chain.size()) - 1)) % int(chain.size());
    chain[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void markPressable(QWidget *w)
{
    if (w)
        w->setProperty("pressable", true);
}

bool pressable(const QWidget *w) { return w && w->property("pressable").toBool(); }

void pressButtonsWithEnter(QApplication *app)
{
    // A second filter would also see the key, so the named child keeps the installation single.
    if (!app || app->findChild<QObject *>(QStringLiteral("EnterPresses"), Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new EnterPresses(app);
    filter->setObjectName(QStringLiteral("EnterPresses"));
    app->installEventFilter(filter);
}

} // namespace ui
