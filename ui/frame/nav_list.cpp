/*
 * Stacks an optional header and the items in one scrolling column, each item wrapped in an
 * Entrance. The bottom margin follows barRoom(): set at construction, again on each show, then on
 * every layoutChanged of the shell.
 */
#include "ui/frame/nav_list.h"

#include "ui/frame/bar_room.h"
#include "ui/frame/entrance.h"
#include "ui/frame/motion.h"
#include "ui/frame/nav_card.h"
#include "ui/frame/page_body.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/shell.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

NavList::NavList(QWidget *header, const QList<QWidget *> &items, QWidget *parent)
    : QWidget(parent)
    , m_scroll(scrollingArea(nullptr))
{
    setObjectName(QStringLiteral("NavList"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // 900 is not below PageBody's limit of 750, so caps() is false and the list takes the full
    // width.
    outer->addWidget(new PageBody(m_scroll, 900, this));
    auto *column = new QWidget;
    m_column = new QVBoxLayout(column);
    m_column->setSpacing(0);
    if (header) {
        m_column->addWidget(header);
        m_column->addSpacing(16);
    }
    int index = 0;
    for (QWidget *item : items) {
        if (qobject_cast<NavCard *>(item)) {
            new HoverLift(item);
            new Pressable(item);
        }
        m_column->addWidget(new Entrance(index++, item, column));
        m_column->addSpacing(12);
    }
    // Takes the spare height, so a short list stays at the top.
    m_column->addStretch(1);
    m_scroll->setWidget(column);
    updateBottom();
}

void NavList::updateBottom()
{
    m_column->setContentsMargins(20, 4, 20, barRoom(this) + 40);
}

void NavList::showEvent(QShowEvent *)
{
    updateBottom();
    // The phone bar's room changes with the shell's layout.
    if (Shell *shell = ShellScope::of(this); shell && !property("followsShell").toBool()) {
        // Shows repeat; the flag keeps the connection single, or updateBottom() would run once
        // more per earlier show.
        setProperty("followsShell", true);
        connect(shell, &Shell::layoutChanged, this, &NavList::updateBottom);
    }
}

} // namespace ui
