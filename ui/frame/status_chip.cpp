/*
 * Paints a sheet status as a pill, with one palette colour used faintly for the background and in
 * full for the text. sizeHint() measures with the same bold font that paintEvent() draws with, so
 * the two must change together.
 */
#include "ui/frame/status_chip.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/labels.h"

#include <QPainter>

namespace ui {

StatusChip::StatusChip(models::SheetStatus status, QWidget *parent)
    : QWidget(parent)
    , m_status(status)
{
    setObjectName(QStringLiteral("StatusChip"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QColor StatusChip::colorOf(models::SheetStatus status)
{
    const Palette &pal = PaletteOf::pal();
    switch (status) {
    case models::SheetStatus::open:
        return pal.accent;
    case models::SheetStatus::ready:
        return pal.warn;
    case models::SheetStatus::transferred:
        return pal.success;
    }
    // A value that none of the cases name is drawn in the colour of an open sheet.
    return pal.accent;
}

QString StatusChip::text() const
{
    return models::label(m_status);
}

QSize StatusChip::sizeHint() const
{
    const QFontMetrics fm(theme::current().font(13, QFont::Bold));
    // This leaves 11 px on each side of the text and 4 above and below.
    return {fm.horizontalAdvance(text()) + 20 + 2, fm.height() + 8};
}

void StatusChip::paintEvent(QPaintEvent *)
{
    const QColor c = colorOf(m_status);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::alpha(c, 0.10));
    // The radius stops at half the height, where the ends are already full half circles.
    const qreal r = std::min<qreal>(theme::rr(20), height() / 2.0);
    p.drawRoundedRect(QRectF(rect()), r, r);
    p.setFont(theme::current().font(13, QFont::Bold));
    p.setPen(c);
    p.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace ui
