#pragma once

#include "data/records/models.h"
#include "printing/report.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The tables most statements share: amounts per tariff class for a list of
// people, the cash-box lists, lists and costs counted by kind, the cost-part
// sums, and the contents of one transfer. Cells arrive formatted.
namespace reports {

// What a transfer holds, or will hold when it is made.
struct TransferContent
{
    QList<models::Sheet> sheets;
    QList<models::ReaderTotal> readerTotals;
    QList<models::Payment> payments;
    QList<models::Cost> costs;

    qint64 readersTotal() const;
    qint64 listsTotal() const;
    qint64 costsTotal() const;
    // The collected money, without costs.
    qint64 cashTotal() const { return readersTotal() + listsTotal(); }
    bool operator==(const TransferContent &other) const = default;
};

// One summed cost field: its label and the parts it adds up.
struct CostFieldGroup
{
    QString label;
    QList<models::CostPart> parts;
};
// "قيمة المقياس", "أجور العمل", "أجور الكشف", "إبدال الاسم", "الغلق".
const QList<CostFieldGroup> &costFieldGroups();

// The receipts column "عدد القوائم" that ends the cash and readers tables;
// the transfer statement finds those tables by it.
const ReportColumn &countColumn();

// money(v), or empty for 0.
QString cell(qint64 v);
// n in decimal, or empty for 0.
QString count(qint64 n);

template <typename T>
qint64 sumOf(const QList<T> &items, const std::function<qint64(const T &)> &amount)
{
    qint64 total = 0;
    for (const T &item : items)
        total += amount(item);
    return total;
}

// One row of a load table: the cells before the classes, the six amounts,
// the cells after them.
struct LoadRow
{
    QStringList lead;
    models::LoadSums sums;
    QStringList trail;
};

struct LoadOptions
{
    std::optional<QString> caption{};
    QList<QStringList> extra{}; // rows after the input rows, unchanged
    qint64 extraTotal = 0;    // what the extra rows add to the totals
    QString highTitle = QStringLiteral("جدول الأحمال العالية");
    bool numbered = true;
    QList<ReportColumn> trail{};
    QStringList trailTotals{};
    bool whole = true;
};

// The main table of the four ordinary classes; with high-load amounts also
// the high-load table and (when `whole`) the table of both totals.
QList<ReportTable> loadTables(const QList<ReportColumn> &lead, const QList<LoadRow> &rows,
                              const LoadOptions &options = {});
QList<ReportTable> readersTables(const QList<models::ReaderTotal> &readerTotals,
                                 const std::optional<QString> &caption = std::nullopt);
// The tables of one sheet or transfer: the readers with the cash box (and
// the cost fields when `costs` is given, even empty), then the cash box by
// cashier.
QList<ReportTable> cashTables(const QList<models::ReaderTotal> &readerTotals, const QList<models::Payment> &payments,
                              const std::optional<QList<models::Cost>> &costs = std::nullopt);
QList<ReportTable> paymentsTables(const QList<models::Payment> &payments);
ReportTable paymentsTable(const QList<models::Payment> &payments,
                          const std::optional<QString> &caption = std::nullopt);
ReportTable listsByType(const QList<models::Payment> &payments);
ReportTable costsTable(const QList<models::Cost> &costs);
ReportTable costsByType(const QList<models::Cost> &costs);
ReportTable costFields(const QList<models::Cost> &costs);
qint64 costField(const QList<models::Cost> &costs, const QList<models::CostPart> &parts);
models::LoadSums byLoad(const QList<models::Payment> &payments);
// Columns, rows and totals rearranged to: item 1, item 2, the last item,
// then items 3 to the second-to-last.
ReportTable countAfterName(const ReportTable &table);
// "—", one day, or the range and the number of distinct days.
QString daysLabel(const QList<models::Sheet> &sheets);

} // namespace reports
