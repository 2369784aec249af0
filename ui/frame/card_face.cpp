/*
 * Draws a rounded card in one antialiased pass, its outline drawn in by half a pixel so the
 * one-pixel border lies on whole pixels.
 */
#include "ui/frame/card_face.h"

#include "core/theme.h"

#include <QPainter>
#include <QWidget>

namespace ui {

void paintCardFace(QWidget *widget)
{
    const Palette &pal = PaletteOf::pal();
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal.cardBorder, 1));
    p.setBrush(pal.card);
    const qreal r = theme::current().cardRadius;
    p.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

} // namespace ui
