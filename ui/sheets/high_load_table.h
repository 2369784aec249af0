#pragma once

#include "data/records/models.h"

#include <QWidget>

namespace ui {

class SheetLine;

// The separate table of the two high-load classes: one line per person or
// transfer with its industrial and commercial high-load amounts and their
// sum, then a totals line. Its trailing slots stay empty so that its columns
// line up with a sheet table above it.
class HighLoadTable : public QWidget
{
    Q_OBJECT

public:
    using Row = QPair<QStringList, models::LoadSums>;
    HighLoadTable(const QList<Row> &rows, const QStringList &headers, QWidget *parent = nullptr);

    static QList<int> flexes(int headers);
    static QStringList headerCells(const QStringList &headers);
    static QStringList rowCells(int position, const Row &row);
    static QStringList totalCells(const QList<Row> &rows, int headers);
    QList<SheetLine *> lines() const { return m_lines; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<SheetLine *> m_lines;
};

// format::money, empty for 0 (the data rows of the on-screen tables).
QString cellMoney(qint64 amount);

} // namespace ui
