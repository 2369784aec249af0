#pragma once

#include <QString>

class QColor;
class QFont;
class QPainter;
class QRectF;

namespace ui {

// A capsule of two halves drawn as one; `pos` slides the fill between them.
void paintHalves(QPainter &p, const QRectF &box, qreal pos, const QString &first, const QString &second,
                 const QColor &firstColor, const QColor &secondColor, const QFont &font, bool focused,
                 const QString &firstIcon = {}, const QString &secondIcon = {});

} // namespace ui
