#pragma once

#include "ui/frame/keyed_rows.h"
#include "ui/frame/more_button.h"

#include <QWidget>

namespace ui {

// The same paging for a short column inside a page (not scrolling).
class ShowMore : public QWidget
{
    Q_OBJECT

public:
    ShowMore(int count, ItemBuilder itemBuilder, int gap, QWidget *parent = nullptr);
    void setCount(int count) { m_list.setCount(count); }
    // As PagedListView's: rows named by keys, kept in place when their key comes again.
    void setKeys(const QStringList &keys) { m_list.setKeys(keys); }
    void setKeys(RowKey key) { m_list.setKeys(std::move(key)); }
    void updateRows(const QStringList &keys, ItemBuilder itemBuilder, RowFill fill = {})
    {
        m_list.update(keys, std::move(itemBuilder), std::move(fill));
    }
    void updateRows(int count, RowKey key, ItemBuilder itemBuilder, RowFill fill = {})
    {
        m_list.update(count, std::move(key), std::move(itemBuilder), std::move(fill));
    }
    QWidget *row(int index) const { return m_list.row(index); }
    int count() const { return m_list.count(); }
    int shown() const { return m_list.shown(); }
    int visibleRows() const { return m_list.visibleRows(); }
    MoreButton *moreButton() const { return m_list.moreButton(); }

private:
    KeyedRows m_list;
};

} // namespace ui
