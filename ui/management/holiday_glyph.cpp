/*
 * Builds a fixed-size label showing one glyph of the icon font.
 */
#include "ui/management/holiday_glyph.h"

#include "core/icons.h"

#include <QLabel>

namespace ui::holidays {

QLabel *glyphLabel(const QString &icon, int size, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(icons::glyph(icon), parent);
    l->setFont(icons::font(icon, size));
    // HexArgb keeps the colour's alpha, which the plain name() would drop.
    l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    l->setFixedSize(size + 4, size + 4);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace ui::holidays
