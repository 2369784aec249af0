#pragma once

#include <QFont>
#include <QRectF>
#include <QStringList>
#include <QWidget>

namespace ui {

// One line of a statement table: cells by flex 1, 5, then 3 each.
class StatementRow : public QWidget
{
    Q_OBJECT

public:
    StatementRow(const QStringList &cells, bool header, bool dim = false, QWidget *parent = nullptr);
    QStringList cells() const { return m_cells; }
    bool header() const { return m_header; }
    bool dim() const { return m_dim; }
    static int flex(int index) { return index == 0 ? 1 : index == 1 ? 5 : 3; }
    // A cell's room and the text drawn in it, in the row's coordinates.
    QRectF cellBox(int index) const;
    QRectF textRect(int index) const;
    // Whether the cell's text is drawn: a figure only while shown whole.
    bool drawn(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont textFont() const;
    Qt::Alignment alignment(int index) const;
    QStringList m_cells;
    bool m_header;
    bool m_dim;
};

} // namespace ui
