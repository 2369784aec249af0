#pragma once

class QColor;
class QLabel;

namespace ui {

// What the costs screens' labels share.
namespace cost_labels {

// The label's text in `c`, through its palette (a style sheet per tile
// costs more than the tile).
void colour(QLabel *l, const QColor &c);

} // namespace cost_labels

} // namespace ui
