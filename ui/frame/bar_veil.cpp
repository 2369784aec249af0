/*
 * Paints a vertical fade in one colour, near black or near white by the theme, from clear at the
 * top to solid at the bottom.
 */
#include "ui/frame/bar_veil.h"

#include "core/theme.h"
#include "ui/frame/paint_parts.h"

#include <QPainter>

namespace ui {

BarVeil::BarVeil(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BarVeil"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BarVeil::paintEvent(QPaintEvent *)
{
    const QColor base = theme::current().dark() ? c32(0xFF0A1118) : c32(0xFFF4F8F7);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, theme::alpha(base, 0));
    // On a veil 100 px high the page is half covered at 35 px.
    g.setColorAt(0.35, theme::alpha(base, 0.5));
    g.setColorAt(0.7, theme::alpha(base, 0.9));
    g.setColorAt(1, theme::alpha(base, 1));
    QPainter p(this);
    p.fillRect(rect(), g);
}

} // namespace ui
