/*
 * Gives sheet lines their shared tap and keyboard handling. The tap action may be empty, in which
 * case the line does nothing when tapped. Arrow keys search the whole window for marked lines
 * rather than following a stored order, so rows may come and go freely.
 */
#include "ui/sheets/tap_line.h"

#include "ui/frame/motion.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/frame/amounts.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "printing/book_statements.h"
#include "ui/reports/report_preview.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

// Up and Down walk the focusable lines and rows of the window in reading
// order.
bool moveLineFocus(QWidget *from, int step)
{
    QWidget *win = from->window();
    QList<QWidget *> lines;
    for (QWidget *w : win->findChildren<QWidget *>()) {
        if (w->property("sheetRow").toBool() && w->isVisible() && w->focusPolicy() != Qt::NoFocus)
            lines << w;
    }
    // Positions are compared in window coordinates, since lines may have different parents; the
    // stable sort keeps lines at equal height in their found order.
    std::stable_sort(lines.begin(), lines.end(), [win](QWidget *a, QWidget *b) {
        return a->mapTo(win, QPoint(0, 0)).y() < b->mapTo(win, QPoint(0, 0)).y();
    });
    const qsizetype at = lines.indexOf(from);
    const qsizetype next = at + step;
    if (at < 0 || next < 0 || next >= lines.size())
        return false;
    lines.at(next)->setFocus(Qt::TabFocusReason);
    return true;
}

} // namespace

TapLine::TapLine(std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    tapWith(this, [this] { tap(); }, [this] { return tappable(); });
}

void TapLine::tap()
{
    if (m_onTap) {
        const auto onTap = m_onTap; // the action may replace this line's content
        onTap();
    }
}

void TapLine::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        if (moveLineFocus(this, event->key() == Qt::Key_Up ? -1 : 1))
            return;
    }
    // Reached also at the first or last line, so an unused arrow key still gets the default
    // handling.
    QWidget::keyPressEvent(event);
}

void TapLine::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void TapLine::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void TapLine::replaceTrailing(QPointer<QWidget> &slot, QWidget *trailing)
{
    // Read before hiding, because a hidden widget loses the focus.
    const bool hadFocus = slot && slot->hasFocus();
    if (slot) {
        slot->hide();
        slot->deleteLater();
    }
    slot = trailing;
    if (trailing) {
        trailing->setParent(this);
        trailing->show();
    }
    if (hadFocus)
        setFocus();
}

} // namespace ui
