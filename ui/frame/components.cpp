/*
 * Builds the widgets pages are made of: long lists that show a part of their rows, cards and
 * buttons painted by hand, an entrance animation, and a frame that scales the whole program down.
 * Both list widgets hand their column to a KeyedRows, whose constructor, setCount() and update()
 * end in place(). That finds or builds a widget for each visible row, then lets edit() change the
 * column in part or relay() fill it again, both ending in placeMore(). The animated widgets start
 * when shown and paint from the animation's value; under reduced motion they go straight to a
 * still state.
 */
#include "ui/frame/components.h"
#include "ui/frame/amounts.h"
#include "ui/frame/keyboard.h"

#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/motion.h"
#include "ui/frame/shell.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEasingCurve>
#include <QEnterEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace ui {

// Gives 0 when no shell is found from `w`, which can be so before the widget stands in its window;
// NavList therefore asks again when it is shown.
int barRoom(const QWidget *w)
{
    if (Shell *s = ShellScope::of(w))
        return s->barRoom();
    return 0;
}

namespace {

QScrollArea *transparentScroll(QWidget *parent)
{
    auto *s = new QScrollArea(parent);
    s->setFrameShape(QFrame::NoFrame);
    s->setWidgetResizable(true);
    // The content is fitted to the viewport's width, so a row whose minimum is wider than that is
    // cut off rather than scrolled to.
    s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return s;
}

QLabel *iconLabel(const QString &icon, qreal px, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(icons::glyph(icon), parent);
    l->setFont(icons::font(icon, px));
    // HexArgb keeps the colour's alpha, which the default form of name() leaves out.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace

// ---- Spinner -------------------------------------------------------------------

Spinner::Spinner(QWidget *parent)
    : QWidget(parent)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("Spinner"));
    setFixedSize(36, 36);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(1200);
    // Runs until stopped, so showEvent() and hideEvent() have to start and stop it in pairs, or a
    // hidden spinner would go on asking for repaints.
    m_anim->setLoopCount(-1);
    connect(m_anim, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void Spinner::showEvent(QShowEvent *)
{
    if (!reducedMotion())
        m_anim->start();
}

void Spinner::hideEvent(QHideEvent *)
{
    m_anim->stop();
}

void Spinner::paintEvent(QPaintEvent *)
{
    // Under reduced motion the animation is not started, and the arc stands still at its first
    // position.
    const qreal v = m_anim->state() == QAbstractAnimation::Running ? m_anim->currentValue().toReal() : 0.0;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(PaletteOf::pal().accent, 3.5);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign turns
    // the arc clockwise. At v = 0.25 the start is -1440, a quarter turn, and the arc covers 4320,
    // three quarters of the circle.
    p.drawArc(r, int(-v * 360 * 16), 270 * 16);
}

// Puts `next` where `content` stood and points `content` at it. `content` may be null, as on the
// first call, and then nothing is taken out and no scroll position is carried over. Both old and
// new content may be a scroll area or hold one; inside a holder the first one found is used.
void swapKeepingScroll(QVBoxLayout *layout, QPointer<QWidget> &content, QWidget *next)
{
    // Keep the scroll position of the list the content shows.
    int scrollValue = -1;
    if (content) {
        QAbstractScrollArea *old = qobject_cast<QAbstractScrollArea *>(content.data());
        if (!old)
            old = content->findChild<QAbstractScrollArea *>();
        if (old)
            scrollValue = old->verticalScrollBar()->value();
        layout->removeWidget(content);
        content->hide();
        // Deleted once the event loop is back, so a signal from inside the old content may be what
        // runs this swap.
        content->deleteLater();
    }
    content = next;
    layout->addWidget(next);
    next->show();
    // Built after the rest of the window, its controls would come last in
    // the Tab order (after the side bar): they go where it stands.
    chainRows(QList<QWidget *>{next});
    // -1 means there was no scroll area and 0 means the list stood at its top; neither needs
    // restoring.
    if (scrollValue > 0) {
        QAbstractScrollArea *area = qobject_cast<QAbstractScrollArea *>(next);
        if (!area)
            area = next->findChild<QAbstractScrollArea *>();
        if (area) {
            QPointer<QAbstractScrollArea> guard(area);
            auto restore = [guard, scrollValue] {
                if (guard)
                    guard->verticalScrollBar()->setValue(scrollValue);
            };
            // Set twice because a scroll bar clamps to its range. Before the new list is laid out
            // the range may still be 0 to 0, and a value of 900 would become 0; on the next turn
            // of the event loop the layout has had its chance and the value can hold.
            restore();
            QTimer::singleShot(0, area, restore);
        }
    }
}

// ---- PageBody ---------------------------------------------------------------------------

PageBody::PageBody(QWidget *child, int maxWidth, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    setObjectName(QStringLiteral("PageBody"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // A child that grows vertically (a scrolling list) fills the height; any
    // other stands at the top.
    auto *col = new QVBoxLayout;
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(child, 1);
    if (!(child->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag))
        col->addStretch(0);
    child->setSizePolicy(QSizePolicy::Expanding, child->sizePolicy().verticalPolicy());
    // With a cap the column's stretch of 1000 against 1 and 1 gives it nearly all the width until
    // the child reaches its maximum; what is left is then shared by the two sides, which centres
    // it. A cap of 900 in a width of 1200 leaves 150 on each side.
    if (caps(maxWidth)) {
        child->setMaximumWidth(maxWidth);
        row->addStretch(1);
        row->addLayout(col, 1000);
        row->addStretch(1);
    } else {
        row->addLayout(col, 1);
    }
}

// ---- MoreButton --------------------------------------------------------------------------

MoreButton::MoreButton(int remaining, std::function<void()> onPressed, QWidget *parent)
    : QWidget(parent)
    , m_remaining(remaining)
    , m_onPressed(std::move(onPressed))
{
    setObjectName(QStringLiteral("MoreButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The text holds the count, so a new count changes the accessible name and the width as well as
// the picture. An equal count returns early and costs no layout.
void MoreButton::setRemaining(int remaining)
{
    if (remaining == m_remaining)
        return;
    m_remaining = remaining;
    setAccessibleName(text());
    updateGeometry();
    update();
}

// The first number is what the next press adds, at most 10, the same step by which placeMore()
// raises m_shown; change the two together. With 23 remaining it says 10 and 23, with 4 remaining
// it says 4 and 4.
QString MoreButton::textFor(int remaining)
{
    return QStringLiteral("عرض %1 أخرى — المتبقي %2").arg(qMin(remaining, 10)).arg(remaining);
}

QSize MoreButton::sizeHint() const
{
    const QFontMetrics fm(theme::current().font(14, QFont::Bold));
    // Across: 18 of padding on each side, then 20 for the icon and 6 between icon and text. Down:
    // 12 above and below the text, and 4 outside the box on each side. paintEvent() draws by the
    // same numbers.
    return {fm.horizontalAdvance(text()) + 36 + 26, fm.height() + 24 + 8};
}

void MoreButton::press()
{
    if (m_onPressed)
        m_onPressed();
}

void MoreButton::mouseReleaseEvent(QMouseEvent *e)
{
    // A release outside the button presses nothing, so a press can be called off by dragging away.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        press();
}

void MoreButton::paintEvent(QPaintEvent *)
{
    const Palette &pal = PaletteOf::pal();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont f = theme::current().font(14, QFont::Bold);
    const QFontMetricsF fm(f);
    const qreal w = fm.horizontalAdvance(text()) + 36 + 26;
    const QRectF box((width() - w) / 2, 4, w, height() - 8);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::alpha(pal.soft, 0.45 * pal.soft.alphaF()));
    const qreal r = theme::rr(14);
    p.drawRoundedRect(box, r, r);
    // Painter coordinates do not mirror by themselves, so each side is worked out by hand. For a
    // box 200 wide read from the right, the icon lies from 162 to 182 and the text from 18 to 156,
    // which leaves the gap of 6 between them.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF iconRect = rtl ? QRectF(box.right() - 18 - 20, box.top(), 20, box.height())
                                : QRectF(box.left() + 18, box.top(), 20, box.height());
    icons::draw(p, iconRect, QStringLiteral("keyboard_double_arrow_down"), pal.accent, 20);
    p.setFont(f);
    p.setPen(pal.accent);
    const QRectF textRect = rtl ? box.adjusted(18, 0, -18 - 26, 0) : box.adjusted(18 + 26, 0, -18, 0);
    p.drawText(textRect, Qt::AlignCenter, text());
}

// ---- KeyedRows ---------------------------------------------------------------------------------

namespace {

QVBoxLayout *columnLayout(QWidget *column, QMargins padding)
{
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(padding);
    col->setSpacing(0);
    return col;
}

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
        // Climbs from the column until the window, a widget that is not visible or one without a
        // layout. A scroll area's viewport has no layout, so for a list inside one the hold ends
        // at the list's column. While a list is being constructed its column is not visible and
        // nothing is held.
        for (QWidget *w = from; w && w->isVisible(); w = w->parentWidget()) {
            QLayout *layout = w->layout();
            if (!layout)
                break;
            // A layout found disabled is left out of m_held, so the destructor does not enable one
            // that something else, such as an outer hold, is keeping disabled.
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
    // No row can be kept yet and nothing is settled, so the first rows play their entrance if they
    // have one.
    place({}, false, {});
}

// Builds each visible row anew with the builder already held, since without keys no row can be
// matched to its earlier self. The keys go as well; call setKeys() again before an update() that
// should keep rows.
void KeyedRows::setCount(int count)
{
    m_count = count;
    m_keys.clear();
    m_keyOf = {};
    place({}, false, {});
}

// Gives keys to the rows already shown without touching their widgets, so that the next update()
// can find them. `key` has to describe the data those rows were built from.
void KeyedRows::setKeys(RowKey key)
{
    m_keyOf = std::move(key);
    m_keys.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        keyAt(i);
}

// Keys are made in order, as far as they are asked for, and then remembered: asking for row 12
// with ten known calls m_keyOf for 10, 11 and 12. Gives null when the row has no key. The pointer
// leads into m_keys, so use it before the list changes.
const QString *KeyedRows::keyAt(int index)
{
    if (m_keyOf)
        while (m_keys.size() <= index && m_keys.size() < m_count)
            m_keys.append(m_keyOf(int(m_keys.size())));
    return index < m_keys.size() ? &m_keys.at(index) : nullptr;
}

QWidget *KeyedRows::row(int index) const
{
    // Null for an index outside the placed rows, and also for a row whose widget has since been
    // destroyed.
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).data() : nullptr;
}

void KeyedRows::update(const QStringList &keys, ItemBuilder item, RowFill fill)
{
    m_item = std::move(item);
    // Has to come before m_keys is replaced: it pairs the rows on the screen with the keys they
    // were shown under.
    QHash<QString, QWidget *> kept = rowsByKey();
    m_count = int(keys.size());
    m_keys = keys;
    m_keyOf = {};
    place(std::move(kept), true, fill);
}

void KeyedRows::update(int count, RowKey key, ItemBuilder item, RowFill fill)
{
    m_item = std::move(item);
    // Reads the remembered keys and does not call the old key function, whose data may have
    // changed by now. The new function is called later, from place(), for the rows that are shown.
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
    // The keys and the rows may differ in number. A row past the last known key is not kept, and a
    // list without keys keeps none.
    for (int i = 0; i < m_rows.size() && i < m_keys.size(); ++i)
        if (m_rows.at(i) && !kept.contains(m_keys.at(i)))
            kept.insert(m_keys.at(i), m_rows.at(i));
    return kept;
}

// Brings the column in line with m_count, m_keys and m_item. `kept` holds the widgets that may be
// used again; `settle` is set for updates, where the rows were on the screen before; `fill`
// refreshes a kept row in place. For shown keys a, b, c and new keys a, c, d, the rows of a and c
// are reused, d is built and b is retired.
void KeyedRows::place(QHash<QString, QWidget *> kept, bool settle, const RowFill &fill)
{
    QWidget *parent = m_column.parent;
    const LayoutHold hold(parent);
    // The row holding the focus, to hand it to the row's new widget.
    int focusedAt = -1;
    // Looked up before anything moves, since hiding or retiring the row would take the focus away
    // and its index would be lost.
    if (QWidget *f = QApplication::focusWidget()) {
        for (int i = 0; i < m_rows.size() && focusedAt < 0; ++i)
            if (m_rows.at(i) && (m_rows.at(i) == f || m_rows.at(i)->isAncestorOf(f)))
                focusedAt = i;
    }
    const int visible = visibleRows();
    // Made for updates alone, and kept until place() returns so that it spans the building of the
    // rows below.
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
                // Taken out of `kept`, so a key that comes twice in the new keys cannot put one
                // widget in two places; the second one is built.
                kept.erase(k);
                reused.insert(row);
                // A row built now has its content from the builder; a kept one still shows the old
                // data until it is filled.
                if (fill)
                    fill(row, i);
            }
        }
        if (!row)
            row = m_item ? m_item(parent, i) : nullptr;
        // A blank widget stands in when there is no builder or it gives none, so that index and
        // row stay in step for keys, focus and the places in the column.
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
    // A copy, because edit() and relay() replace m_rows and the rows that went are still to be
    // retired after them.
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
    // The focus passes to whatever row is now at the same index, and just when that row was built
    // in this placing. A row kept there is left alone, and nothing is done when the list became
    // shorter than that index.
    if (focusedAt >= 0 && focusedAt < m_rows.size() && m_rows.at(focusedAt)
        && !reused.contains(m_rows.at(focusedAt))) {
        QWidget *row = m_rows.at(focusedAt);
        if (row->focusPolicy() != Qt::NoFocus)
            row->setFocus(Qt::OtherFocusReason);
        else if (QWidget *inner = row->nextInFocusChain(); inner && row->isAncestorOf(inner))
            inner->setFocus(Qt::OtherFocusReason);
    }
}

// Ends the column with the more button and the stretch. It appends, so the rows and the gap before
// the button have to be in place already. It also counts what it adds in m_tail, which edit() uses
// to take the same items out again.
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
                // Put off to the next turn so that the column is not rebuilt while the button is
                // still handling its click. A list without keys gets an empty `kept` here, so its
                // shown rows are built anew along with the ten more. Both lambdas hold `this`, so
                // a KeyedRows must not be moved while they can run.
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

// Empties the column and fills it again from the first row. It copes with any change, including
// rows that changed order and separators that give nothing, at the price of new layout items for
// the kept rows too.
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
        // Without a gap widget the column no longer alternates between row and gap, and the index
        // arithmetic of edit() would point at wrong items. The flag sends the next placing here
        // again.
        if (i > 0 && !gap(i - 1))
            m_alternating = false;
        col->addWidget(m_rows.at(i));
        m_rows.at(i)->show();
    }
    // The gap before the more button. With separators there has to be a row above it, while plain
    // spacing is added even to a list that shows no rows. A separator that gives nothing takes no
    // place, so it is not counted in the tail.
    if (remaining > 0 && (visible > 0 || !m_column.separator) && gap(visible - 1))
        ++m_tail;
    placeMore(remaining, moreSame);
    for (int i = gapsUsed; i < oldGaps.size(); ++i)
        retire(oldGaps.at(i));
}

// Inserts and removes only what changed, then returns true with m_rows, m_gaps and m_tail brought
// up to date. Each refusal comes before the column is touched, so relay() can take over from the
// state the last placing left.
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
    // Going from a, b, c to c, a, b reorders kept rows and is refused. So is a list in which the
    // builder gave the same widget twice, since the set is then smaller than the list.
    if (keptBefore != keptAfter || after.size() != rows.size())
        return false;
    // Every gap the new places need, made before the column is touched (a
    // separator may give none, and then the column is laid out whole).
    const int gapsBetween = std::max(0, int(rows.size()) - 1);
    const bool tailGap = remaining > 0 && (!rows.isEmpty() || !m_column.separator);
    QList<QWidget *> spare;
    if (m_column.separator) {
        // m_gaps also holds the gap before the more button, so that one can be used again as well.
        for (const QPointer<QWidget> &g : std::as_const(m_gaps))
            if (g)
                spare << g;
        const int need = gapsBetween + (tailGap ? 1 : 0);
        const int made = int(spare.size());
        for (int i = made; i < need; ++i) {
            QWidget *s = m_column.separator(m_column.parent, i);
            if (!s) {
                // The separators made in this attempt are dropped. The earlier ones, below `made`,
                // still stand in the column and must stay.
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
            // Takes the spares in order without a check: the count made above covers each gap the
            // steps below ask for, so a new insertGap() call needs `need` raised with it.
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
    // From the last row to the first, so the rows before it still stand at twice their index. With
    // A, B and C at 0, 2 and 4, removing B takes item 2 and then the gap at 1, which leaves A,
    // gap, C.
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
        // With the tail gone, gaps stand at the odd places. They are in use, so they leave the
        // spares; inserting one of them again would give one widget two places.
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
        // A row already stands at this place, so the new one goes before it with a gap behind.
        // From A, gap, C to A, B, C: B goes in at 2 and its gap at 3. Otherwise the row is added
        // at the end with its gap first, and the first row of an empty column needs none.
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
    // `old` refers to m_rows, so this waits until the old rows are no longer read.
    m_rows = rows;
    // The gaps as they stand now (between rows, and before the tail); the
    // spares left go.
    m_gaps.clear();
    if (m_column.separator) {
        // For three rows the gaps between them stand at 1 and 3, and the one before the more
        // button at 5. Reading them back from the column keeps m_gaps in the order shown, which
        // relay() relies on when it reuses gaps by place.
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

// ---- PagedListView -------------------------------------------------------------------------

PagedListView::PagedListView(int count, int lead, ItemBuilder itemBuilder, ItemBuilder separatorBuilder,
                             QMargins padding, QWidget *parent)
    : QWidget(parent)
    , m_scroll(transparentScroll(this))
    , m_column(new QWidget)
    , m_list({m_column, scrolledColumn(this, m_scroll, m_column, padding), lead, std::move(separatorBuilder), 0, true},
             count, std::move(itemBuilder))
{
    // The list places its first rows while m_list is being constructed, so the scroll area and the
    // column have to be declared before it in the class. The list ends in a stretch, which holds a
    // few rows at the top of a tall view.
    setObjectName(QStringLiteral("PagedListView"));
}

// ---- ShowMore --------------------------------------------------------------------------------

ShowMore::ShowMore(int count, ItemBuilder itemBuilder, int gap, QWidget *parent)
    : QWidget(parent)
    , m_list({this, columnLayout(this, {}), 0, {}, gap, false}, count, std::move(itemBuilder))
{
    // The rows stand in this widget itself, with plain spacing between them and neither scroll
    // area nor stretch, so it grows as more rows are shown and scrolling is left to what surrounds
    // it.
    setObjectName(QStringLiteral("ShowMore"));
}

// ---- EmptyState ----------------------------------------------------------------------------------

EmptyState::EmptyState(const QString &icon, const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("EmptyState"));
    // Colours and fonts are read here once and written into the labels, so a change of look needs
    // a new widget.
    const Palette &pal = PaletteOf::pal();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(32, 32, 32, 32);
    col->setSpacing(0);
    col->addStretch(1);
    col->addWidget(iconLabel(icon, 56, pal.accent2, this), 0, Qt::AlignHCenter);
    col->addSpacing(16);
    auto *t = new QLabel(title, this);
    t->setObjectName(QStringLiteral("EmptyTitle"));
    t->setFont(theme::current().font(18, QFont::Bold));
    t->setStyleSheet(QStringLiteral("color: %1;").arg(pal.ink.name()));
    t->setAlignment(Qt::AlignCenter);
    t->setWordWrap(true);
    col->addWidget(t);
    // Without a subtitle its gap is left out too, so the two stretches centre just the icon and
    // the title.
    if (!subtitle.isEmpty()) {
        col->addSpacing(8);
        auto *s = new QLabel(subtitle, this);
        s->setObjectName(QStringLiteral("EmptySubtitle"));
        s->setFont(theme::current().font(14.5));
        s->setStyleSheet(QStringLiteral("color: %1;").arg(pal.muted.name()));
        s->setAlignment(Qt::AlignCenter);
        s->setWordWrap(true);
        col->addWidget(s);
    }
    col->addStretch(1);
}

// ---- NavCard -------------------------------------------------------------------------------------

NavCard::NavCard(const QString &icon, const QString &title, const QString &subtitle, std::function<void()> onTap,
                 std::optional<QColor> color, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_title(title)
    , m_subtitle(subtitle)
    , m_onTap(std::move(onTap))
    , m_color(color)
{
    setObjectName(QStringLiteral("NavCard"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    tapWith(this, [this] { m_onTap(); }, [this] { return bool(m_onTap); }, TapOption::KeepReleases);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize NavCard::sizeHint() const
{
    const QFontMetrics ft(theme::current().font(17, QFont::ExtraBold));
    const QFontMetrics fs(theme::current().font(13.5));
    const int text = ft.height() + (m_subtitle.isEmpty() ? 0 : 4 + fs.height());
    // The text block counts only when it is taller than the icon's square of 50. The 32 is the
    // padding of 16 above and below, the 4 the margin of 2 around the card. Line heights of 28 and
    // 22 give 54, so 90 in all; a title alone gives 86.
    return {360, qMax(50, text) + 32 + 4};
}

void NavCard::paintEvent(QPaintEvent *)
{
    const theme::Theme &t = theme::current();
    const Palette &pal = t.pal;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Set before anything is drawn, so fill, border, icons and text move as one.
    p.setTransform(cardTransform(this));
    const QRectF card = QRectF(rect()).adjusted(2, 2, -2, -2);
    const qreal r = t.cardRadius;
    QPainterPath path;
    path.addRoundedRect(card, r, r);
    p.fillPath(path, pal.card);
    p.setPen(QPen(hasFocus() ? pal.accent : pal.cardBorder, 1));
    p.drawPath(path);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF inner = card.adjusted(16, 16, -16, -16);
    const QRectF square = rtl ? QRectF(inner.right() - 50, inner.center().y() - 25, 50, 50)
                              : QRectF(inner.left(), inner.center().y() - 25, 50, 50);
    // A card with its own colour shows it faintly behind the icon and in full in the icon and
    // title; without one the palette's colours are used.
    const QColor fill = m_color ? theme::alpha(*m_color, 0.13) : theme::alpha(pal.soft, 0.7);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const qreal sr = theme::rr(16);
    p.drawRoundedRect(square, sr, sr);
    icons::draw(p, square, m_icon, m_color.value_or(pal.accent), 28);

    const QRectF chevron = rtl ? QRectF(inner.left(), inner.top(), 24, inner.height())
                               : QRectF(inner.right() - 24, inner.top(), 24, inner.height());
    icons::draw(p, chevron, rtl ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"), pal.muted, 24);

    // The text takes what the icon and the chevron leave. Read from the left in a widget 360 wide,
    // the square ends at 68 and the chevron begins at 318; with gaps of 16 and 8 the text runs
    // from 84 to 310.
    const QRectF text = rtl ? QRectF(chevron.right() + 8, inner.top(), square.left() - 16 - chevron.right() - 8,
                                     inner.height())
                            : QRectF(square.right() + 16, inner.top(), chevron.left() - 8 - square.right() - 16,
                                     inner.height());
    const QFont ft = t.font(17, QFont::ExtraBold);
    const QFont fs = t.font(13.5);
    const QFontMetricsF mt(ft), ms(fs);
    const qreal block = mt.height() + (m_subtitle.isEmpty() ? 0 : 4 + ms.height());
    // Title and subtitle are centred as one block, so a title alone sits in the middle of the
    // card.
    const qreal top = text.top() + (text.height() - block) / 2;
    // AlignAbsolute keeps Qt from swapping left and right again for a right-to-left layout, which
    // is already allowed for here.
    const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignTop;
    p.setFont(ft);
    p.setPen(m_color.value_or(pal.ink));
    p.drawText(QRectF(text.left(), top, text.width(), mt.height()), align,
               elided(mt, m_title, text.width()));
    if (!m_subtitle.isEmpty()) {
        p.setFont(fs);
        p.setPen(pal.muted);
        p.drawText(QRectF(text.left(), top + mt.height() + 4, text.width(), ms.height()), align,
                   elided(ms, m_subtitle, text.width()));
    }
}

// ---- Entrance --------------------------------------------------------------------------------------

Entrance::Entrance(int index, QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_index(index)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("Entrance"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(child);
    QSizePolicy sp = child->sizePolicy();
    // The child is hidden while its picture moves; without this its place would shrink to nothing
    // and the list would jump when it came back.
    sp.setRetainSizeWhenHidden(true);
    child->setSizePolicy(sp);
    setSizePolicy(sp);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(durationMs);
    if (s_settled > 0) {
        // Counts as scheduled already, so showEvent() leaves it alone, and the child is not hidden
        // below.
        m_scheduled = true;
        m_progress = 1;
    }
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toReal();
        update();
    });
    // The real child takes over from its picture. Until then it is hidden and takes no input, and
    // the picture is let go since paintEvent() needs it no longer.
    connect(m_anim, &QVariantAnimation::finished, this, [this] {
        m_progress = 1;
        m_snapshot = QPixmap();
        m_child->show();
        update();
    });
    if (reducedMotion() || s_settled > 0)
        m_progress = 1;
    else
        child->hide();
}

int Entrance::delayMs(int index)
{
    // The remainder in C++ keeps the sign, so 8 is added before the second one: -1 becomes 7 and
    // waits 315 ms. The delays start over after eight items, so item 9 waits 45 ms and a long list
    // does not come in ever later.
    return (((index % 8) + 8) % 8) * 45;
}

qreal Entrance::spring(qreal t)
{
    // The 1.4 carries the curve past 1 near the end, so the picture grows slightly beyond full
    // size before it settles.
    return cubicBezier(0.175, 0.885, 0.32, 1.4, t);
}

qreal Entrance::fade(qreal t)
{
    // The fade is complete after 55 percent of the time and is held at 1 from there. At t = 0.275
    // it is halfway through its own run, which OutQuad turns into 0.75.
    return QEasingCurve(QEasingCurve::OutQuad).valueForProgress(qMin<qreal>(1, t / 0.55));
}

void Entrance::showEvent(QShowEvent *)
{
    // The entrance plays once; hiding and showing the widget again does not repeat it.
    if (m_scheduled)
        return;
    m_scheduled = true;
    if (reducedMotion()) {
        m_progress = 1;
        m_child->show();
        return;
    }
    QTimer::singleShot(delayMs(m_index), this, [this] {
        if (isVisible())
            begin();
        else {
            // Hidden again during the delay: go straight to the end. As the entrance is not
            // scheduled a second time, the child would otherwise stay hidden when the page comes
            // back.
            m_progress = 1;
            m_child->show();
        }
    });
}

void Entrance::begin()
{
    m_started = true;
    // The picture is taken once, at the start, so a change in the child during the animation is
    // seen when it ends.
    m_snapshot = snapshot(m_child);
    m_anim->start();
}

void Entrance::paintEvent(QPaintEvent *)
{
    // Once the child is visible it paints itself. Before begin() there is no picture yet, so the
    // place stays empty during the delay.
    if (m_progress >= 1 || m_child->isVisible() || m_snapshot.isNull())
        return;
    const qreal s = spring(m_progress);
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(qBound<qreal>(0, fade(m_progress), 1));
    const QPointF c(width() / 2.0, height() / 2.0);
    // At s = 0 the picture stands 12 percent of the height lower, 9.6 pixels for a height of 80,
    // and at 0.9 of its size; at s = 1 it lies exactly where the child will appear. The two moves
    // by c make it scale about the centre rather than the corner.
    p.translate(0, (1 - s) * 0.12 * height());
    p.translate(c);
    const qreal k = 0.9 + 0.1 * s;
    p.scale(k, k);
    p.translate(-c);
    p.drawPixmap(m_child->geometry().topLeft(), m_snapshot);
}

// ---- NavList -----------------------------------------------------------------------------------------

NavList::NavList(QWidget *header, const QList<QWidget *> &items, QWidget *parent)
    : QWidget(parent)
    , m_scroll(transparentScroll(nullptr))
{
    setObjectName(QStringLiteral("NavList"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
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
        // The index grows by item and leaves the header out, so the first item comes in at once
        // and each next one 45 ms later, up to the eighth.
        m_column->addWidget(new Entrance(index++, item, column));
        m_column->addSpacing(12);
    }
    m_column->addStretch(1);
    m_scroll->setWidget(column);
    updateBottom();
}

void NavList::updateBottom()
{
    // The 40 comes on top of the bar's room, so the last item can be scrolled clear of the bar.
    m_column->setContentsMargins(20, 4, 20, barRoom(this) + 40);
}

void NavList::showEvent(QShowEvent *)
{
    updateBottom();
    // The phone bar's room changes with the shell's layout.
    if (Shell *shell = ShellScope::of(this); shell && !property("followsShell").toBool()) {
        setProperty("followsShell", true);
        connect(shell, &Shell::layoutChanged, this, &NavList::updateBottom);
    }
}

// ---- WideAddButton ----------------------------------------------------------------------------------------

WideAddButton::WideAddButton(const QString &label, const QString &icon, std::function<void()> onPressed,
                             QWidget *parent)
    : QPushButton(parent)
    , m_label(label)
    , m_icon(icon)
{
    setObjectName(QStringLiteral("WideAddButton"));
    setAccessibleName(label);
    setFixedHeight(54);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The radius is fixed when the button is made, while paintEvent() asks the theme for its
    // colours and font at each paint.
    setStyleSheet(QStringLiteral("border-radius: %1px; min-height: 36px; max-height: 36px;").arg(theme::rr(14)));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, [onPressed] {
        if (onPressed)
            onPressed();
    });
}

void WideAddButton::setLabel(const QString &label)
{
    if (label == m_label)
        return;
    m_label = label;
    setAccessibleName(label);
    update();
}

void WideAddButton::paintEvent(QPaintEvent *event)
{
    // The fill comes from the style sheet; icon and label are centred here.
    QPushButton::paintEvent(event);
    const theme::Theme &t = theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor fg = isEnabled() ? (t.dark() ? QColor(0x0F, 0x16, 0x1E) : QColor(Qt::white)) : theme::alpha(t.pal.ink, 0.38);
    const QFont f = t.font(17, QFont::ExtraBold);
    const qreal textW = QFontMetricsF(f).horizontalAdvance(m_label);
    // Icon, gap of 8 and text are centred as one group. In a width of 300 with a text of 100 the
    // group takes 132 and begins at 84: from the left, icon at 84 and text at 116; from the right,
    // text at 84 and icon at 192.
    const qreal total = 24 + 8 + textW;
    const qreal x0 = (width() - total) / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF iconRect = rtl ? QRectF(x0 + total - 24, 0, 24, height()) : QRectF(x0, 0, 24, height());
    const QRectF textRect = rtl ? QRectF(x0, 0, textW + 1, height()) : QRectF(x0 + 32, 0, textW + 1, height());
    icons::draw(p, iconRect, m_icon, fg, 24);
    p.setFont(f);
    p.setPen(fg);
    p.drawText(textRect, Qt::AlignCenter, m_label);
}

// ---- MoreArrow ---------------------------------------------------------------------------------------------

MoreArrow::MoreArrow(bool open, const QString &label, std::function<void()> onTap, const QString &hint,
                     QWidget *parent)
    : QWidget(parent)
    , m_open(open)
    , m_label(label)
    , m_hint(hint)
    , m_onTap(std::move(onTap))
    , m_turn(open ? 1 : 0)
    , m_turnAnim(new QVariantAnimation(this))
    , m_breath(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("MoreArrow"));
    markPressable(this);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    connect(m_turnAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_turn = v.toReal();
        update();
    });
    // One breath goes from 0 up to 1 and back to 0, so the endless loop has no jump where it
    // starts over.
    m_breath->setStartValue(0.0);
    m_breath->setKeyValueAt(0.5, 1.0);
    m_breath->setEndValue(0.0);
    m_breath->setDuration(3600);
    m_breath->setLoopCount(-1);
    connect(m_breath, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    updateTexts();
}

void MoreArrow::updateTexts()
{
    setToolTip(m_open ? QStringLiteral("إخفاء ") + m_label : m_label);
    setAccessibleName((m_open ? QStringLiteral("إخفاء ") : QStringLiteral("إظهار ")) + m_label);
}

// A tap calls m_onTap and leaves m_open as it is, so whoever handles the tap has to call this to
// turn the arrow.
void MoreArrow::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    updateTexts();
    m_turnAnim->stop();
    if (reducedMotion()) {
        m_turn = open ? 1 : 0;
        update();
        return;
    }
    // Starts from where the arrow stands, so a change in mid-turn goes back smoothly: closed at
    // 0.6, it runs from 0.6 to 0.
    m_turnAnim->setStartValue(m_turn);
    m_turnAnim->setEndValue(open ? 1.0 : 0.0);
    m_turnAnim->setDuration(260);
    m_turnAnim->setEasingCurve(QEasingCurve::OutCubic);
    m_turnAnim->start();
}

void MoreArrow::setHint(const QString &hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    updateGeometry();
    update();
}

void MoreArrow::keyPressEvent(QKeyEvent *e)
{
    // With nothing to call, the key is passed on to the base class like any other.
    if (isPress(e) && m_onTap) {
        m_onTap();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool MoreArrow::breathing() const
{
    // Reduced motion keeps the breath stopped, so this is false then and the arrow is drawn at
    // full strength, as it is when open or under the mouse.
    return !m_open && !m_hovered && m_breath->state() == QAbstractAnimation::Running;
}

qreal MoreArrow::iconOpacity() const
{
    if (!breathing())
        return 1;
    // Moves between 0.35 and 0.95, so the arrow does not fade out altogether; halfway through a
    // breath it is at 0.65.
    return 0.35 + 0.6 * QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(m_breath->currentValue().toReal());
}

QSize MoreArrow::sizeHint() const
{
    // 18 on each side and 24 for the arrow; a hint adds its text and a gap of 4. paintEvent()
    // centres by this width, so the numbers belong together.
    int w = 36 + 24;
    if (!m_hint.isEmpty())
        w += 4 + QFontMetrics(theme::current().font(12.5, QFont::Bold)).horizontalAdvance(m_label + QStringLiteral(": ") + m_hint);
    return {w, 28};
}

void MoreArrow::showEvent(QShowEvent *)
{
    // Checked at each show, so a breath still running stops if motion has been reduced since; one
    // that runs on is not started again.
    if (reducedMotion())
        m_breath->stop();
    else if (m_breath->state() != QAbstractAnimation::Running)
        m_breath->start();
}

void MoreArrow::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void MoreArrow::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

void MoreArrow::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
        m_onTap();
}

void MoreArrow::paintEvent(QPaintEvent *)
{
    const Palette &pal = PaletteOf::pal();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSize hint = sizeHint();
    const qreal x0 = (width() - hint.width()) / 2.0 + 18;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The mirrored place is measured from the right edge with the same x0, so the arrow comes
    // first in reading order and the hint after it.
    const QRectF iconRect = rtl ? QRectF(width() - x0 - 24, (height() - 24) / 2.0, 24, 24)
                                : QRectF(x0, (height() - 24) / 2.0, 24, 24);
    p.save();
    p.setOpacity(iconOpacity());
    // Turns about the icon's own centre, a half turn when fully open. The save and restore keep
    // the turn and the breathing opacity away from the focus ring and the hint.
    p.translate(iconRect.center());
    p.rotate(180 * m_turn);
    p.translate(-iconRect.center());
    icons::draw(p, iconRect, QStringLiteral("expand_more"), pal.accent, 24);
    p.restore();
    if (hasFocus()) {
        p.setPen(QPen(pal.accent, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
    if (!m_hint.isEmpty()) {
        p.setFont(theme::current().font(12.5, QFont::Bold));
        p.setPen(pal.warn);
        const QRectF t = rtl ? QRectF(0, 0, iconRect.left() - 4, height())
                             : QRectF(iconRect.right() + 4, 0, width() - iconRect.right() - 4, height());
        p.drawText(t, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute, m_label + QStringLiteral(": ") + m_hint);
    }
}

// ---- TabletFrame ---------------------------------------------------------------------------------------------

TabletFrame::TabletFrame(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    setObjectName(QStringLiteral("TabletFrame"));
    child->setParent(this);
    connect(&Repo::instance(), &Repo::changed, this, &TabletFrame::apply);
    apply();
}

TabletFrame::Fit TabletFrame::fitFor(const QSize &window, bool tabletMode)
{
    Fit f;
    // A width of 0 or less is left unscaled, as it would make the scale 0 and the height below a
    // division by zero.
    if (!tabletMode || window.width() >= frameWidth || window.width() <= 0) {
        f.logical = window;
        return f;
    }
    f.scaled = true;
    f.scale = qreal(window.width()) / frameWidth;
    // The child is laid out at the full frame width, and its height grows by the same factor the
    // view shrinks it by. In a window half as wide as the frame and 400 high, the scale is 0.5 and
    // the child gets a height of 800.
    f.logical = QSize(frameWidth, qRound(window.height() / f.scale));
    return f;
}

void TabletFrame::resizeEvent(QResizeEvent *)
{
    apply();
}

// Runs at construction, at each resize and whenever the repo reports a change, so it has to be
// repeatable. m_view tells whether the child is in the scaled view now; the child is moved only
// when that has to change, and the sizes are set in either case.
void TabletFrame::apply()
{
    const Fit f = fitFor(size(), Repo::instance().setting(QStringLiteral("tablet_mode")) == QLatin1String("1"));
    m_fit = f;
    if (f.scaled && !m_view) {
        // The program drawn at 590 and scaled to the window.
        m_view = new QGraphicsView(this);
        m_view->setFrameShape(QFrame::NoFrame);
        m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_view->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        auto *scene = new QGraphicsScene(m_view);
        m_view->setScene(scene);
        // A widget has to be without a parent before a scene can take it in.
        m_child->setParent(nullptr);
        m_proxy = scene->addWidget(m_child);
        m_view->show();
    } else if (!f.scaled && m_view) {
        // The proxy has to give the child back before the view goes, because the scene goes with
        // the view and a proxy deletes the widget it still holds.
        m_proxy->setWidget(nullptr);
        m_child->setParent(this);
        // Changing the parent hides a widget, so it has to be shown again.
        m_child->show();
        m_view->deleteLater();
        m_view = nullptr;
        m_proxy = nullptr;
    }
    if (m_view) {
        m_view->setGeometry(rect());
        m_proxy->resize(f.logical);
        // scale() multiplies onto the transform already there; without the reset each resize would
        // shrink the picture further.
        m_view->resetTransform();
        m_view->scale(f.scale, f.scale);
        // The scene is held to the logical size, which at this scale just fills the view, so
        // nothing is left to scroll.
        m_view->setSceneRect(0, 0, f.logical.width(), f.logical.height());
    } else {
        m_child->setGeometry(rect());
    }
}

} // namespace ui
