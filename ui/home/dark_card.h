#pragma once

#include <QColor>
#include <QList>

class QPainter;
class QWidget;

// The dark gradient card the phone home's swiper pages and year card are
// painted as.
namespace ui::dark_card {

// The ordinary mode's colours of a dark card.
extern const QList<QColor> ordinaryCard;

// Paints `w` as a dark card in `colours` (lifted by its press, with a shadow
// unless the look is formal, and a ring when it has the focus).
void paintDarkCard(QWidget *w, QPainter &p, const QList<QColor> &colours, qreal radius, qreal shadowAlpha,
                   qreal shadowY, qreal blur);

} // namespace ui::dark_card
