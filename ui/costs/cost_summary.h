#pragma once

#include "data/records/models.h"
#include "ui/frame/stat_grid.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace ui {

namespace cost_summary {

// The five part totals over `costs` (meter, labour, inspection, renaming,
// closing), all five also when they sum to 0.
QList<StatItem> costFieldStats(const QList<models::Cost> &costs);

// One row of the kinds card: the costs of one kind label.
struct CostKind
{
    QString label;
    int count = 0;
    qint64 total = 0;
    bool operator==(const CostKind &other) const = default;
};
// The kinds of `costs` in catalogue order; with `mergeClosing` the four
// account closings count as one "غلق".
QList<CostKind> costKinds(const QList<models::Cost> &costs, bool mergeClosing);

// The icon of a cost type's group.
QString groupIcon(models::CostGroup group);

} // namespace cost_summary

// How many costs of each kind and their sums, in catalogue order.
class CostKindsCard : public QWidget
{
    Q_OBJECT

public:
    CostKindsCard(const QList<models::Cost> &costs, const QString &title, const QString &emptyText,
                  bool mergeClosing, QWidget *parent = nullptr);
    QList<cost_summary::CostKind> kinds() const { return m_kinds; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<cost_summary::CostKind> m_kinds;
};

} // namespace ui
