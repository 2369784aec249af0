#pragma once

#include "data/records/models.h"

#include <QPair>
#include <QWidget>

namespace ui {

// A sheet's payments: the ordinary table, and the high-load payments in a
// table of their own under a heading when there are any.
class ListsCard : public QWidget
{
    Q_OBJECT

public:
    ListsCard(QWidget *page, const models::Sheet &sheet, const QList<models::Payment> &payments, bool wide,
              QWidget *parent = nullptr);
    // The payments of the two tables, in the given order.
    static QPair<QList<models::Payment>, QList<models::Payment>> split(const QList<models::Payment> &payments);
};

} // namespace ui
