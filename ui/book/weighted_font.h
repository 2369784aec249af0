#pragma once

#include <QFont>

namespace ui {

// The theme's font at `px` pixels in a CSS weight (100 to 900).
QFont weighted(qreal px, int cssWeight);

} // namespace ui
