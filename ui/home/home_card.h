#pragma once

class QPainter;
class QTransform;
class QWidget;

// The face of the wide home's white cards.
namespace ui::home_card {

// Paints `w`'s card at `lift`: a shadow unless the look is formal, the card
// colour and its border (the accent when it has the focus).
void paintCard(QWidget *w, QPainter &p, const QTransform &lift);

} // namespace ui::home_card
