#include "ui/frame/elided_label.h"

#include "core/format.h"
#include "core/icons.h"
#include "ui/frame/amounts.h"

#include <QPainter>
#include <QStyle>

namespace ui {

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
}

QString ElidedLabel::shownText() const
{
    // Cut again only when the text, the font or the room changed: eliding
    // shapes the whole text.
    const int room = contentsRect().width();
    if (text() != m_shownOf || room != m_shownRoom || font() != m_shownFont) {
        // Money is never elided: a cut figure reads as another number.
        m_shown = format::holdsMoney(text()) ? text() : fontMetrics().elidedText(text(), Qt::ElideRight, room);
        m_shownOf = text();
        m_shownRoom = room;
        m_shownFont = font();
    }
    return m_shown;
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int align = QStyle::visualAlignment(layoutDirection(), alignment());
    const QString shown = shownText();
    if (!isEnabled()) {
        style()->drawItemText(&p, contentsRect(), align, palette(), false, shown, foregroundRole());
        return;
    }
    // What the style's drawItemText does for an enabled label, with the
    // line laid out once.
    if (shown.isEmpty())
        return;
    p.setPen(QPen(palette().brush(foregroundRole()), p.pen().widthF()));
    if (format::holdsMoney(shown) && fontMetrics().horizontalAdvance(shown) > contentsRect().width()) {
        // A figure wider than its room is drawn in a smaller font instead.
        const FittedText fit = fitText(font(), shown, contentsRect().width());
        p.setFont(fit.font);
        p.drawText(contentsRect(), align, shown);
        return;
    }
    m_kept.draw(p, contentsRect(), align, shown);
}

} // namespace ui
