/*
 * Paints a short text as a rounded, tinted label that keeps to the size its bold text needs. The
 * translucent fill is painted directly, while its opaque result over a card is worked out
 * separately so that a readable text colour can be chosen.
 */
#include "ui/readers/chip.h"

#include "core/theme.h"

#include <QPainter>

namespace ui {

namespace {
QFont chipFont()
{
    return theme::current().font(12, QFont::Bold);
}
} // namespace

Chip::Chip(const QString &text, const QColor &color, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
    , m_color(color)
{
    setObjectName(QStringLiteral("Chip"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

QSize Chip::sizeHint() const
{
    const QFontMetrics fm(chipFont());
    return {fm.horizontalAdvance(m_text) + 16, fm.height() + 4};
}

QColor Chip::ground() const
{
    // The 0.13 must equal the alpha in paintEvent(), or the text colour is chosen for a fill that
    // is not the one shown.
    return theme::over(theme::alpha(m_color, 0.13), theme::over(PaletteOf::pal().card, PaletteOf::pal().background));
}

QColor Chip::textColor() const
{
    return theme::readableOn(m_color, ground());
}

void Chip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::alpha(m_color, 0.13));
    const qreal r = theme::rr(8);
    p.drawRoundedRect(QRectF(rect()), r, r);
    p.setFont(chipFont());
    p.setPen(textColor());
    p.drawText(rect(), Qt::AlignCenter, m_text);
}

} // namespace ui
