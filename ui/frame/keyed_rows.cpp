#include "ui/frame/keyed_rows.h"

#include "ui/frame/entrance.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/more_button.h"

#include <QApplication>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

QVBoxLayout *columnLayout(QWidget *column, QMargins padding)
{
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(padding);
    col->setSpacing(0);
    return col;
}

namespace {

// Rows no longer shown go once the event loop is back: one of them may be running the click.
void retire(QWidget *w)
{
    if (w) {
        w->hide();
        w->deleteLater();
    }
}

// Holds the layouts from a shown column up to the window while a placing
// runs. Qt lays out at once every layout above a child it shows
// (`QWidget::setVisible`), so each row shown (a new row, a divider, the more
// button) laid the whole page out again, once per row; held, they stay
// invalid and are laid out once, at their pending layout requests, when
// the event loop is back.
class LayoutHold
{
public:
    explicit LayoutHold(QWidget *from)
    {
        for (QWidget *w = from; w && w->isVisible(); w = w->parentWidget()) {
            QLayout *layout = w->layout();
            if (!layout)
                break;
            if (layout->isEnabled()) {
                layout->setEnabled(false);
                m_held << layout;
            }
            if (w->isWindow())
                break;
        }
    }
    ~LayoutHold()
    {
        for (const QPointer<QLayout> &layout : std::as_const(m_held))
            if (layout) {
                layout->setEnabled(true);
                // Laid out at the next turn of the event loop whatever was
                // invalidated meanwhile (requests are merged per widget).
                if (QWidget *w = layout->parentWidget())
                    QCoreApplication::postEvent(w, new QEvent(QEvent::LayoutRequest));
            }
    }
    LayoutHold(const LayoutHold &) = delete;
    LayoutHold &operator=(const LayoutHold &) = delete;

private:
    QList<QPointer<QLayout>> m_held;
};

} // namespace

KeyedRows::KeyedRows(Column column, int count, ItemBuilder item)
    : m_column(std::move(column))
    , m_count(count)
    , m_item(std::move(item))
{
    place({}, false, {});
}

void KeyedRows::setCount(int count)
{
    m_count = count;
    m_keys.clear();
    m_keyOf = {};
    place({}, false, {});
}

void KeyedRows::setKeys(RowKey key)
{
    m_keyOf = std::move(key);
    m_keys.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        keyAt(i);
}

const QString *KeyedRows::keyAt(int index)
{
    if (m_keyOf)
        while (m_keys.size() <= index && m_keys.size() < m_count)
            m_keys.append(m_keyOf(int(m_keys.size())));
    return index < m_keys.size() ? &m_keys.at(index) : nullptr;
}

QWidget *KeyedRows::row(int index) const
{
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).data() : nullptr;
}

void KeyedRows::update(const QStringList &keys, ItemBuilder item, RowFill fill)
{
    m_item = std::move(item);
    QHash<QString, QWidget *> kept = rowsByKey();
    m_count = int(keys.size());
    m_keys = keys;
    m_keyOf = {};
    place(std::move(kept), true, fill);
}

void KeyedRows::update(int count, RowKey key, ItemBuilder item, RowFill fill)
{
    m_item = std::move(item);
    QHash<QString, QWidget *> kept = rowsByKey();
    m_count = count;
    m_keys.clear();
    m_keyOf = std::move(key);
    place(std::move(kept), true, fill);
}

// The shown rows by their keys. A key shown twice keeps its first row, so a repeated key builds
// its later rows anew rather than moving the first one down.
QHash<QString, QWidget *> KeyedRows::rowsByKey() const
{
    QHash<QString, QWidget *> kept;
    for (int i = 0; i < m_rows.size() && i < m_keys.size(); ++i)
        if (m_rows.at(i) && !kept.contains(m_keys.at(i)))
            kept.insert(m_keys.at(i), m_rows.at(i));
    return kept;
}

