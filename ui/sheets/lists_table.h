#pragma once

#include "data/records/models.h"

#include <QWidget>

namespace ui {

// One table of a sheet's payments: lines on wide windows, rows on narrow
// ones; edit and delete while the sheet is open. `page` is the screen the
// forms and confirmations belong to.
class ListsTable : public QWidget
{
    Q_OBJECT

public:
    ListsTable(QWidget *page, const models::Sheet &sheet, const QList<models::Payment> &payments, bool wide,
               QWidget *parent = nullptr);
    static QStringList headerCells();
    static const QList<int> &columnFlexes();
    static QStringList paymentCells(int position, const models::Payment &p);
    static QString phoneTitle(const models::Payment &p);
    static QString phoneDetails(const models::Payment &p);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace ui
