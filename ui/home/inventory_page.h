#pragma once

#include "data/records/models.h"
#include "printing/report.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

// The annual inventory: the money transferred year by year over the six
// tariff classes, and one year's twelve months with its printable report.
// The screens read only their source's loaders, so the branch (over its
// store) and the management (over the backend) show the same pages.
namespace ui {

class RepoBuilder;
class YearCard;

using MonthLoads = QMap<QString, models::LoadSums>; // month key (yyyy-MM) -> amounts

struct InventorySource
{
    // Optional: the report of one month (yyyy-MM); when set, every month of
    // the year page opens its preview.
    std::function<QCoro::Task<reports::Report>(QString month)> monthReport;
    // What is counted ("الجباية", "التجاوزات").
    QString title;
    // The years to list, in the order shown.
    std::function<QCoro::Task<QList<int>>()> years;
    // The amounts transferred in each month of the year; a missing month is zero.
    std::function<QCoro::Task<MonthLoads>(int year)> loads;
    // Optional: whose inventory it is (a branch, a governorate); empty for
    // the branch's own.
    QString subject;
    // Whether `years` and `loads` ask the backend rather than the store: the
    // pages then load at their first show and at a reload, never at a store
    // notification.
    bool fromServer = false;
};

namespace inventory_page {

// The branch's own source over its store: the collection books (cash and
// electronic) or the violations books, whose months open their monthly report.
InventorySource branchInventory(bool overruns = false);

// The twelve month keys of a year, January first.
QStringList monthKeys(int year);

// One year's total per class: the sum over the whole map.
models::LoadSums yearSums(const MonthLoads &loads);

} // namespace inventory_page

// The list of years; `embedded`: only the body, for another screen's tab.
class InventoryPage : public QWidget
{
    Q_OBJECT

public:
    InventoryPage(InventorySource source, bool embedded, QWidget *parent = nullptr);

    struct Year
    {
        int year = 0;
        models::LoadSums sums;
    };
    // Asks the years, then each year's loads in turn, and sums each year.
    static QCoro::Task<QList<Year>> load(InventorySource source);

    const InventorySource &source() const { return m_source; }
    bool embedded() const { return m_embedded; }
    RepoBuilder *builder() const { return m_builder; }
    QList<YearCard *> cards() const;
    // Pushes the year's page (what a card's tap does).
    void openYear(int year);

private:
    QWidget *build(QWidget *parent, const QList<Year> &years);

    InventorySource m_source;
    bool m_embedded;
    RepoBuilder *m_builder;
    // The years the cards are made from; an update in place replaces them.
    std::shared_ptr<QList<Year>> m_years;
};

} // namespace ui
