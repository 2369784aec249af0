/*
 * Draws a row of destinations with a pill behind the selected one, and reports which position is
 * tapped. Positions index m_items, whose values in turn index the shell's destination list. A tap
 * or a key press only calls m_onTap with a position: the selection moves when setState() brings a
 * new one, and that call also starts the animations. Animation steps just store a value or ask for
 * a repaint, and paintEvent reads the current values. HomePulse draws nothing by itself: it
 * repaints its host, whose paintEvent calls it.
 */
#include "ui/frame/glass_bar.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/motion.h"
#include "ui/frame/paint_parts.h"
#include "ui/frame/shell.h"
#include "ui/frame/widgets.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace ui {

namespace {

constexpr qreal kPi = 3.14159265358979323846;

} // namespace

HomePulse::HomePulse(QWidget *host)
    : QObject(host)
    , m_host(host)
    , m_anim(new QVariantAnimation(this))
{
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(1500);
    connect(m_anim, &QVariantAnimation::valueChanged, m_host, qOverload<>(&QWidget::update));
    // The last step is sent while the animation still runs. This repaint follows the stop, when
    // paint() draws no ripple.
    connect(m_anim, &QVariantAnimation::finished, m_host, qOverload<>(&QWidget::update));
}

void HomePulse::setTick(int tick)
{
    if (tick == m_tick)
        return;
    // Remembered even when no ripple plays, so a tick that came under reduced motion is not
    // replayed later.
    m_tick = tick;
    if (tick != 0 && !reducedMotion()) {
        m_anim->stop();
        m_anim->start();
    }
}

bool HomePulse::running() const
{
    return m_anim->state() == QAbstractAnimation::Running;
}

qreal HomePulse::paint(QPainter &p, const QPointF &c, const QColor &color) const
{
    if (!running())
        return 1;
    const qreal v = m_anim->currentValue().toReal();
    // Two ripples in one run: v = 0.25 and v = 0.75 both give m = 0.5. There e is 0.875, so the
    // ring is 46.75 across on its way from 24 to 50 and its fill has faded to an alpha of 0.025.
    const qreal m = std::fmod(2 * v, 1.0);
    const qreal e = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(m);
    // Half a sine wave: the icon is back at its own size at the end of each ripple, after a peak
    // of 1.12 near m = 0.29.
    const qreal k = std::sin(kPi * QEasingCurve(QEasingCurve::OutQuad).valueForProgress(m));
    const qreal d = 24 + 26 * e;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(theme::alpha(color, 0.2 * (1 - e)));
    p.setPen(QPen(theme::alpha(color, 0.7 * (1 - e)), 2));
    p.drawEllipse(c, d / 2, d / 2);
    p.restore();
    return 1 + 0.12 * k;
}

