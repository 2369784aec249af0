/*
 * Draws one destination as a rounded box with an icon, a label that fades in as the bar opens and,
 * for some entries, a dot. Setters and hover events change flags and start animations; the
 * animations write m_scale, m_labelOpacity and m_fillT, and paintEvent() makes the picture from
 * those numbers and the flags. A tap only runs the callback: the selected look waits for
 * setSelected().
 */
#include "ui/frame/side_button.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/bar_parts.h"
#include "ui/frame/hover_tip.h"
#include "ui/frame/motion.h"
#include "ui/frame/paint_parts.h"
#include "ui/frame/waiting_dot.h"
#include "ui/frame/widgets.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace ui {

namespace {

// Mixes each channel, alpha included, on its own; t must stay within 0 to 1 or a channel could
// leave its range. Halfway from transparent black to 0xFFD6E8FA gives red 107, green 116, blue 125
// and alpha 128.
QColor mixColor(const QColor &a, const QColor &b, qreal t)
{
    auto m = [t](int x, int y) { return qRound(x + (y - x) * t); };
    return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()), m(a.alpha(), b.alpha()));
}

} // namespace

SideButton::SideButton(const QString &icon, bool alert, const QList<models::Channel> &channels,
                       const QString &label, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_alert(alert)
    , m_label(label)
    , m_onTap(std::move(onTap))
    , m_scaleAnim(new QVariantAnimation(this))
    , m_labelAnim(new QVariantAnimation(this))
    , m_fillAnim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("SideButton"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
    setFixedHeight(56);
    setAttribute(Qt::WA_Hover);
    connect(m_scaleAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_scale = v.toReal();
        update();
    });
    connect(m_labelAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_labelOpacity = v.toReal();
        update();
    });
    connect(m_fillAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_fillT = v.toReal();
        update();
    });
    if (!channels.isEmpty())
        m_dot = new WaitingDot(channels, this);
    // The button starts closed, with no label drawn, so the tip names it; setOpen() clears the tip
    // once the label shows.
    setToolTip(label);
    // A keyboard reaches every entry: Tab, the arrow keys, Enter or Space.
    setFocusPolicy(Qt::TabFocus); // the keyboard's: a click leaves no ring behind
    new HoverTip(this, 250);
    tapWith(
        this,
        [this] {
            if (m_onTap)
                m_onTap();
        },
        {}, TapOption::KeepReleases | TapOption::NoRepeat);
}

void SideButton::setSelected(bool s)
{
    if (s == m_selected)
        return;
    // Set before animateTo(), which reads it: a selected button does not grow under the mouse.
    // Icon and label colours switch at once, while the fill fades.
    m_selected = s;
    animate(m_fillAnim, m_fillT, s ? 1 : 0, 260);
    animateTo();
}

void SideButton::setOpen(bool o)
{
    // The same value is skipped only when the label already rests at its end.
    if (o == m_open && m_labelAnim->state() == QAbstractAnimation::Stopped && m_labelOpacity == (o ? 1 : 0))
        return;
    m_open = o;
    setToolTip(o ? QString() : m_label);
    animate(m_labelAnim, m_labelOpacity, o ? 1 : 0, 220);
    animateTo();
}

void SideButton::animateTo()
{
    const qreal target = (m_hovered && !m_selected && !m_open && !reducedMotion()) ? 1.08 : 1.0;
    // Equal scales are not enough. If the mouse leaves just after entering, m_scale may still be
    // 1.0 while the animation runs towards 1.08; it must be turned back, or the button would stay
    // enlarged.
    if (qFuzzyCompare(target, m_scale) && m_scaleAnim->state() == QAbstractAnimation::Stopped)
        return;
    animate(m_scaleAnim, m_scale, target, 180);
}

void SideButton::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    animateTo();
    // Hover changes colours too, even when the scale stays as it is on a selected or open button.
    update();
}

void SideButton::leaveEvent(QEvent *)
{
    m_hovered = false;
    animateTo();
    update();
}

void SideButton::showSessionDot()
{
    // A button made with channels keeps its waiting dot; a second would lie on top of it.
    if (m_dot)
        return;
    m_dot = WaitingDot::sessionDot(this);
    placeDot();
}

void SideButton::placeDot()
{
    if (m_dot) {
        const QRectF box = rect().adjusted(14, 4, -14, -4);
        // Left to right, the cell spans x 14 to 62, so the 10 px dot goes to x = 62 - 9 - 10 = 43
        // and y = 4 - 3 = 1.
        const QRectF cell = fromStart(this, 14, box.top(), 48, 48);
        // 3 above the cell's top, 9 in from its end edge.
        const qreal x = layoutDirection() == Qt::RightToLeft ? cell.left() + 9 : cell.right() - 9 - 10;
        m_dot->move(int(x), int(cell.top() - 3));
    }
}

