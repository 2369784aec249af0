#pragma once

#include "data/records/models.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QLabel;

namespace ui {

// The costs of the month in five groups, their count and their sums.
class CostsCard : public QWidget
{
    Q_OBJECT

public:
    explicit CostsCard(const models::OverrunsMonthSums &sums, QWidget *parent = nullptr);
    // The texts of every line: header, the five groups, count, foot.
    QList<QStringList> lines() const;
    // The label of cell `cell` of line `line` (for its colour and weight).
    QLabel *cell(int line, int cell) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QList<QLabel *>> m_cells;
};

} // namespace ui
