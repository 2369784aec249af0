#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QMargins>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <any>
#include <functional>
#include <optional>
#include <type_traits>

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

// Draws its part of a screen from the store: reloads at every store
// notification (a notification missed while hidden reloads when shown again),
// keeps the previous content until the new load settles, and lets only the
// latest load count. With an update function, settled data is first offered
// to the content in place: true keeps the content (focus, scroll and open
// sections survive), false builds it anew.
class RepoBuilder : public QWidget
{
    Q_OBJECT

public:
    using AnyLoad = std::function<QCoro::Task<std::any>()>;
    using AnyBuild = std::function<QWidget *(QWidget *parent, const std::any &data)>;
    using AnyUpdate = std::function<bool(QWidget *content, const std::any &data)>;

    // `load` may return std::optional<U>: an empty one counts as no data.
    template<class T>
    RepoBuilder(std::function<QCoro::Task<T>()> load, std::function<QWidget *(QWidget *, const T &)> build,
                QWidget *parent = nullptr)
        : RepoBuilder(wrapLoad<T>(std::move(load)), wrapBuild<T>(std::move(build)), parent)
    {
    }
    RepoBuilder(AnyLoad load, AnyBuild build, QWidget *parent = nullptr);

    // A builder over a synchronous loader (the store's reads are calls).
    template<class T>
    static RepoBuilder *ofSync(std::function<T()> load, std::function<QWidget *(QWidget *, const T &)> build,
                               QWidget *parent = nullptr)
    {
        std::function<QCoro::Task<T>()> async = [load = std::move(load)]() -> QCoro::Task<T> { co_return load(); };
        return new RepoBuilder(std::move(async), std::move(build), parent);
    }
    // The same with an update in place (see setUpdate).
    template<class T>
    static RepoBuilder *ofSync(std::function<T()> load, std::function<QWidget *(QWidget *, const T &)> build,
                               std::function<bool(QWidget *content, const T &data)> update,
                               QWidget *parent = nullptr)
    {
        RepoBuilder *b = ofSync<T>(std::move(load), std::move(build), parent);
        b->setUpdate<T>(std::move(update));
        return b;
    }

    // Offers every later result to the built content first: `update` returns
    // true when it took the data in place, false to have the content rebuilt.
    // It is not called for the first result or after a failure.
    template<class T>
    void setUpdate(std::function<bool(QWidget *content, const T &data)> update)
    {
        m_update = wrapUpdate<T>(std::move(update));
    }

    // Takes effect from the next notification on; starts no load itself.
    template<class T>
    void setLoad(std::function<QCoro::Task<T>()> load)
    {
        m_load = wrapLoad<T>(std::move(load));
    }

    // The store's tables the load reads (names of Repo::allTables()): a
    // notification whose writes touched none of them starts no load. Without
    // tables every notification reloads. A change of look always rebuilds.
    void setTables(const QStringList &tables);
    QStringList tables() const { return m_tables; }

    // What a builder shows in place of its content when loading failed.
    static QString failureLine(std::exception_ptr failure);

    enum class State { Waiting, Data, Failed };
    State state() const { return m_state; }
    QString failure() const { return m_failure; }
    QWidget *content() const { return m_content; }
    int loadsStarted() const { return m_generation; }
    // Starts a load now (what a notification does while shown).
    void reload();

protected:
    void showEvent(QShowEvent *event) override;

private:
    template<class T>
    static AnyLoad wrapLoad(std::function<QCoro::Task<T>()> load)
    {
        return [load = std::move(load)]() -> QCoro::Task<std::any> {
            T value = co_await load();
            if constexpr (isOptional<T>::value) {
                if (!value)
                    co_return std::any();
                co_return std::any(std::move(*value));
            } else {
                co_return std::any(std::move(value));
            }
        };
    }
    template<class T>
    static AnyBuild wrapBuild(std::function<QWidget *(QWidget *, const T &)> build)
    {
        using V = typename unwrapOptional<T>::type;
        return [build = std::move(build)](QWidget *parent, const std::any &data) -> QWidget * {
            if constexpr (isOptional<T>::value)
                return build(parent, T(std::any_cast<const V &>(data)));
            else
                return build(parent, std::any_cast<const V &>(data));
        };
    }
    template<class T>
    static AnyUpdate wrapUpdate(std::function<bool(QWidget *, const T &)> update)
    {
        if (!update)
            return {};
        using V = typename unwrapOptional<T>::type;
        return [update = std::move(update)](QWidget *content, const std::any &data) -> bool {
            if constexpr (isOptional<T>::value)
                return update(content, T(std::any_cast<const V &>(data)));
            else
                return update(content, std::any_cast<const V &>(data));
        };
    }
    template<class X>
    struct isOptional : std::false_type
    {
    };
    template<class X>
    struct isOptional<std::optional<X>> : std::true_type
    {
    };
    template<class X>
    struct unwrapOptional
    {
        using type = X;
    };
    template<class X>
    struct unwrapOptional<std::optional<X>>
    {
        using type = X;
    };

