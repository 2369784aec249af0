#pragma once

#include <QList>
#include <QWidget>

#include <functional>

namespace ui {

// Cells of equal width in rows, `gap` apart both ways; a cell is as high as
// its width over `aspect`, or its own height hint when `aspect` is 0.
class SectionGrid : public QWidget
{
    Q_OBJECT

public:
    using Columns = std::function<int(int width)>;
    SectionGrid(const QList<QWidget *> &cells, Columns columns, qreal aspect, QWidget *parent = nullptr);
    int columns() const { return m_columns(width()); }
    static int wideColumns(int bandWidth); // 3 from 900, 2 from 560, else 1
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }
    QList<QWidget *> cells() const { return m_cells; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int cellHeight(int cellWidth) const;
    void place();
    QList<QWidget *> m_cells;
    Columns m_columns;
    qreal m_aspect;
};

} // namespace ui
