#pragma once

#include "ui/frame/keyed_rows.h"
#include "ui/frame/more_button.h"

#include <QMargins>
#include <QWidget>

class QScrollArea;

namespace ui {

// A scrolling list that builds ten rows at a time.
class PagedListView : public QWidget
{
    Q_OBJECT

public:
    PagedListView(int count, int lead, ItemBuilder itemBuilder, ItemBuilder separatorBuilder = {},
                  QMargins padding = {}, QWidget *parent = nullptr);
    // Another count (a reload of the data); the number shown stays.
    void setCount(int count) { m_list.setCount(count); }
    // Names the rows built so far, one key per row (lead rows too): what
    // identifies the row and what it shows, e.g. its id and a stamp of its
    // figures.
    void setKeys(const QStringList &keys) { m_list.setKeys(keys); }
    // The same, each key made only when its row is placed.
    void setKeys(RowKey key) { m_list.setKeys(std::move(key)); }
    // New content in place: a shown row whose key comes again keeps its
    // widget (moved to its new place, refreshed by `fill` when given), only
    // the others are built, without an entrance; the number shown, the scroll
    // position and the focus stay. `itemBuilder` builds from the new content
    // from now on.
    void updateRows(const QStringList &keys, ItemBuilder itemBuilder, RowFill fill = {})
    {
        m_list.update(keys, std::move(itemBuilder), std::move(fill));
    }
    // The same for `count` rows named by `key`.
    void updateRows(int count, RowKey key, ItemBuilder itemBuilder, RowFill fill = {})
    {
        m_list.update(count, std::move(key), std::move(itemBuilder), std::move(fill));
    }
    // The widget of a shown row.
    QWidget *row(int index) const { return m_list.row(index); }
    int shown() const { return m_list.shown(); }
    int visibleRows() const { return m_list.visibleRows(); }
    MoreButton *moreButton() const { return m_list.moreButton(); }
    QScrollArea *scrollArea() const { return m_scroll; }

private:
    QScrollArea *m_scroll;
    QWidget *m_column;
    KeyedRows m_list;
};

} // namespace ui
