#pragma once

#include "core/theme.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

// The small pieces the frame's drawn widgets (the figures, the side bar and
// the phone bar) paint with.
namespace ui {

// The suffix of a drawn sum.
inline const QString dinar = QStringLiteral(" د.ع");

// A colour written as 0xAARRGGBB.
inline QColor c32(quint32 v)
{
    return QColor::fromRgba(v);
}

inline QColor white(qreal a)
{
    return theme::alpha(Qt::white, a);
}

// Start-edge x of a box `w` wide that begins `x` from the start edge.
inline qreal startX(const QWidget *host, qreal x, qreal w)
{
    return host->layoutDirection() == Qt::RightToLeft ? host->width() - x - w : x;
}

// A rectangle mirrored for the right-to-left layout: `x` counts from the
// start edge.
inline QRectF fromStart(const QWidget *w, qreal x, qreal y, qreal width, qreal height)
{
    if (w->layoutDirection() == Qt::RightToLeft)
        return {w->width() - x - width, y, width, height};
    return {x, y, width, height};
}

} // namespace ui
