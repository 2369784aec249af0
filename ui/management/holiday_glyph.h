#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace ui::holidays {

// The holidays' beach glyph and the like: an icon from the icon font in a
// colour, centred in a square a little larger than its size.
QLabel *glyphLabel(const QString &icon, int size, const QColor &color, QWidget *parent);

} // namespace ui::holidays
