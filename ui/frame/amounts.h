#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QRectF>
#include <QString>
#include <QStringList>

class QColor;
class QPainter;
class QWidget;

namespace ui {

class AmountField;

// Why the text of an amount field is no amount under the one amount rule
// (format::readAmount), empty when it is one. formDialog saves no form with
// such a field.
QString amountRefusal(const AmountField &field);

// A one-line text of a painted cell in `room` pixels. A text that shows
// money (format::holdsMoney) is never elided: the font shrinks until it fits
// (a cut figure reads as another number); any other text is elided as asked.
struct FittedText
{
    QString text;
    QFont font;
};
FittedText fitText(const QFont &font, const QString &text, int room, Qt::TextElideMode mode = Qt::ElideRight);

// Across `widget`, the span its parents show, in its own coordinates (a
// sideways scroll shows part of a wide table). Taken once per paint.
struct Span
{
    qreal left = 0;
    qreal right = 0;
};
Span shownAcross(const QWidget *widget);
// Whether `text`, drawn over `drawn`, may show: a figure cut by the edge of
// a sideways scroll reads as another number ("0,000,006,898" for
// "11,480,000,006,898"), so it shows only while whole in view; any other
// text always does.
bool showsWhole(const Span &shown, const QString &text, const QRectF &drawn);
// In place of a figure held back: a "…" in `color` over the cell's part in
// view, where it has room.
void drawHeldFigure(QPainter &p, const Span &shown, const QRectF &cell, const QColor &color);

// QFontMetrics::elidedText for painted texts that are sentences rather than
// figures (a tile's subtitle, a warning): one that holds money and gets cut
// is told to noteMoneyCut, so the layout audit names the screen to mend.
QString elided(const QFontMetrics &metrics, const QString &text, int room);
QString elided(const QFontMetricsF &metrics, const QString &text, qreal room);

// Money texts shown cut since the last take: a figure that did not fit even
// at the smallest font, an elided label's figure. The layout audit fails on
// any.
void noteMoneyCut(const QString &text);
QStringList takeMoneyCuts();

// The smallest pixel size a figure may be drawn at: below it the digits of a
// long figure no longer read apart (docs/frame.md, Layout audit). A figure
// shrunk under it to fit its room (fitText, CountUp) is still drawn whole,
// and told to noteMoneySmall: the screen has to make room, wrap or scroll.
constexpr int legibleMoneyPx = 11;
// The pixel size a font draws at (a point size converted).
qreal pixelsOf(const QFont &font);
void noteMoneySmall(const QString &text, qreal pixels);
// "text" at its size, for every figure drawn below the legible size since
// the last take. The layout audit fails on any.
QStringList takeMoneySmall();

} // namespace ui
