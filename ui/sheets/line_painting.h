#pragma once

#include <QString>

class QPainter;
class QWidget;

namespace ui {

// What the painted lines of a sheet (its table's lines, the narrow rows)
// share.
namespace line_painting {

// A digit-led text painted in a right-to-left line keeps its suffix on the
// reading side behind a right-to-left mark.
QString shown(const QString &text, bool rtl);
// The focus ring of a line that holds the focus.
void drawFocus(QPainter &p, const QWidget *w);

} // namespace line_painting

} // namespace ui
