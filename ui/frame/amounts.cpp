#include "ui/frame/amounts.h"

#include "core/format.h"
#include "ui/frame/dialogs.h"

#include <QFontMetricsF>

namespace ui {

namespace {

QStringList &cuts()
{
    static QStringList list;
    return list;
}

} // namespace

QString amountRefusal(const AmountField &field) { return format::readAmount(field.text()).error; }

FittedText fitText(const QFont &font, const QString &text, int room, Qt::TextElideMode mode)
{
    const QFontMetricsF fm(font);
    if (fm.horizontalAdvance(text) <= room + 0.5)
        return {text, font};
    if (!format::holdsMoney(text))
        return {fm.elidedText(text, mode, room), font};
    // Down to 60 % of the size: smaller reads no better than a wrap.
    QFont f = font;
    const qreal size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    const qreal need = fm.horizontalAdvance(text);
    const qreal fitted = qMax(size * 0.6, size * room / need);
    if (font.pixelSize() > 0)
        f.setPixelSize(qMax(1, int(fitted)));
    else
        f.setPointSizeF(fitted);
    if (QFontMetricsF(f).horizontalAdvance(text) > room + 0.5)
        noteMoneyCut(text);
    return {text, f};
}

QString elided(const QFontMetrics &metrics, const QString &text, int room)
{
    const QString shown = metrics.elidedText(text, Qt::ElideRight, room);
    if (shown != text && format::holdsMoney(text))
        noteMoneyCut(text);
    return shown;
}

QString elided(const QFontMetricsF &metrics, const QString &text, qreal room)
{
    const QString shown = metrics.elidedText(text, Qt::ElideRight, room);
    if (shown != text && format::holdsMoney(text))
        noteMoneyCut(text);
    return shown;
}

void noteMoneyCut(const QString &text)
{
    if (cuts().size() < 100)
        cuts().append(text);
}

QStringList takeMoneyCuts()
{
    QStringList out;
    out.swap(cuts());
    return out;
}

} // namespace ui
