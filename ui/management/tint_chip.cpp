/*
 * Paints a short text in a rounded tinted chip sized to that text, and repaints only when the text
 * or the colour really changes.
 */
#include "ui/management/tint_chip.h"

#include "core/theme.h"
#include "ui/frame/widgets.h"

#include <QPainter>

namespace ui {

TintChip::TintChip(const QString &text, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
{
    setObjectName(QStringLiteral("TintChip"));
    // Maximum keeps a layout with room to spare from stretching the chip beyond its hint.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void TintChip::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The width depends on the text, so the layout must ask for the hint again; a new colour needs
    // only a repaint.
    updateGeometry();
    update();
}

void TintChip::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize TintChip::sizeHint() const
{
    const QFontMetrics fm(sized(13, 800));
    // A text 50 wide gives 72: 20 of padding and 2 for the border.
    return {fm.horizontalAdvance(m_text) + 20 + 2, fm.height() + 8 + 2};
}

void TintChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = theme::rr(10);
    p.setPen(QPen(theme::alpha(m_color, 0.45), 1));
    p.setBrush(theme::alpha(m_color, 0.14));
    p.drawRoundedRect(r, radius, radius);
    p.setPen(m_color);
    p.setFont(sized(13, 800));
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

} // namespace ui
