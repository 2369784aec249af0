#pragma once

class QAbstractScrollArea;

namespace ui {

// Shows that `area` scrolls sideways without a scroll bar: a fade of the
// page's colour over each edge beyond which more content lies, following
// the scroll position and size. Marks the area with the property
// `sidewaysHint` (the layout audit accepts a hidden bar then).
void sidewaysFade(QAbstractScrollArea *area);

} // namespace ui