void KeyedRows::place(QHash<QString, QWidget *> kept, bool settle, const RowFill &fill)
{
    QWidget *parent = m_column.parent;
    const LayoutHold hold(parent);
    // The row holding the focus, to hand it to the row's new widget.
    int focusedAt = -1;
    if (QWidget *f = QApplication::focusWidget()) {
        for (int i = 0; i < m_rows.size() && focusedAt < 0; ++i)
            if (m_rows.at(i) && (m_rows.at(i) == f || m_rows.at(i)->isAncestorOf(f)))
                focusedAt = i;
    }
    const int visible = visibleRows();
    std::optional<Entrance::Settled> settled;
    if (settle)
        settled.emplace();
    QSet<QWidget *> reused;
    QList<QPointer<QWidget>> rows;
    rows.reserve(visible);
    for (int i = 0; i < visible; ++i) {
        QWidget *row = nullptr;
        if (const QString *key = keyAt(i)) {
            const auto k = kept.find(*key);
            if (k != kept.end()) {
                row = *k;
                kept.erase(k);
                reused.insert(row);
                if (fill)
                    fill(row, i);
            }
        }
        if (!row)
            row = m_item ? m_item(parent, i) : nullptr;
        if (!row)
            row = new QWidget(parent);
        markListRow(row);
        rows << row;
    }
    const int remaining = m_count - visible;
    // The more button stays while rows remain, its count set in place.
    const bool moreSame = (remaining > 0) == bool(m_more);
    if (m_more && remaining > 0)
        m_more->setRemaining(remaining);
    if (m_placed && moreSame && rows == m_rows)
        return; // the same rows in the same places: nothing laid out again
    const QList<QPointer<QWidget>> oldRows = m_rows;
    // Kept rows stay in the column where they can (their layout items keep
    // the sizes they measured); only the rows and gaps that come or go move.
    if (!(m_placed && edit(rows, remaining, moreSame)))
        relay(rows, remaining, moreSame);
    m_placed = true;
    for (const QPointer<QWidget> &w : oldRows)
        if (w && !reused.contains(w))
            retire(w);
    // Rows built now joined the focus chain at its end: Tab follows the rows as shown.
    if (!reused.isEmpty() && reused.size() < m_rows.size())
        chainRows(QList<QPointer<QWidget>>(m_rows) << QPointer<QWidget>(m_more.data()));
    if (focusedAt >= 0 && focusedAt < m_rows.size() && m_rows.at(focusedAt)
        && !reused.contains(m_rows.at(focusedAt))) {
        QWidget *row = m_rows.at(focusedAt);
        if (row->focusPolicy() != Qt::NoFocus)
            row->setFocus(Qt::OtherFocusReason);
        else if (QWidget *inner = row->nextInFocusChain(); inner && row->isAncestorOf(inner))
            inner->setFocus(Qt::OtherFocusReason);
    }
}

void KeyedRows::placeMore(int remaining, bool moreSame)
{
    QWidget *parent = m_column.parent;
    if (!moreSame) {
        retire(m_more);
        m_more = nullptr;
    }
    if (remaining > 0) {
        if (!m_more)
            m_more = new MoreButton(remaining, [this, parent] {
                m_shown += 10;
                QTimer::singleShot(0, parent, [this] { place(rowsByKey(), false, {}); });
            }, parent);
        m_column.layout->addWidget(m_more);
        ++m_tail;
        m_more->show();
    }
    if (m_column.stretch) {
        m_column.layout->addStretch(1);
        ++m_tail;
    }
}

void KeyedRows::relay(const QList<QPointer<QWidget>> &rows, int remaining, bool moreSame)
{
    QWidget *parent = m_column.parent;
    QVBoxLayout *col = m_column.layout;
    const QList<QPointer<QWidget>> oldGaps = m_gaps;
    while (QLayoutItem *item = col->takeAt(0))
        delete item; // the kept rows stay, only their places go
    m_rows = rows;
    m_gaps.clear();
    m_tail = 0;
    m_alternating = true;
    int gapsUsed = 0;
    // Whether a gap took a place in the column.
    auto gap = [&](int i) {
        if (!m_column.separator) {
            col->addSpacing(m_column.gap);
            return true;
        }
        QWidget *s = nullptr;
        // Gaps stand between rows whatever they hold: kept by place.
        if (gapsUsed < oldGaps.size() && oldGaps.at(gapsUsed))
            s = oldGaps.at(gapsUsed);
        else
            s = m_column.separator(parent, i);
        ++gapsUsed;
        if (s) {
            col->addWidget(s);
            m_gaps << s;
        }
        return s != nullptr;
    };
    const int visible = int(m_rows.size());
    for (int i = 0; i < visible; ++i) {
        if (i > 0 && !gap(i - 1))
            m_alternating = false;
        col->addWidget(m_rows.at(i));
        m_rows.at(i)->show();
    }
    if (remaining > 0 && (visible > 0 || !m_column.separator) && gap(visible - 1))
        ++m_tail;
    placeMore(remaining, moreSame);
    for (int i = gapsUsed; i < oldGaps.size(); ++i)
        retire(oldGaps.at(i));
}

