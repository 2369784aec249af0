#pragma once

#include "ui/frame/count_up.h"

#include <QSet>
#include <QWidget>

class QLabel;

namespace ui {

using LabelledAmount = QPair<QString, qint64>;

// The dark totals card: the last item is the grand total.
class TotalsStrip : public QWidget
{
    Q_OBJECT

public:
    TotalsStrip(const QList<LabelledAmount> &items, const QSet<int> &counts = {}, QWidget *parent = nullptr);
    // Other amounts under the same labels, in place (each figure counts from
    // the one shown); false, changing nothing, when the labels differ.
    bool setItems(const QList<LabelledAmount> &items);
    // Whether the items flow in one wrapping row at this inner width.
    static bool wraps(qreal innerWidth, int items);
    // Rows of the narrow layout: items per row for the non-total items
    // (three or fewer in one row, else two a row).
    static QList<int> narrowRows(int items);
    // The same with `perRow` in a row (the last row may hold fewer).
    static QList<int> narrowRows(int items, int perRow);
    // Items a row in the narrow layout at this inner width: as many as the
    // layout takes, fewer while a figure would need to shrink below the
    // legible size in its share.
    int narrowPerRow(qreal innerWidth) const;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QList<CountUp *> amounts() const { return m_amounts; }
    // The grand total of the narrow layout (hidden in the wrapping one).
    CountUp *grandTotal() const { return m_totalAmount; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static constexpr qreal narrowAmountPx = 15.5;
    int place(int width, bool apply) const;
    QList<LabelledAmount> m_items;
    QSet<int> m_counts;
    QList<QLabel *> m_labels;
    QList<CountUp *> m_amounts; // per item, wide-layout fonts
    QLabel *m_totalLabel;
    CountUp *m_totalAmount;
};

} // namespace ui
