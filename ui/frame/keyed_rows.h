#pragma once

#include "ui/frame/more_button.h"

#include <QHash>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace ui {

using ItemBuilder = std::function<QWidget *(QWidget *parent, int index)>;
// Refreshes a kept row's widget in place for row `index` of the new content.
using RowFill = std::function<void(QWidget *row, int index)>;
// The key of row `index` (see `KeyedRows`), asked only for the rows placed:
// a list of thousands makes ten or twenty keys, not one of every row.
using RowKey = std::function<QString(int index)>;

// The column a keyed list lays its rows in: `padding` round them, no room
// between them (the list puts its own gaps).
QVBoxLayout *columnLayout(QWidget *column, QMargins padding);

// The rows of a list named by keys, placed ten at a time (and a "more"
// button) into a column: the in-place mechanism of every keyed list. An
// update keeps the widget of each shown row whose key comes again (moved to
// its new place, refreshed by the fill when there is one), builds only the
// others without an entrance, and leaves the column as it is when the same
// widgets come in the same places; the number shown and the focus stay (a
// replaced row's focus goes to its new widget).
class KeyedRows
{
public:
    struct Column
    {
        QWidget *parent = nullptr;  // of the rows, gaps and more button
        QVBoxLayout *layout = nullptr;
        int lead = 0;               // rows above the paged ones
        ItemBuilder separator;      // a widget between rows, kept by its place, or
        int gap = 0;                // that much room between rows
        bool stretch = false;       // a stretch under the last
    };
    KeyedRows(Column column, int count, ItemBuilder item);
    KeyedRows(const KeyedRows &) = delete;
    KeyedRows &operator=(const KeyedRows &) = delete;
    // Another count (a reload of the data): every row built anew, the number shown stays.
    void setCount(int count);
    void setKeys(const QStringList &keys)
    {
        m_keys = keys;
        m_keyOf = {};
    }
    void setKeys(RowKey key);
    // New content in place (see above); `item` builds from it from now on.
    void update(const QStringList &keys, ItemBuilder item, RowFill fill = {});
    // The same for `count` rows named by `key`.
    void update(int count, RowKey key, ItemBuilder item, RowFill fill = {});
    QWidget *row(int index) const;
    // The keys given, or (named by a `RowKey`) those of the rows placed.
    const QStringList &keys() const { return m_keys; }
    int count() const { return m_count; }
    int shown() const { return m_shown; }
    int visibleRows() const { return qMin(m_count, m_column.lead + m_shown); }
    MoreButton *moreButton() const { return m_more; }

private:
    void place(QHash<QString, QWidget *> kept, bool settle, const RowFill &fill);
    // The column laid out whole for `rows`; or only the rows that come and
    // go inserted and taken out (false, touching nothing, when kept rows
    // changed order or the column is not as the last placing left it).
    void relay(const QList<QPointer<QWidget>> &rows, int remaining, bool moreSame);
    bool edit(const QList<QPointer<QWidget>> &rows, int remaining, bool moreSame);
    // The more button (when rows remain) and the stretch, at the column's end.
    void placeMore(int remaining, bool moreSame);
    QHash<QString, QWidget *> rowsByKey() const;
    // Row `index`'s key, made now when a `RowKey` names the rows; null past the keys.
    const QString *keyAt(int index);
    Column m_column;
    int m_count;
    ItemBuilder m_item;
    QStringList m_keys;
    RowKey m_keyOf;
    QList<QPointer<QWidget>> m_rows;
    QList<QPointer<QWidget>> m_gaps;
    int m_shown = 10;
    QPointer<MoreButton> m_more;
    bool m_placed = false;
    bool m_alternating = true; // a gap stands between every two rows
    int m_tail = 0;            // items after the last row

};

} // namespace ui
