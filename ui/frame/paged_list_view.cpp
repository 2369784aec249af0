#include "ui/frame/paged_list_view.h"

#include "ui/frame/keyed_rows.h"
#include "ui/frame/scroll_body.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

namespace {

// The list's column inside its scroll area, laid out before any row is placed.
QVBoxLayout *scrolledColumn(QWidget *list, QScrollArea *scroll, QWidget *column, QMargins padding)
{
    auto *outer = new QVBoxLayout(list);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    QVBoxLayout *col = columnLayout(column, padding);
    // The column paints nothing of its own: when it grows (a row taller, a
    // row more) only what it newly covers is painted, with the rows that
    // moved, not every row in view.
    column->setAttribute(Qt::WA_StaticContents);
    scroll->setWidget(column);
    return col;
}

} // namespace

PagedListView::PagedListView(int count, int lead, ItemBuilder itemBuilder, ItemBuilder separatorBuilder,
                             QMargins padding, QWidget *parent)
    : QWidget(parent)
    , m_scroll(scrollingArea(this))
    , m_column(new QWidget)
    , m_list({m_column, scrolledColumn(this, m_scroll, m_column, padding), lead, std::move(separatorBuilder), 0, true},
             count, std::move(itemBuilder))
{
    setObjectName(QStringLiteral("PagedListView"));
}

} // namespace ui
