/*
 * Paints a checkable button as a switch, a rounded track with a knob whose side and colours follow
 * the checked state. QAbstractButton keeps that state and flips it on a click.
 */
#include "ui/frame/toggle.h"

#include "core/theme.h"
#include "ui/frame/widgets.h"

#include <QPainter>

namespace ui {

Toggle::Toggle(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Toggle::sizeHint() const { return {52, 32}; }

void Toggle::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette &pal = PaletteOf::pal();
    const QRectF track = QRectF(rect()).adjusted(2, 4, -2, -4);
    const qreal r = track.height() / 2;
    p.setPen(isChecked() ? Qt::NoPen : QPen(pal.line, 2));
    p.setBrush(isChecked() ? pal.accent : pal.surface);
    p.drawRoundedRect(track, r, r);
    // On puts the knob at the end side: the left in a right-to-left layout.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The comparison acts as an exclusive or: in a right-to-left layout, on gives true != true, so
    // left, and off gives right.
    const bool right = isChecked() != rtl;
    // At the hinted 52 x 32 the track is 24 high, so the knob is 16 across with 4 px around it.
    const qreal d = track.height() - 8;
    const qreal x = right ? track.right() - 4 - d : track.left() + 4;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? pal.surface : pal.muted);
    p.drawEllipse(QRectF(x, track.top() + 4, d, d));
    if (hasFocus())
        drawFocusRing(p, QRectF(rect()), (height() - 2) / 2.0);
}

} // namespace ui
