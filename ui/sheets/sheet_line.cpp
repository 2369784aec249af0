/*
 * Draws one row of a table by hand: the cells are plain strings that share the width by flex, and
 * a slot at the line's end holds an optional child widget. cellRects() and trailingRect() cut up
 * the same inset area, so the texts drawn in paintEvent() stay clear of the control that
 * resizeEvent() places. The setters change a line in place, and those that touch the tap action or
 * the control also decide again whether the line takes the focus.
 */
#include "ui/sheets/sheet_line.h"

#include "ui/frame/motion.h"
#include "ui/sheets/line_painting.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/sheets/tap_line.h"
#include "ui/frame/amounts.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "printing/book_statements.h"
#include "ui/reports/report_preview.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRect>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

using line_painting::drawFocus;
using line_painting::shown;

} // namespace

SheetLine::SheetLine(const QStringList &cells, const QList<int> &flexes, bool header, bool muted, QWidget *trailing,
                     std::function<void()> onTap, QWidget *parent)
    : TapLine(std::move(onTap), parent)
    , m_cells(cells)
    , m_flexes(flexes)
    , m_header(header)
    , m_muted(muted)
{
    setObjectName(header ? QStringLiteral("SheetHeaderLine") : QStringLiteral("SheetLine"));
    setProperty("sheetRow", true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setTrailing(trailing);
    // setTrailing() returns early when there is no control, so the policy of a line with only a
    // tap action is set here.
    updateFocusPolicy();
}

void SheetLine::setCells(const QStringList &cells)
{
    if (cells == m_cells)
        return;
    m_cells = cells;
    update();
}

void SheetLine::setMuted(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted;
    update();
}

void SheetLine::setTrailing(QWidget *trailing)
{
    if (trailing == m_trailing)
        return;
    replaceTrailing(m_trailing, trailing);
    updateFocusPolicy();
    updateGeometry();
    // The handler does not read its event, so null will do. The call places the new control at
    // once, even if the line's own size stays the same.
    resizeEvent(nullptr);
}

void SheetLine::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    // The arrow is set here because updateFocusPolicy() only turns the hand on; a line that lost
    // its action would keep the hand.
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    updateFocusPolicy();
}

void SheetLine::updateFocusPolicy()
{
    const bool focusable = !m_header && (m_onTap || m_trailing);
    setFocusPolicy(focusable ? Qt::StrongFocus : Qt::NoFocus);
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
}

QFont SheetLine::textFont() const
{
    return m_header ? theme::current().font(13, QFont::Bold) : theme::current().font(15, QFont::Medium);
}

QSize SheetLine::sizeHint() const
{
    const int text = QFontMetrics(textFont()).height();
    const int control = m_trailing ? m_trailing->sizeHint().height() : 0;
    // The slot's width counts even without a control. Four cells ask for 32 + 96 + 160 = 288
    // across; the 20 in the height is the 10 left above and below by the rects.
    return {16 * 2 + trailingWidth + 40 * int(m_cells.size()), std::max(text, control) + 20};
}

QSize SheetLine::minimumSizeHint() const
{
    return {16 * 2 + trailingWidth + 8 * int(m_cells.size()), sizeHint().height()};
}

QRect SheetLine::trailingRect() const
{
    const QRect inner = rect().adjusted(16, 10, -16, -10);
    // The slot stands at the line's end: the left in a right-to-left layout.
    return isRightToLeft() ? QRect(inner.left(), inner.top(), trailingWidth, inner.height())
                           : QRect(inner.right() - trailingWidth + 1, inner.top(), trailingWidth, inner.height());
}

QList<QRect> SheetLine::cellRects() const
{
    const QRect inner = rect().adjusted(16, 10, -16, -10);
    const int room = std::max(0, inner.width() - trailingWidth);
    int flexSum = 0;
    for (int i = 0; i < m_cells.size(); ++i)
        flexSum += i < m_flexes.size() ? m_flexes.at(i) : 1;
    QList<QRect> out;
    double at = 0;
    for (int i = 0; i < m_cells.size(); ++i) {
        const int flex = i < m_flexes.size() ? m_flexes.at(i) : 1;
        const double w = flexSum > 0 ? room * double(flex) / flexSum : 0;
        // Rounds the running edge, not each width, so neighbours meet and no pixel is lost. A room
        // of 100 with three equal flexes has edges 0, 33, 67 and 100, giving widths of 33, 34 and
        // 33. A cell without a flex of its own counts as 1.
        const int from = int(std::lround(at));
        const int to = int(std::lround(at + w));
        at += w;
        if (isRightToLeft())
            out << QRect(inner.right() + 1 - to, inner.top(), to - from, inner.height());
        else
            out << QRect(inner.left() + from, inner.top(), to - from, inner.height());
    }
    return out;
}

void SheetLine::paintEvent(QPaintEvent *)
{
    const Palette &pal = PaletteOf::pal();
    QPainter p(this);
    drawFocus(p, this);
    p.setFont(textFont());
    p.setPen(m_header || m_muted ? pal.muted : pal.ink);
    const QList<QRect> rects = cellRects();
    const bool rtl = isRightToLeft();
    const Qt::Alignment side = Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    const Span seen = shownAcross(this);
    for (int i = 0; i < m_cells.size(); ++i) {
        const QRect r = rects.at(i).adjusted(rtl ? 0 : 0, 0, rtl ? -4 : -4, 0);
        // Four pixels are kept free on the side where the text ends, the left in a right-to-left
        // line, so that neighbouring figures do not touch.
        const QRect cell = rtl ? rects.at(i).adjusted(4, 0, 0, 0) : r;
        const FittedText fit = fitText(p.font(), m_cells.at(i), cell.width()); // money is never elided
        // A figure cut by a sideways scroll's edge waits until whole in view.
        const qreal w = std::min<qreal>(QFontMetricsF(fit.font).horizontalAdvance(fit.text), cell.width());
        if (!showsWhole(seen, fit.text, QRectF(rtl ? cell.right() + 1 - w : cell.left(), cell.top(), w, cell.height()))) {
            drawHeldFigure(p, seen, cell, pal.muted);
            continue;
        }
        p.setFont(fit.font);
        p.drawText(cell, side, shown(fit.text, rtl));
        // fitText() starts from the painter's font, so the font fitted to this cell must not carry
        // over to the next.
        p.setFont(textFont());
    }
}

void SheetLine::resizeEvent(QResizeEvent *)
{
    if (!m_trailing)
        return;
    const QRect slot = trailingRect();
    const QSize hint = m_trailing->sizeHint().boundedTo(slot.size().expandedTo(QSize(trailingWidth, height())));
    const int w = std::min(trailingWidth, std::max(hint.width(), 24));
    const int h = std::min(height(), std::max(hint.height(), 24));
    // The control hugs the end of its slot.
    const int x = isRightToLeft() ? slot.left() : slot.right() + 1 - w;
    m_trailing->setGeometry(x, (height() - h) / 2, w, h);
}

} // namespace ui
