/*
 * Lays widgets out in equal cells, row by row, with 12 between them. The caller's function picks
 * the column count for a width, and heightForWidth and place must do the same sums with it, or the
 * reserved height would not fit the cells.
 */
#include "ui/home/section_grid.h"

#include <QResizeEvent>

namespace ui {

// ---- SectionGrid -------------------------------------------------------------------

SectionGrid::SectionGrid(const QList<QWidget *> &cells, Columns columns, qreal aspect, QWidget *parent)
    : QWidget(parent)
    , m_cells(cells)
    , m_columns(std::move(columns))
    , m_aspect(aspect)
{
    setObjectName(QStringLiteral("SectionGrid"));
    // The grid becomes the parent of the cells and so deletes them with itself.
    for (QWidget *c : cells)
        c->setParent(this);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

int SectionGrid::wideColumns(int bandWidth) { return bandWidth >= 900 ? 3 : bandWidth >= 560 ? 2 : 1; }

int SectionGrid::cellHeight(int cellWidth) const
{
    if (m_aspect > 0)
        return qRound(cellWidth / m_aspect);
    // Without an aspect the tallest cell sets the height for every row.
    int h = 0;
    for (QWidget *c : m_cells)
        h = qMax(h, c->hasHeightForWidth() ? c->heightForWidth(cellWidth) : qMax(c->sizeHint().height(), c->minimumHeight()));
    return h;
}

int SectionGrid::heightForWidth(int w) const
{
    const int cols = qMax(1, m_columns(w));
    // Rounds up: 5 cells in 2 columns make 3 rows. At width 600 each cell is (600 - 12) / 2 = 294
    // wide.
    const int rows = (int(m_cells.size()) + cols - 1) / cols;
    const int cw = (w - (cols - 1) * 12) / cols;
    return rows * cellHeight(cw) + qMax(0, rows - 1) * 12;
}

QSize SectionGrid::sizeHint() const { return {600, heightForWidth(600)}; }

void SectionGrid::resizeEvent(QResizeEvent *) { place(); }

void SectionGrid::place()
{
    const int cols = qMax(1, m_columns(width()));
    const int cw = (width() - (cols - 1) * 12) / cols;
    const int ch = cellHeight(cw);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < m_cells.size(); ++i) {
        const int col = i % cols, row = i / cols;
        const int x = col * (cw + 12);
        m_cells[i]->setGeometry(rtl ? width() - x - cw : x, row * (ch + 12), cw, ch);
    }
}

} // namespace ui