    void settle(int generation, std::any data, std::exception_ptr failure);
    void fail(std::exception_ptr failure);
    void replaceContent(QWidget *next);

    // Whether a write may have changed what the last load read.
    bool stale() const;

    AnyLoad m_load;
    AnyBuild m_build;
    AnyUpdate m_update;
    QStringList m_tables;
    quint64 m_loadedStamp = 0;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    State m_state = State::Waiting;
    QString m_failure;
    int m_generation = 0;
    bool m_started = false;
    bool m_missed = false; // a notification came while hidden
    // The look changed since the content was built: colours taken from the
    // palette at build time are stale, so the next result is built anew.
    bool m_restyled = false;
};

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

// A scrolling list that builds ten rows at a time.
class PagedListView : public QWidget
{
    Q_OBJECT

public:
    PagedListView(int count, int lead, ItemBuilder itemBuilder, ItemBuilder separatorBuilder = {},
                  QMargins padding = {}, QWidget *parent = nullptr);
    // Another count (a reload of the data); the number shown stays.
    void setCount(int count);
    // Names the rows built so far, one key per row (lead rows too): what
    // identifies the row and what it shows, e.g. its id and a stamp of its
    // figures.
    void setKeys(const QStringList &keys);
    // New content in place: a shown row whose key comes again keeps its
    // widget (moved to its new place), only the others are built, without an
    // entrance; the number shown, the scroll position and the focus stay.
    // `itemBuilder` builds from the new content from now on.
    void updateRows(const QStringList &keys, ItemBuilder itemBuilder);
    // The widget of a shown row.
    QWidget *row(int index) const;
    int shown() const { return m_shown; }
    int visibleRows() const;
    MoreButton *moreButton() const { return m_more; }
    QScrollArea *scrollArea() const { return m_scroll; }

private:
    void rebuild();
    // Lays out the visible rows, reusing the kept rows whose key matches.
    void place(QHash<QString, QWidget *> kept, bool settle);
    int m_count;
    int m_lead;
    ItemBuilder m_item;
    ItemBuilder m_separator;
    QStringList m_keys;
    QList<QPointer<QWidget>> m_rows;
    QList<QPointer<QWidget>> m_gaps;
    int m_shown = 10;
    QScrollArea *m_scroll;
    QWidget *m_column;
    QPointer<MoreButton> m_more;
};

// The same paging for a short column inside a page (not scrolling).
class ShowMore : public QWidget
{
    Q_OBJECT

public:
    ShowMore(int count, ItemBuilder itemBuilder, int gap, QWidget *parent = nullptr);
    void setCount(int count);
    // As PagedListView's: rows named by keys, kept in place when their key comes again.
    void setKeys(const QStringList &keys) { m_keys = keys; }
    void updateRows(const QStringList &keys, ItemBuilder itemBuilder);
    QWidget *row(int index) const;
    int shown() const { return m_shown; }
    MoreButton *moreButton() const { return m_more; }

private:
    void rebuild();
    void place(QHash<QString, QWidget *> kept, bool settle);
    int m_count;
    ItemBuilder m_item;
    QStringList m_keys;
    QList<QPointer<QWidget>> m_rows;
    int m_gap;
    int m_shown = 10;
    QPointer<MoreButton> m_more;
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
