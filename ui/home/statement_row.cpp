/*
 * Draws one line of a statement table, header or data, by splitting its width into cells in
 * proportion to their flex. The size hints find the width at which the texts fit, cellBox divides
 * the real width by the same shares, and painting works cell by cell. A text is drawn only when
 * its whole extent lies in the visible part of the row; textRect gives that extent to both
 * paintEvent and drawn(), so the two agree.
 */
#include "ui/home/statement_row.h"
#include "ui/frame/amounts.h"

#include "core/theme.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace ui {

namespace {
constexpr int rowSide = 16;
constexpr int rowPad = 10;
constexpr int cellPad = 6;
// A text wider than this gives way (elided) rather than widen the table.
constexpr int widestCell = 180;
} // namespace

StatementRow::StatementRow(const QStringList &cells, bool header, bool dim, QWidget *parent)
    : QWidget(parent)
    , m_cells(cells)
    , m_header(header)
    , m_dim(dim)
{
    setObjectName(header ? QStringLiteral("StatementHeader") : QStringLiteral("StatementRow"));
    setAccessibleName(cells.join(QStringLiteral("، ")));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A new theme can change the font and with it the size hints, so a repaint alone is not
    // enough.
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] {
        updateGeometry();
        update();
    });
}

QFont StatementRow::textFont() const
{
    return m_header ? theme::current().font(13, QFont::Bold) : theme::current().font(15, QFont::Medium);
}

QSize StatementRow::sizeHint() const
{
    const QFontMetrics fm(textFont());
    return {minimumSizeHint().width(), fm.height() + 2 * rowPad};
}

QSize StatementRow::minimumSizeHint() const
{
    // The width at which every cell shows whole (names past widestCell give way).
    const QFontMetrics fm(textFont());
    int flexes = 0;
    for (int i = 0; i < m_cells.size(); ++i)
        flexes += flex(i);
    qreal unit = 0;
    for (int i = 0; i < m_cells.size(); ++i) {
        const int need = qMin(fm.horizontalAdvance(m_cells[i]), widestCell) + 2 * cellPad + 2;
        // Finds the width one flex share needs for the most demanding cell. With flexes 1 and 2
        // and needs of 60 and 194, the shares are 60 and 97, so the row asks for 97 * 3 + 32 =
        // 323. A flex of 0 would divide by zero here.
        unit = qMax(unit, qreal(need) / flex(i));
    }
    return {int(std::ceil(unit * flexes)) + 2 * rowSide, fm.height() + 2 * rowPad};
}

QRectF StatementRow::cellBox(int index) const
{
    int flexes = 0;
    for (int i = 0; i < m_cells.size(); ++i)
        flexes += flex(i);
    const qreal inner = width() - 2 * rowSide;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Adds up the shares before this cell. At width 332 with flexes 1 and 2, the inner width is
    // 300, so left to right cell 1 starts at 116 and its padded box runs from 122 to 310. Right to
    // left, the same distance is counted from the right edge.
    qreal at = 0;
    for (int i = 0; i < index; ++i)
        at += inner * flex(i) / qMax(1, flexes);
    const qreal w = inner * flex(index) / qMax(1, flexes);
    const qreal x = rtl ? width() - rowSide - at - w : rowSide + at;
    return QRectF(x + cellPad, 0, w - 2 * cellPad, height());
}

Qt::Alignment StatementRow::alignment(int index) const
{
    // The name reads from the start; the position and the figures are centred.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The side is already resolved for the layout direction, so paintEvent adds AlignAbsolute to
    // keep Qt from mirroring it again.
    return (index == 1 ? (rtl ? Qt::AlignRight : Qt::AlignLeft) : Qt::AlignHCenter) | Qt::AlignVCenter;
}

QRectF StatementRow::textRect(int index) const
{
    // A text wider than its room is drawn shrunk to it (fitText).
    const QRectF box = cellBox(index);
    // An index past the end yields an empty text and thus a width of 0.
    const qreal w = std::min<qreal>(QFontMetricsF(textFont()).horizontalAdvance(m_cells.value(index)), box.width());
    const Qt::Alignment a = alignment(index);
    const qreal x = a & Qt::AlignHCenter ? box.center().x() - w / 2
                    : a & Qt::AlignRight ? box.right() - w
                                         : box.left();
    return QRectF(x, box.top(), w, box.height());
}

bool StatementRow::drawn(int index) const
{
    return showsWhole(shownAcross(this), m_cells.value(index), textRect(index));
}

void StatementRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const Palette &pal = PaletteOf::pal();
    p.setFont(textFont());
    p.setPen(m_header || m_dim ? pal.muted : pal.ink);
    const Span seen = shownAcross(this);
    for (int i = 0; i < m_cells.size(); ++i) {
        // Tests the text's own extent, not its cell's, so a short figure still shows when only the
        // cell's empty edge is cut off.
        if (!showsWhole(seen, m_cells[i], textRect(i))) {
            drawHeldFigure(p, seen, cellBox(i), pal.muted);
            continue;
        }
        const FittedText fit = fitText(p.font(), m_cells[i], int(cellBox(i).width())); // money is never elided
        // The shrunken font must not stay on the painter: the next cell is fitted starting from
        // p.font() and would shrink along with this one.
        const QFont font = p.font();
        p.setFont(fit.font);
        p.drawText(cellBox(i), int(alignment(i) | Qt::AlignAbsolute), fit.text);
        p.setFont(font);
    }
}

} // namespace ui
