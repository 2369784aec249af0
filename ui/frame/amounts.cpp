/*
 * Fits money texts into painted cells so that a cut figure does not pass for another number, and
 * keeps two lists of figures that came out cut or too small. fitText and elided feed the lists
 * through noteMoneyCut and noteMoneySmall, and the take functions empty them. A painter that
 * scrolls sideways measures its visible span with shownAcross, tests each figure with showsWhole
 * and puts drawHeldFigure's dots in place of one held back.
 */
#include "ui/frame/amounts.h"

#include "core/format.h"
#include "ui/frame/dialogs.h"

#include <QFontInfo>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <QFontMetricsF>

namespace ui {

namespace {

QStringList &cuts()
{
    static QStringList list;
    return list;
}

QStringList &smalls()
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
    // A font set in points reports a pixel size of -1, so the size is read, and later set back, in
    // whichever unit the font uses.
    const qreal size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    const qreal need = fm.horizontalAdvance(text);
    // A 20 px figure 200 px wide goes to 15 px in a room of 150; in a room of 100 the floor holds
    // it at 12 px, still too wide, and it is noted as cut.
    const qreal fitted = qMax(size * 0.6, size * room / need);
    if (font.pixelSize() > 0)
        f.setPixelSize(qMax(1, int(fitted)));
    else
        f.setPointSizeF(fitted);
    if (QFontMetricsF(f).horizontalAdvance(text) > room + 0.5)
        noteMoneyCut(text);
    else if (pixelsOf(f) < legibleMoneyPx)
        noteMoneySmall(text, pixelsOf(f));
    return {text, f};
}

Span shownAcross(const QWidget *widget)
{
    Span s{0, qreal(widget->width())};
    qreal at = 0; // the widget's left edge in the parent's coordinates
    // Each ancestor up to the window narrows the span: a table 1000 px wide at x = -300 in a 400
    // px parent shows from 300 to 700.
    for (const QWidget *c = widget; !c->isWindow() && c->parentWidget(); c = c->parentWidget()) {
        at += c->x();
        const QWidget *p = c->parentWidget();
        s.left = std::max(s.left, -at);
        s.right = std::min(s.right, p->width() - at);
    }
    return s;
}

bool showsWhole(const Span &shown, const QString &text, const QRectF &drawn)
{
    if (drawn.left() >= shown.left - 0.5 && drawn.right() <= shown.right + 0.5)
        return true;
    return !format::holdsMoney(text);
}

void drawHeldFigure(QPainter &p, const Span &shown, const QRectF &cell, const QColor &color)
{
    const qreal left = std::max(cell.left(), shown.left), right = std::min(cell.right(), shown.right);
    const QString dots(QChar(0x2026));
    // Also returns when the cell lies wholly out of view, where right - left is negative.
    if (right - left < QFontMetricsF(p.font()).horizontalAdvance(dots) + 12)
        return;
    const QPen pen = p.pen();
    p.setPen(color);
    p.drawText(QRectF(left, cell.top(), right - left, cell.height()), int(Qt::AlignCenter), dots);
    p.setPen(pen);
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
    // Past 100 entries new ones are dropped until the next take, so the list stays bounded when
    // nobody takes it.
    if (cuts().size() < 100)
        cuts().append(text);
}

QStringList takeMoneyCuts()
{
    QStringList out;
    out.swap(cuts());
    return out;
}

qreal pixelsOf(const QFont &font)
{
    return font.pixelSize() > 0 ? qreal(font.pixelSize()) : QFontInfo(font).pixelSize();
}

void noteMoneySmall(const QString &text, qreal pixels)
{
    if (smalls().size() < 100)
        smalls().append(QStringLiteral("\"%1\" at %2 px").arg(text).arg(pixels, 0, 'f', 1));
}

QStringList takeMoneySmall()
{
    QStringList out;
    out.swap(smalls());
    return out;
}

} // namespace ui