GlassBar::GlassBar(const QList<int> &items, int selection, std::function<void(int)> onTap, int tick,
                   QWidget *parent)
    : QWidget(parent)
    , m_items(items)
    , m_selection(selection)
    , m_onTap(std::move(onTap))
    , m_pill(selection)
    , m_pillAnim(new QVariantAnimation(this))
    , m_popAnim(new QVariantAnimation(this))
    , m_pulse(new HomePulse(this))
{
    setObjectName(QStringLiteral("phone-bar"));
    markPressable(this);
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus); // the keyboard's: a click leaves no ring behind
    setCursor(Qt::PointingHandCursor);
    m_pulse->setTick(tick);
    connect(m_pillAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pill = v.toReal();
        update();
    });
    m_popAnim->setStartValue(0.82);
    m_popAnim->setEndValue(1.0);
    m_popAnim->setDuration(420);
    m_popAnim->setEasingCurve(QEasingCurve::OutElastic);
    connect(m_popAnim, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void GlassBar::setState(const QList<int> &items, int selection, int tick)
{
    const bool changed = items != m_items || selection != m_selection;
    m_items = items;
    if (selection != m_selection) {
        m_selection = selection;
        if (reducedMotion()) {
            m_pillAnim->stop();
            m_pill = selection;
        } else {
            m_pillAnim->stop();
            // Starts from where the pill is now, not from the old selection, so a change during a
            // slide causes no jump. OutBack runs about a tenth past its target: from 0 to 2 it
            // reaches about 2.2 before settling.
            m_pillAnim->setStartValue(m_pill);
            m_pillAnim->setEndValue(qreal(selection));
            m_pillAnim->setDuration(380);
            m_pillAnim->setEasingCurve(QEasingCurve::OutBack);
            m_pillAnim->start();
            m_popPosition = selection;
            m_popAnim->stop();
            m_popAnim->start();
        }
    }
    m_pulse->setTick(tick);
    if (changed)
        update();
}

void GlassBar::setScale(qreal scale)
{
    m_scale = scale;
    update();
}

qreal GlassBar::iconScale(int position) const
{
    if (position == m_popPosition && m_popAnim->state() == QAbstractAnimation::Running)
        return m_popAnim->currentValue().toReal();
    return 1;
}

// At the full height of 74 the bar is 62 high. m_scale is left out, so the areas a pointer hits
// stay put while the bar is drawn smaller.
QRectF GlassBar::barRect() const
{
    return QRectF(rect()).adjusted(20, 4, -20, -8);
}

int GlassBar::positionAt(const QPoint &pt) const
{
    const QRectF bar = barRect();
    if (m_items.isEmpty() || !bar.contains(pt))
        return -1;
    const qreal w = bar.width() / m_items.size();
    const qreal fromStartX = layoutDirection() == Qt::RightToLeft ? bar.right() - pt.x() : pt.x() - bar.left();
    // With 4 items across 300, w is 75 and a point 160 from the start edge gives 2. contains()
    // counts the far edge as inside, where the division can give 4: the bound makes that 3.
    return qBound(0, int(fromStartX / w), int(m_items.size()) - 1);
}

void GlassBar::mouseReleaseEvent(QMouseEvent *e)
{
    const int pos = positionAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton && pos >= 0 && m_onTap)
        m_onTap(pos);
}

