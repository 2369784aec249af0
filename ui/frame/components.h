#pragma once

#include "ui/frame/loader.h"

#include <QHash>
#include <QMargins>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;
class QScrollArea;
class QVBoxLayout;
class QLabel;
class QGraphicsView;
class QGraphicsProxyWidget;

namespace ui {

// The room the phone bar covers at the bottom of the nearest shell (0 on the
// wide layout and outside a shell). Scrolling pages add it to their end.
int barRoom(const QWidget *w);

// A circular progress indicator (still under reduced motion).
class Spinner : public QWidget
{
    Q_OBJECT

public:
    explicit Spinner(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *m_anim;
};

// Puts `next` in place of `content` inside `layout`; the old content goes once the event loop is
// back, and the list `next` shows keeps the vertical scroll the old one had.
void swapKeepingScroll(QVBoxLayout *layout, QPointer<QWidget> &content, QWidget *next);

// Aligns its child to the top centre and caps its width below 750.
class PageBody : public QWidget
{
    Q_OBJECT

public:
    PageBody(QWidget *child, int maxWidth, QWidget *parent = nullptr);
    static bool caps(int maxWidth) { return maxWidth < 750; }
    QWidget *child() const { return m_child; }

private:
    QWidget *m_child;
};

// "عرض N أخرى — المتبقي R"
class MoreButton : public QWidget
{
    Q_OBJECT

public:
    MoreButton(int remaining, std::function<void()> onPressed, QWidget *parent = nullptr);
    static QString textFor(int remaining);
    QString text() const { return textFor(m_remaining); }
    int remaining() const { return m_remaining; }
    // Another count in place: the text, its accessible name and its width follow.
    void setRemaining(int remaining);
    QSize sizeHint() const override;
    void press();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_remaining;
    std::function<void()> m_onPressed;
};

using ItemBuilder = std::function<QWidget *(QWidget *parent, int index)>;
// Refreshes a kept row's widget in place for row `index` of the new content.
using RowFill = std::function<void(QWidget *row, int index)>;
// The key of row `index` (see `KeyedRows`), asked only for the rows placed:
// a list of thousands makes ten or twenty keys, not one of every row.
using RowKey = std::function<QString(int index)>;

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

// The empty-list placeholder.
class EmptyState : public QWidget
{
    Q_OBJECT

public:
    EmptyState(const QString &icon, const QString &title, const QString &subtitle = {}, QWidget *parent = nullptr);
};

// A navigation card of the hub pages.
class NavCard : public QWidget
{
    Q_OBJECT

public:
    NavCard(const QString &icon, const QString &title, const QString &subtitle, std::function<void()> onTap,
            std::optional<QColor> color = std::nullopt, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {200, sizeHint().height()}; }
    QString title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon, m_title, m_subtitle;
    std::function<void()> m_onTap;
    std::optional<QColor> m_color;
};

// Plays once when first shown: fades in, rises from 12 % of its height and
// grows from 0.9, after a delay staggered by its index.
class Entrance : public QWidget
{
    Q_OBJECT

public:
    Entrance(int index, QWidget *child, QWidget *parent = nullptr);
    static int delayMs(int index);
    static constexpr int durationMs = 620;
    // While one lives, new entrances show their child at once: rows built
    // by an update in place do not play.
    class Settled
    {
    public:
        Settled() { ++s_settled; }
        ~Settled() { --s_settled; }
        Settled(const Settled &) = delete;
        Settled &operator=(const Settled &) = delete;
    };
    // 0 before the run, 1 at its end.
    qreal progress() const { return m_progress; }
    bool started() const { return m_started; }
    QWidget *child() const { return m_child; }
    // The curves: the spring overshoots 1; the fade is done at 55 %.
    static qreal spring(qreal t);
    static qreal fade(qreal t);

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void begin();
    static inline int s_settled = 0;
    QWidget *m_child;
    int m_index;
    QVariantAnimation *m_anim;
    qreal m_progress = 0;
    bool m_scheduled = false;
    bool m_started = false;
    QPixmap m_snapshot;
};

// A list of navigation cards under an optional header.
class NavList : public QWidget
{
    Q_OBJECT

public:
    NavList(QWidget *header, const QList<QWidget *> &items, QWidget *parent = nullptr);
    QScrollArea *scrollArea() const { return m_scroll; }
    void updateBottom();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
};

// The full-width add button.
class WideAddButton : public QPushButton
{
    Q_OBJECT

public:
    WideAddButton(const QString &label, const QString &icon, std::function<void()> onPressed,
                  QWidget *parent = nullptr);
    QString label() const { return m_label; }
    // Another label (a shorter one on a narrow window).
    void setLabel(const QString &label);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QString m_icon;
};

// The compact control that opens or closes a section.
class MoreArrow : public QWidget
{
    Q_OBJECT

public:
    MoreArrow(bool open, const QString &label, std::function<void()> onTap, const QString &hint = {},
              QWidget *parent = nullptr);
    void setOpen(bool open);
    void setHint(const QString &hint);
    QString hint() const { return m_hint; }
    bool breathing() const;
    qreal iconOpacity() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Only with a focus policy its owner gives it: Enter or Space taps.
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateTexts();
    bool m_open;
    QString m_label, m_hint;
    std::function<void()> m_onTap;
    bool m_hovered = false;
    qreal m_turn;
    QVariantAnimation *m_turnAnim;
    QVariantAnimation *m_breath;
};

// Shrinks the whole program onto a narrow window in tablet mode: below 590
// it lays the program out 590 wide and scales it to the window's width.
class TabletFrame : public QWidget
{
    Q_OBJECT

public:
    static constexpr int frameWidth = 590;
    explicit TabletFrame(QWidget *child, QWidget *parent = nullptr);
    struct Fit
    {
        bool scaled = false;
        QSize logical;
        qreal scale = 1;
    };
    static Fit fitFor(const QSize &window, bool tabletMode);
    Fit fit() const { return m_fit; }
    QWidget *child() const { return m_child; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply();
    QWidget *m_child;
    Fit m_fit;
    QGraphicsView *m_view = nullptr;
    QGraphicsProxyWidget *m_proxy = nullptr;
};

} // namespace ui
