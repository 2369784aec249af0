/*
 * Draws the shared card face: shadow, fill and a border that doubles as the focus mark.
 */
#include "ui/home/home_card.h"

#include "core/theme.h"
#include "ui/frame/motion.h"

#include <QPainter>
#include <QWidget>

namespace ui::home_card {

void paintCard(QWidget *w, QPainter &p, const QTransform &lift)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(lift);
    const theme::Theme &t = theme::current();
    const qreal r = theme::rr(t.cardRadius);
    // The half-unit inset puts the 1 wide border's centre on pixel centres, so it fills whole
    // pixels and isn't cut at the widget's edge.
    const QRectF box = QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (!theme::formalLook())
        drawShadow(p, box, r, QColor(0, 0, 0, t.dark() ? 70 : 24), 12, QPointF(0, 4));
    p.setPen(QPen(w->hasFocus() ? t.pal.accent : t.pal.cardBorder, w->hasFocus() ? 2 : 1));
    p.setBrush(t.pal.card);
    p.drawRoundedRect(box, r, r);
}

} // namespace ui::home_card
