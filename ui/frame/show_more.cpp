/*
 * Builds a column layout on the widget itself and leaves the rows and their paging to KeyedRows.
 */
#include "ui/frame/show_more.h"

#include "ui/frame/keyed_rows.h"

namespace ui {

ShowMore::ShowMore(int count, ItemBuilder itemBuilder, int gap, QWidget *parent)
    : QWidget(parent)
    , m_list({this, columnLayout(this, {}), 0, {}, gap, false}, count, std::move(itemBuilder))
{
    setObjectName(QStringLiteral("ShowMore"));
}

} // namespace ui