void GlassBar::mouseMoveEvent(QMouseEvent *e)
{
    setCursor(positionAt(e->position().toPoint()) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void GlassBar::leaveEvent(QEvent *)
{
    unsetCursor();
}

void GlassBar::keyPressEvent(QKeyEvent *e)
{
    const int n = int(m_items.size());
    if (n == 0) {
        QWidget::keyPressEvent(e);
        return;
    }
    // A held key taps once: its repeats go on to QWidget below.
    if (isPress(e) && !e->isAutoRepeat()) {
        // Bounded, as setState() may have shortened the items since m_focus was set.
        if (m_onTap)
            m_onTap(qBound(0, m_focus, n - 1));
        return;
    }
    if (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right) {
        // Positions count from the start edge: the right in right to left.
        const bool towardEnd = (e->key() == Qt::Key_Left) == (layoutDirection() == Qt::RightToLeft);
        // In right to left, Left compares true with true and moves toward the end. The move stops
        // at either end and does not wrap.
        m_focus = qBound(0, m_focus + (towardEnd ? 1 : -1), n - 1);
        update();
        return;
    }
    if (e->key() == Qt::Key_Home || e->key() == Qt::Key_End) {
        m_focus = e->key() == Qt::Key_Home ? 0 : n - 1;
        update();
        return;
    }
    QWidget::keyPressEvent(e);
}

void GlassBar::focusInEvent(QFocusEvent *e)
{
    // The keyboard starts from the selected item. For an empty bar qMax keeps the upper bound at
    // 0, since qBound must not get a maximum below its minimum.
    m_focus = qBound(0, m_selection, qMax(0, int(m_items.size()) - 1));
    update();
    QWidget::focusInEvent(e);
}

void GlassBar::focusOutEvent(QFocusEvent *e)
{
    update();
    QWidget::focusOutEvent(e);
}

void GlassBar::paintEvent(QPaintEvent *)
{
    const theme::Theme &t = theme::current();
    const bool dark = t.dark();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bar = barRect();
    // Scaled about the bar's bottom centre while the user scrolls down.
    const QPointF pivot(bar.center().x(), bar.bottom());
    // These three steps keep the pivot in place: at a scale of 0.9 the bar's 62 become 55.8, all
    // taken from the top.
    p.translate(pivot);
    p.scale(m_scale, m_scale);
    p.translate(-pivot);

    const qreal r = theme::rr(31);
    if (!t.formal)
        drawShadow(p, bar, r, QColor(0, 0, 0, dark ? 102 : 26), 24, QPointF(0, 8));
    QPainterPath path;
    path.addRoundedRect(bar, r, r);
    p.fillPath(path, dark ? c32(0xD11C1D21) : c32(0xDBF8F8FA));
    p.setPen(QPen(dark ? white(0.07) : white(0.85), 0.8));
    p.drawPath(path);

    const int n = int(m_items.size());
    if (n == 0)
        return;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal w = bar.width() / n;
    // Takes a fraction for the moving pill: with cells 75 wide, 1.5 lies 112.5 from the start
    // edge.
    auto itemRect = [&](qreal pos) {
        const qreal x = rtl ? bar.right() - w * (pos + 1) : bar.left() + w * pos;
        return QRectF(x, bar.top(), w, bar.height());
    };
    // Selection pill.
    const QRectF pill = itemRect(m_pill).adjusted(4, 4, -4, -4);
    const qreal pr = theme::rr(27);
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? white(0.1) : QColor(0, 0, 0, qRound(0.055 * 255)));
    p.drawRoundedRect(pill, pr, pr);

    const QColor selected = dark ? c32(0xFF5AAEF2) : c32(0xFF2481CC);
    const QColor other = dark ? c32(0xFF8D8E93) : c32(0xFF8A8A8F);
    const ShellItems items = ShellItems::of(this);
    const QFont labelBold = t.font(10.5, QFont::Bold);
    const QFont labelNormal = t.font(10.5, QFont::Medium);
    for (int i = 0; i < n; ++i) {
        const int dest = m_items[i];
        // A destination that cannot be looked up leaves its cell empty. The others keep their
        // places, since w counts every item.
        if (!items.list || dest < 0 || dest >= items.list->size())
            continue;
        const Destination &d = items.list->at(dest);
        const bool sel = i == m_selection;
        const QColor col = sel ? selected : other;
        const QRectF cell = itemRect(i);
        const QFontMetricsF fm(sel ? labelBold : labelNormal);
        const qreal labelH = fm.height() * 1.0;
        // Icon, gap and label are centred as one block. In a cell 62 high with a label 13 high the
        // block is 40, which puts the icon's centre 24 and the label 38 below the cell's top.
        const qreal block = 26 + 1 + labelH;
        const qreal top = cell.top() + (cell.height() - block) / 2;
        const QPointF iconCentre(cell.center().x(), top + 13);
        qreal scale = iconScale(i);
        // Called before the icon is drawn, so that the ripple lies beneath it. The two scales
        // multiply, as a pop and a ripple can run together.
        if (dest == 0)
            scale *= m_pulse->paint(p, iconCentre, selected);
        p.save();
        p.translate(iconCentre);
        p.scale(scale, scale);
        p.translate(-iconCentre);
        icons::draw(p, QRectF(iconCentre.x() - 15, iconCentre.y() - 15, 30, 30),
                    d.selectedIcon.isEmpty() ? d.icon : d.selectedIcon, col, 26);
        p.restore();
        p.setFont(sel ? labelBold : labelNormal);
        p.setPen(col);
        const QRectF labelRect(cell.left() + 4, top + 27, cell.width() - 8, labelH);
        p.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop,
                   fm.elidedText(d.label, Qt::ElideRight, labelRect.width()));
        if (hasFocus() && i == m_focus)
            drawFocusRing(p, cell.adjusted(2, 2, -2, -2), theme::rr(27), PaletteOf::pal().accent);
    }
}

} // namespace ui
