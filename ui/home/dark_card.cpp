/*
 * Paints a widget as a rounded gradient card in layers: shadow first, gradient over it, focus ring
 * last.
 */
#include "ui/home/dark_card.h"

#include "core/theme.h"
#include "ui/frame/motion.h"
#include "ui/home/mode_card_parts.h"

#include <QPainter>
#include <QWidget>

namespace ui::dark_card {

using mode_cards::rgb;

const QList<QColor> ordinaryCard = {rgb(0xFF1B3352), rgb(0xFF0E1826), rgb(0xFF16304D)};

void paintDarkCard(QWidget *w, QPainter &p, const QList<QColor> &colours, qreal radius, qreal shadowAlpha,
                   qreal shadowY, qreal blur)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so shadow, face and ring move together; it replaces the
    // painter's earlier transform.
    p.setTransform(cardTransform(w));
    const QRectF box = QRectF(w->rect());
    const qreal r = theme::rr(radius);
    if (!theme::formalLook())
        drawShadow(p, box, r, theme::alpha(rgb(0xFF0B1A2E), shadowAlpha), blur / 2, QPointF(0, shadowY / 2));
    mode_cards::paintGradientBox(p, box, colours, r);
    if (w->hasFocus()) {
        // A pen 2 wide reaches 1 to each side, so insetting by 1 keeps the ring within the box.
        p.setPen(QPen(theme::alpha(Qt::white, 0.8), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), r, r);
    }
}

} // namespace ui::dark_card
