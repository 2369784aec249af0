/*
 * Moves keyboard focus round the side bar and starts the bars' animations, which jump to their end
 * under reduced motion.
 */
#include "ui/frame/bar_parts.h"

#include "core/theme.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/motion.h"
#include "ui/frame/side_bar.h"

#include <QVariantAnimation>

namespace ui {

void walkBar(QWidget *from, bool down)
{
    // When `from` stands outside a SideBar the search ends at null and the focus stays put.
    QWidget *bar = from;
    while (bar && !qobject_cast<SideBar *>(bar))
        bar = bar->parentWidget();
    if (bar)
        cycleFocusWithin(bar, down);
}

int sideDuration()
{
    return reducedMotion() ? 0 : 320;
}

void animate(QVariantAnimation *a, qreal from, qreal to, int ms, QEasingCurve::Type curve)
{
    a->stop();
    if (ms <= 0 || reducedMotion()) {
        // The animation still runs, for 1 ms, so its finished signal reaches listeners.
        a->setStartValue(to);
        a->setEndValue(to);
        a->setDuration(1);
        a->start();
        return;
    }
    a->setStartValue(from);
    a->setEndValue(to);
    a->setDuration(ms);
    a->setEasingCurve(curve);
    a->start();
}

QColor capsuleRing() { return Palette::dark().accent; }

} // namespace ui
