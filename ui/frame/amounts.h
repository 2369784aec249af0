#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>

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

} // namespace ui
