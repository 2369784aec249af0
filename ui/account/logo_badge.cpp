/*
 * Paints a fixed 104 by 104 badge, a dark rounded square with the logo inset on it, and repaints
 * on each theme change because the corner radius is read from the theme at paint time.
 */
#include "ui/account/logo_badge.h"

#include "core/theme.h"
#include "ui/frame/logo.h"

#include <QPainter>

namespace ui {

// ---- LogoBadge ----------------------------------------------------------------------------

LogoBadge::LogoBadge(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LogoBadge"));
    setFixedSize(104, 104);
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, qOverload<>(&QWidget::update));
}

qreal LogoBadge::cornerRadius() { return theme::rr(26); }

void LogoBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xFF2D2F33));
    const qreal r = cornerRadius();
    p.drawRoundedRect(QRectF(rect()), r, r);
    LogoPainter logo;
    logo.draw = 1.0;
    logo.bolt = 1.0;
    logo.glow = 0.55;
    logo.rotation = 0.0;
    logo.threeD = false;
    // Taking 14 off each side leaves the logo 76 by 76.
    logo.paint(p, QRectF(rect()).adjusted(14, 14, -14, -14));
}

} // namespace ui
