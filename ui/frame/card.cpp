/*
 * Draws a rounded, bordered panel in the current theme's colours behind a column layout that
 * callers fill.
 */
#include "ui/frame/card.h"

#include "core/theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace ui {

Card::Card(int innerSpace, QWidget *parent)
    : QFrame(parent)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("Card"));
    m_column->setContentsMargins(innerSpace, innerSpace, innerSpace, innerSpace);
    m_column->setSpacing(0);
}

void Card::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const theme::Theme &t = theme::current();
    // The pen is centred on the outline, so half a pixel of inset keeps the 1 px border whole
    // inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(t.pal.cardBorder, 1));
    p.setBrush(t.pal.card);
    p.drawRoundedRect(r, t.cardRadius, t.cardRadius);
}

} // namespace ui
