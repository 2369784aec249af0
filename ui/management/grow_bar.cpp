/*
 * Animates a filled bar towards a target between 0 and 1. setValue stores the target and colour,
 * run moves m_shown to it, and paintEvent draws m_shown. Nothing moves before the first show: a
 * value set earlier waits in m_target until showEvent starts the growth.
 */
#include "ui/management/grow_bar.h"

#include "core/platform/platform.h"
#include "core/theme.h"

#include <QEasingCurve>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace ui {

GrowBar::GrowBar(int height, QWidget *parent)
    : QWidget(parent)
    , m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("GrowBar"));
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_anim->setDuration(700);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shown = v.toReal();
        update();
    });
}

QSize GrowBar::sizeHint() const { return {120, height()}; }

void GrowBar::setValue(qreal value, const QColor &color)
{
    value = std::clamp(value, 0.0, 1.0);
    m_color = color;
    // qFuzzyCompare is unfit for values at 0, hence the + 1 on both sides. The colour is already
    // stored, so a change of colour alone still repaints.
    if (qFuzzyCompare(value + 1, m_target + 1)) {
        update();
        return;
    }
    m_target = value;
    if (m_seen)
        run();
}

void GrowBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_seen) {
        m_seen = true;
        run();
    }
}

void GrowBar::run()
{
    m_anim->stop();
    if (platform::motion().reduced()) {
        m_shown = m_target;
        update();
        return;
    }
    // Starts from what is drawn: a bar at 0.4 on its way to 0.8, given 0.2, shrinks from 0.4.
    m_anim->setStartValue(m_shown);
    m_anim->setEndValue(m_target);
    m_anim->start();
}

void GrowBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = std::min<qreal>(6, height() / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::alpha(PaletteOf::pal().line, 0.4));
    p.drawRoundedRect(QRectF(rect()), r, r);
    if (m_shown <= 0)
        return;
    // At 200 wide and 0.25 the bar is 50 wide, starting at x 150 in right-to-left.
    const qreal w = width() * m_shown;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF bar = rtl ? QRectF(width() - w, 0, w, height()) : QRectF(0, 0, w, height());
    p.setBrush(m_color);
    p.drawRoundedRect(bar, r, r);
}

} // namespace ui
