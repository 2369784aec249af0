#pragma once

#include <QColor>

class QAbstractScrollArea;

namespace ui {

// Shows that `area` scrolls sideways without a scroll bar: a fade of the
// page's colour over each edge beyond which more content lies, following
// the scroll position and size. Marks the area with the property
// `sidewaysHint` (the layout audit accepts a hidden bar then).
void sidewaysFade(QAbstractScrollArea *area);
// The same for an area that scrolls up and down without a bar (the side
// bar): a fade over the top and the bottom edge, the property `upDownHint`;
// in the colours of what lies under the area there (the page's when none),
// inside its rounded corners of `radius`.
void upDownFade(QAbstractScrollArea *area, QColor top = {}, QColor bottom = {}, qreal radius = 0);

} // namespace ui
