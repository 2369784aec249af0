#pragma once

class QWidget;

namespace ui {

// The face of a plain card over all of `widget`: the palette's card fill
// and border, its corners rounded as the look's cards are. Call it from the
// widget's paintEvent.
void paintCardFace(QWidget *widget);

} // namespace ui
