/*
 * Gives the current theme's font in a CSS weight, with out-of-range weights clamped first.
 */
#include "ui/book/weighted_font.h"

#include "core/theme.h"

#include <algorithm>

namespace ui {

QFont weighted(qreal px, int cssWeight)
{
    QFont f = theme::current().font(px);
    f.setWeight(QFont::Weight(std::clamp(cssWeight, 100, 900)));
    return f;
}

} // namespace ui
