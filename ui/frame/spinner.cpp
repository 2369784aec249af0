/*
 * Draws a three-quarter arc whose angle comes from a looping animation, started when the widget is
 * shown and stopped when it is hidden.
 */
#include "ui/frame/spinner.h"

#include "core/theme.h"
#include "ui/frame/motion.h"

#include <QPainter>
#include <QVariantAnimation>

namespace ui {

Spinner::Spinner(QWidget *parent)
    : QWidget(parent)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("Spinner"));
    setFixedSize(36, 36);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(1200);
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
    // A stopped animation paints at angle 0, which gives the still arc under reduced motion.
    const qreal v = m_anim->state() == QAbstractAnimation::Running ? m_anim->currentValue().toReal() : 0.0;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(PaletteOf::pal().accent, 3.5);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
    // Qt counts arcs in sixteenths of a degree, anticlockwise, so the minus turns it clockwise: v
    // = 0.25 starts at -1440, a quarter turn.
    p.drawArc(r, int(-v * 360 * 16), 270 * 16);
}

} // namespace ui
