#pragma once

#include "data/records/models.h"
#include "printing/report.h"
#include "printing/report_tables.h"

#include <QList>
#include <QString>

// The statements of the branch's own books: a daily sheet, a transfer before
// and after it is made, the closures and the cost lists. Each reads through
// the store (RepoError passes on) and writes nothing.
namespace reports {

Report sheetReport(const models::Sheet &sheet);

// What the scope's transfer would move now.
TransferContent pendingContent(models::TransferScope scope);
Report pendingTransferReport(models::TransferScope scope, const QString &date);
TransferContent transferContent(const models::Transfer &transfer);
Report transferReport(const models::Transfer &transfer);
// The transfer statement of some content: pending without a number.
Report transferStatement(models::TransferScope scope, const TransferContent &content, const QString &date,
                         const QString &title, const QString &number = {});
// "كشف الترحيل", "كشف ترحيل الجباية الإلكترونية", …
QString transferTitle(models::TransferScope scope);
// The transfers of one scope, oldest first, one row each with their sums.
ReportTable transfersTable(models::TransferScope scope, const QList<models::Transfer> &transfers,
                           const QString &caption);

// The cash book's closures cover the cash and the electronic books together.
Report closureReport(models::TransferScope scope, models::ClosureKind kind, const QString &from, const QString &to);
Report ordinaryClosure(models::ClosureKind kind, const QString &from, const QString &to);

// The costs a costs page lists, under the label of its filter.
Report costsReport(const QList<models::Cost> &costs, const QString &filterLabel);
Report readyCostsReport(const QList<models::Cost> &costs, models::TransferScope scope);

} // namespace reports
