#pragma once

#include <QColor>
#include <QEasingCurve>

class QVariantAnimation;
class QWidget;

// What the side bar's buttons, its toggle and logo, and the phone bar move
// and draw with.
namespace ui {

// Up and Down walk the bar's stops round, never out of the bar into the page.
void walkBar(QWidget *from, bool down);

// The side bar's opening and closing, in ms (0 under reduced motion).
int sideDuration();

void animate(QVariantAnimation *a, qreal from, qreal to, int ms, QEasingCurve::Type curve = QEasingCurve::OutCubic);

// The focus ring of the bars' buttons on the dark capsule: the dark look's
// accent, which reads on it in both looks.
QColor capsuleRing();

} // namespace ui
