#pragma once

#include "data/records/models.h"

#include <QWidget>

class QScrollArea;

namespace ui {

class RepoBuilder;

// The label of a tariff class in the lists' tables and totals.
QString listClassLabel(models::AccountType t);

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

struct ListsSheetData
{
    models::Sheet sheet;
    QList<models::Payment> payments;
    QList<models::Cost> costs;
    static ListsSheetData load(const QString &sheetId);
};

// The sheet of a channel without reader rows: card payments, or the costs
// of a violations book.
class ListsSheetPage : public QWidget
{
    Q_OBJECT

public:
    explicit ListsSheetPage(const QString &sheetId, QWidget *parent = nullptr);
    RepoBuilder *builder() const { return m_builder; }
    static bool costSheet(models::Channel c);
    static QList<QPair<QString, qint64>> stripItems(const ListsSheetData &data);
    static QStringList costCells(int position, const models::Cost &c);
    static QString costDetails(const models::Cost &c);

private:
    QString m_sheetId;
    RepoBuilder *m_builder;
};

// The content of a lists sheet; rebuilt on each load, the scroll kept.
class ListsSheetContent : public QWidget
{
    Q_OBJECT

public:
    ListsSheetContent(QWidget *page, const ListsSheetData &data, QWidget *parent = nullptr);
    bool update(const ListsSheetData &data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();
    QWidget *m_page;
    ListsSheetData m_data;
    bool m_wide = true;
    QWidget *m_addSlot;
    QScrollArea *m_scroll;
    QWidget *m_body;
};

} // namespace ui
