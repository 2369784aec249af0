/*
 * Recolours a label by changing only the text colour in a copy of its palette.
 */
#include "ui/costs/cost_labels.h"

#include <QLabel>
#include <QPalette>

namespace ui::cost_labels {

void colour(QLabel *l, const QColor &c)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, c);
    l->setPalette(pal);
}

} // namespace ui::cost_labels
