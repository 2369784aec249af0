/*
 * Draws an arrow that turns over as its section opens, with an optional hint beside it, and passes
 * taps to a callback. A tap does not change the arrow's own state: the owner answers with
 * setOpen(), which runs the turn. Two animations feed the painting: one moves m_turn between 0
 * (closed) and 1 (open), the other makes the icon fade in and out while the section is closed and
 * the pointer is elsewhere.
 */
#include "ui/frame/more_arrow.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/motion.h"

#include <QEasingCurve>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace ui {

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
    // Rises from 0 to 1 and falls back within each loop, so the endless repeat has no jump where
    // it starts over.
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
    // The accessible name says what a tap does in either state; the tooltip does so only when open
    // and is the bare label when closed.
    setToolTip(m_open ? QStringLiteral("إخفاء ") + m_label : m_label);
    setAccessibleName((m_open ? QStringLiteral("إخفاء ") : QStringLiteral("إظهار ")) + m_label);
}

void MoreArrow::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    updateTexts();
    // Stopped before m_turn is set below, or a running turn would write its own values over it.
    m_turnAnim->stop();
    if (reducedMotion()) {
        m_turn = open ? 1 : 0;
        update();
        return;
    }
    // Starts from where the arrow stands, so a change of mind halfway turns it back without a
    // jump.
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
    // The hint is part of sizeHint(), so the layout has to ask for the width again.
    updateGeometry();
    update();
}

void MoreArrow::keyPressEvent(QKeyEvent *e)
{
    if (isPress(e) && m_onTap) {
        m_onTap();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool MoreArrow::breathing() const
{
    return !m_open && !m_hovered && m_breath->state() == QAbstractAnimation::Running;
}

qreal MoreArrow::iconOpacity() const
{
    if (!breathing())
        return 1;
    // Runs between 0.35 and 0.95. A quarter into the loop the value is 0.5, which the curve leaves
    // at 0.5, giving 0.65.
    return 0.35 + 0.6 * QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(m_breath->currentValue().toReal());
}

QSize MoreArrow::sizeHint() const
{
    // The 24 pixel icon with 18 on either side; paintEvent() counts on the same measures.
    int w = 36 + 24;
    if (!m_hint.isEmpty())
        w += 4 + QFontMetrics(theme::current().font(12.5, QFont::Bold)).horizontalAdvance(m_label + QStringLiteral(": ") + m_hint);
    return {w, 28};
}

void MoreArrow::showEvent(QShowEvent *)
{
    // With the breath stopped, breathing() is false and the icon stays at full opacity.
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
    // Centres icon and hint as one block. With a width of 120 and a size hint of 100, x0 is 28;
    // right to left the icon is mirrored to 68.
    const qreal x0 = (width() - hint.width()) / 2.0 + 18;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF iconRect = rtl ? QRectF(width() - x0 - 24, (height() - 24) / 2.0, 24, 24)
                                : QRectF(x0, (height() - 24) / 2.0, 24, 24);
    // Opacity and rotation are for the icon alone: the focus frame and the hint are drawn after
    // restore(), upright and unfaded.
    p.save();
    p.setOpacity(iconOpacity());
    p.translate(iconRect.center());
    p.rotate(180 * m_turn);
    p.translate(-iconRect.center());
    icons::draw(p, iconRect, QStringLiteral("expand_more"), pal.accent, 24);
    p.restore();
    if (hasFocus()) {
        p.setPen(QPen(pal.accent, 2));
        p.setBrush(Qt::NoBrush);
        // Drawn one pixel in, so that the outer half of the 2 pixel pen is not cut off at the
        // widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
    if (!m_hint.isEmpty()) {
        p.setFont(theme::current().font(12.5, QFont::Bold));
        p.setPen(pal.warn);
        const QRectF t = rtl ? QRectF(0, 0, iconRect.left() - 4, height())
                             : QRectF(iconRect.right() + 4, 0, width() - iconRect.right() - 4, height());
        // AlignAbsolute keeps Qt from swapping left and right again, as the side was already
        // chosen by direction above.
        p.drawText(t, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute, m_label + QStringLiteral(": ") + m_hint);
    }
}

} // namespace ui