bool KeyedRows::edit(const QList<QPointer<QWidget>> &rows, int remaining, bool moreSame)
{
    QVBoxLayout *col = m_column.layout;
    const QList<QPointer<QWidget>> &old = m_rows;
    const int was = int(old.size());
    // The column holds row, gap, row, … and then the tail (a gap and the
    // more button, the stretch), as the last placing left it.
    if (!m_alternating || col->count() != std::max(0, 2 * was - 1) + m_tail)
        return false;
    QSet<QWidget *> before, after;
    for (const QPointer<QWidget> &w : old) {
        if (!w)
            return false;
        before.insert(w);
    }
    for (const QPointer<QWidget> &w : rows)
        after.insert(w);
    // Only rows that come and go: kept rows in the same order as before.
    QList<QWidget *> keptBefore, keptAfter;
    for (const QPointer<QWidget> &w : old)
        if (after.contains(w))
            keptBefore << w;
    for (const QPointer<QWidget> &w : rows)
        if (before.contains(w))
            keptAfter << w;
    if (keptBefore != keptAfter || after.size() != rows.size())
        return false;
    // Every gap the new places need, made before the column is touched (a
    // separator may give none, and then the column is laid out whole).
    const int gapsBetween = std::max(0, int(rows.size()) - 1);
    const bool tailGap = remaining > 0 && (!rows.isEmpty() || !m_column.separator);
    QList<QWidget *> spare;
    if (m_column.separator) {
        for (const QPointer<QWidget> &g : std::as_const(m_gaps))
            if (g)
                spare << g;
        const int need = gapsBetween + (tailGap ? 1 : 0);
        const int made = int(spare.size());
        for (int i = made; i < need; ++i) {
            QWidget *s = m_column.separator(m_column.parent, i);
            if (!s) {
                for (int k = made; k < spare.size(); ++k)
                    retire(spare.at(k));
                return false;
            }
            spare << s;
        }
    }
    int nextGap = 0;
    const auto insertGap = [&](int at) {
        if (m_column.separator) {
            col->insertWidget(at, spare.at(nextGap++));
        } else {
            col->insertSpacing(at, m_column.gap);
        }
    };
    // The tail out.
    for (int t = 0; t < m_tail; ++t)
        delete col->takeAt(col->count() - 1);
    m_tail = 0;
    // Rows that go, each with the gap beside it.
    int laid = was;
    for (int j = was - 1; j >= 0; --j) {
        if (after.contains(old.at(j)))
            continue;
        delete col->takeAt(2 * j);
        if (j > 0)
            delete col->takeAt(2 * j - 1);
        else if (laid > 1)
            delete col->takeAt(0);
        --laid;
    }
    // Gaps still standing are those of the first places: give them first.
    if (m_column.separator) {
        QList<QWidget *> standing;
        for (int i = 1; i < col->count(); i += 2)
            if (QWidget *w = col->itemAt(i)->widget())
                standing << w;
        QList<QWidget *> rest;
        for (QWidget *g : std::as_const(spare))
            if (!standing.contains(g))
                rest << g;
        spare = rest;
    }
    // Rows that come, in their places.
    for (int i = 0; i < rows.size(); ++i) {
        QWidget *row = rows.at(i);
        if (before.contains(row))
            continue;
        if (i < laid) {
            col->insertWidget(2 * i, row);
            insertGap(2 * i + 1);
        } else {
            if (i > 0)
                insertGap(2 * i - 1);
            col->insertWidget(2 * i, row);
        }
        ++laid;
        row->show();
    }
    if (tailGap) {
        insertGap(col->count());
        ++m_tail;
    }
    placeMore(remaining, moreSame);
    m_rows = rows;
    // The gaps as they stand now (between rows, and before the tail); the
    // spares left go.
    m_gaps.clear();
    if (m_column.separator) {
        const int n = int(rows.size());
        for (int i = 1; i < 2 * n - 1; i += 2)
            m_gaps << col->itemAt(i)->widget();
        if (tailGap)
            m_gaps << col->itemAt(2 * n - 1)->widget();
        for (int k = nextGap; k < spare.size(); ++k)
            retire(spare.at(k));
    }
    return true;
}

} // namespace ui
