/*
 * Paints a two-part switch onto a caller's painter and keeps no state of its own. The outline
 * comes first, then the coloured fill clipped to the capsule, then both labels on top. The caller
 * animates by repainting with a changing pos, from 0 on the first half to 1 on the second.
 */
#include "ui/readers/capsule_halves.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/labels.h"
#include "ui/frame/motion.h"
#include "ui/frame/scroll_body.h"
#include "ui/readers/load_type_picker.h"

#include <QAction>
#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace ui {

// A capsule of two halves drawn as one; `pos` slides the fill between them.
void paintHalves(QPainter &p, const QRectF &box, qreal pos, const QString &first, const QString &second,
                 const QColor &firstColor, const QColor &secondColor, const QFont &font, bool focused,
                 const QString &firstIcon, const QString &secondIcon)
{
    const Palette &pal = PaletteOf::pal();
    const qreal r = box.height() / 2;
    p.setPen(QPen(focused ? pal.accent : pal.line, focused ? 2 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, r, r);
    const qreal w = box.width() / 2;
    // In right to left the first half stands on the right.
    const QRectF right(box.left() + w, box.top(), w, box.height());
    const QRectF left(box.left(), box.top(), w, box.height());
    // Growing pos moves the fill leftwards: in a box from 0 to 200, pos 0.25 puts it at 75 to 175.
    const QRectF fill(right.left() - pos * w, box.top(), w, box.height());
    QPainterPath clip;
    clip.addRoundedRect(box, r, r);
    p.save();
    p.setClipPath(clip);
    p.setPen(Qt::NoPen);
    // Channels are blended one by one, and alpha stays that of firstColor. A pos outside 0 to 1
    // could push a channel out of range.
    QColor c = firstColor;
    c.setRedF(firstColor.redF() + (secondColor.redF() - firstColor.redF()) * pos);
    c.setGreenF(firstColor.greenF() + (secondColor.greenF() - firstColor.greenF()) * pos);
    c.setBlueF(firstColor.blueF() + (secondColor.blueF() - firstColor.blueF()) * pos);
    p.setBrush(c);
    // Inset and radius shrink together to keep the curves parallel: a height of 40 gives a fill 36
    // high with radius 18.
    p.drawRoundedRect(fill.adjusted(2, 2, -2, -2), r - 2, r - 2);
    p.restore();
    const auto label = [&](const QRectF &rect, const QString &text, const QString &icon, bool on) {
        const QColor ink = on ? QColor(Qt::white) : pal.muted;
        p.setFont(font);
        p.setPen(ink);
        if (icon.isEmpty()) {
            p.drawText(rect, Qt::AlignCenter, text);
            return;
        }
        const QFontMetrics fm(font);
        const qreal tw = fm.horizontalAdvance(text);
        // 26 is the 22-wide icon box plus a gap of 4.
        const qreal total = tw + 26;
        const qreal x0 = rect.center().x() - total / 2;
        // Icon at the reading start (right), then the text.
        icons::draw(p, QRectF(x0 + tw + 4, rect.center().y() - 11, 22, 22), icon, ink, 20);
        p.drawText(QRectF(x0, rect.top(), tw, rect.height()), Qt::AlignCenter, text);
    };
    // At exactly 0.5 the second label turns white, so one label is lit at a time.
    label(right, first, firstIcon, pos < 0.5);
    label(left, second, secondIcon, pos >= 0.5);
}

} // namespace ui