bool SideButton::event(QEvent *e)
{
    // No layout holds the dot, so it must be moved by hand when its side or the width changes.
    if (e->type() == QEvent::LayoutDirectionChange || e->type() == QEvent::Resize)
        placeDot();
    return QWidget::event(e);
}

void SideButton::keyPressEvent(QKeyEvent *e)
{
    // Up and down walk the bar's buttons.
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        walkBar(this, e->key() == Qt::Key_Down);
        return;
    }
    QWidget::keyPressEvent(e);
}

QColor SideButton::fillColor() const
{
    // Hover only alters the idle end of the mix, so it no longer shows once m_fillT reaches 1.
    const QColor idle = m_hovered ? white(0.1) : QColor(0, 0, 0, 0);
    const QColor sel = m_alert ? c32(0xFFFFDDDD) : c32(0xFFD6E8FA);
    return mixColor(idle, sel, m_fillT);
}

QColor SideButton::iconColor() const
{
    if (m_alert)
        return m_selected ? c32(0xFFB3261E) : c32(0xFFFF6B6F);
    if (m_selected)
        return c32(0xFF13243A);
    return m_hovered ? white(0.95) : white(0.62);
}

QColor SideButton::labelColor() const
{
    if (m_alert)
        return m_selected ? c32(0xFFB3261E) : c32(0xFFFF8A8D);
    if (m_selected)
        return c32(0xFF13243A);
    return m_hovered ? white(0.95) : white(0.78);
}

void SideButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QPointF c = rect().center();
    // Moving the centre to the origin and back makes the button grow evenly on all sides.
    p.translate(c);
    p.scale(m_scale, m_scale);
    p.translate(-c);

    const QRectF box = QRectF(rect()).adjusted(14, 4, -14, -4);
    const qreal r = theme::rr(24);
    // Drawn before the clip is set, because the glow lies outside the box. Its alpha grows with
    // m_fillT, so it fades along with the fill.
    if (m_fillT > 0.01) {
        QColor sh = m_alert ? c32(0xFFFF6B6F) : c32(0xFF3FB5FF);
        sh.setAlphaF(float(0.45 * m_fillT));
        drawShadow(p, box, r, sh, 16);
    }
    QPainterPath clip;
    clip.addRoundedRect(box, r, r);
    p.setClipPath(clip);
    p.fillPath(clip, fillColor());
    if (hasFocus())
        drawFocusRing(p, box, r, capsuleRing());

    const QRectF cell = fromStart(this, 14, box.top(), 48, 48);
    icons::draw(p, cell, m_icon, iconColor(), 22);

    if (m_labelOpacity > 0.01) {
        // The label gets what the icon cell leaves of the box, less 8 px at the end. At a width of
        // 216 that is 62 to 194, or 132 px; at 76 it comes to -8, and the check below skips the
        // drawing.
        const QRectF labelRect = layoutDirection() == Qt::RightToLeft
            ? QRectF(box.left() + 8, box.top(), cell.left() - box.left() - 8, box.height())
            : QRectF(cell.right(), box.top(), box.right() - cell.right() - 8, box.height());
        if (labelRect.width() > 4) {
            QFont f = theme::current().font(14.5, m_selected ? QFont::ExtraBold : QFont::DemiBold);
            // One line that fades out at its end edge when it does not fit.
            const qreal dpr = devicePixelRatioF();
            // The text needs a picture of its own: the fade below cuts into whatever is already
            // painted, which on the widget would include the fill and the icon. Sizing it by the
            // device ratio keeps the letters sharp.
            QImage layer((labelRect.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            layer.setDevicePixelRatio(dpr);
            layer.fill(Qt::transparent);
            QPainter lp(&layer);
            lp.setRenderHint(QPainter::TextAntialiasing);
            lp.setFont(f);
            lp.setPen(labelColor());
            const QRectF local(0, 0, labelRect.width(), labelRect.height());
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            lp.setLayoutDirection(layoutDirection());
            lp.drawText(local, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::TextSingleLine, m_label);
            // DestinationIn multiplies the text's alpha by the gradient's: nothing at the end
            // edge, full from 18 px inwards. Left to right in 132 px, the text thins out from 114
            // to 132.
            if (QFontMetricsF(f).horizontalAdvance(m_label) > local.width()) {
                QLinearGradient fade(rtl ? QPointF(0, 0) : QPointF(local.width(), 0),
                                     rtl ? QPointF(18, 0) : QPointF(local.width() - 18, 0));
                fade.setColorAt(0, QColor(0, 0, 0, 0));
                fade.setColorAt(1, QColor(0, 0, 0, 255));
                lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                lp.fillRect(local, fade);
            }
            // The layer's painter must finish before the image is drawn.
            lp.end();
            p.setOpacity(m_labelOpacity);
            p.drawImage(labelRect.topLeft(), layer);
            p.setOpacity(1);
        }
    }
}

} // namespace ui
