/*
 * Helpers for lines that paint themselves: one readies a text for right-to-left painting, the
 * other marks the focused line with a tint and an outline.
 */
#include "ui/sheets/line_painting.h"

#include "core/theme.h"

#include <QPainter>
#include <QWidget>

namespace ui::line_painting {

QString shown(const QString &text, bool rtl)
{
    // The empty test must precede front(), which needs at least one character.
    if (rtl && !text.isEmpty() && text.front().isDigit())
        return QChar(0x200F) + text;
    return text;
}

void drawFocus(QPainter &p, const QWidget *w)
{
    if (!w->hasFocus())
        return;
    // Saved and restored so that the caller's pen, brush and hints survive.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::alpha(PaletteOf::pal().accent, 0.10));
    p.drawRoundedRect(QRectF(w->rect()).adjusted(2, 1, -2, -1), theme::rr(10), theme::rr(10));
    p.setPen(QPen(PaletteOf::pal().accent, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(w->rect()).adjusted(2.5, 1.5, -2.5, -1.5), theme::rr(10), theme::rr(10));
    p.restore();
}

} // namespace ui::line_painting
