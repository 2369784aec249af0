#pragma once

#include "data/records/models.h"

#include <QWidget>

namespace ui {

class RepoBuilder;

// The label of a tariff class in the lists' tables and totals.
QString listClassLabel(models::AccountType t);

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

} // namespace ui
