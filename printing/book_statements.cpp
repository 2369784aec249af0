/*
 * Builds the printable Arabic reports for daily sheets, transfers, closures and cost lists from
 * what Repo holds or the caller passes in. The report builders gather records, turn them into
 * ReportTable values, compose an intro sentence from fixed pieces, and hand file name, info pairs,
 * tables, title and options to report(). Both transfer reports meet in transferStatement, which
 * tells a pending transfer from a made one by its empty number. closureReport covers one scope,
 * except that it passes the cash scope on to ordinaryClosure, which joins cash and electronic.
 */
#include "printing/book_statements.h"

#include "core/format.h"
#include "data/store/repo.h"

#include <algorithm>

using namespace models;

namespace reports {

namespace {

// Built on the first call and returned by reference afterwards. The phrase ends in a space because
// callers append the next words directly.
const QString &intro0()
{
    static const QString s = QStringLiteral("ندرج لكم ");
    return s;
}

// The title heads the report, while the subject is worded to continue the intro sentence; the two
// coincide for the cost channels.
struct SheetKind
{
    QString title;
    QString subject;
};

// There is no default case, so a compiler that checks enum switches can point at a Channel added
// without wording; such a value would get two empty strings.
SheetKind sheetKind(Channel c)
{
    switch (c) {
    case Channel::cash:
        return {QStringLiteral("الجباية اليومية"), QStringLiteral("مبلغ الجباية اليومي")};
    case Channel::eReaders:
    case Channel::ePayments:
        return {QStringLiteral("الجباية الإلكترونية اليومية"), QStringLiteral("مبلغ الجباية الإلكترونية اليومي")};
    case Channel::overruns:
        return {QStringLiteral("التجاوزات اليومية"), QStringLiteral("مبلغ التجاوزات اليومي")};
    case Channel::eOverruns:
        return {QStringLiteral("التجاوزات الإلكترونية اليومية"), QStringLiteral("مبلغ التجاوزات الإلكترونية اليومي")};
    case Channel::overrunCosts:
        return {QStringLiteral("كلف التجاوزات اليومية"), QStringLiteral("كلف التجاوزات اليومية")};
    case Channel::eOverrunCosts:
        return {QStringLiteral("كلف التجاوزات الإلكترونية اليومية"),
                QStringLiteral("كلف التجاوزات الإلكترونية اليومية")};
    }
    return {};
}

// Only reverses, without comparing dates: the result is oldest first as long as Repo::transfers
// gives the newest first, so a change of that order must be matched here. The list comes in by
// value, which leaves the caller's own as it was.
QList<Transfer> oldestFirst(QList<Transfer> transfers)
{
    std::reverse(transfers.begin(), transfers.end());
    return transfers;
}

// The emptiness test comes first because last() needs at least one column.
bool endsWithCount(const ReportTable &t) { return !t.columns.isEmpty() && t.columns.last() == countColumn(); }

} // namespace

// The channel picks both the wording and the tables: electronic payments show payments alone, the
// two cost channels a single costs table, and the rest join reader totals with payments.
Report sheetReport(const Sheet &sheet)
{
    Repo &repo = Repo::instance();
    const SheetKind kind = sheetKind(sheet.channel);
    QList<ReportTable> tables;
    switch (sheet.channel) {
    case Channel::ePayments:
        tables = paymentsTables(repo.payments(sheet.id));
        break;
    case Channel::overrunCosts:
    case Channel::eOverrunCosts:
        tables = {costsTable(repo.sheetCosts(sheet.id))};
        break;
    // A channel added later also lands here until it gets a case of its own.
    default: {
        const QList<ReaderTotal> totals = repo.sheetReaderTotalsUnheld(sheet.id);
        tables = cashTables(totals, repo.payments(sheet.id));
    }
    }
    ReportOptions options;
    options.intro = intro0() + kind.subject + ofBranch() + QStringLiteral(" ل") + format::dayFormal(sheet.date);
    return report(QStringLiteral("varnod_") + code(sheet.channel) + QLatin1Char('_') + sheet.date,
                  {{QStringLiteral("التاريخ"), format::dayLabel(sheet.date)}}, tables, kind.title, options);
}

// The overrun scopes read their costs through a query of their own, while cash and electronic
// share readyCosts. A further overrun scope has to be added to the violations test, or it would
// read its costs from readyCosts.
TransferContent pendingContent(TransferScope scope)
{
    Repo &repo = Repo::instance();
    TransferContent content;
    content.sheets = repo.readySheets(scope);
    content.readerTotals = repo.readyReaderTotals(scope);
    content.payments = repo.readyPayments(scope);
    const bool violations = scope == TransferScope::overruns || scope == TransferScope::eOverruns;
    content.costs = violations ? repo.readyOverrunCosts(scope) : repo.readyCosts(scope);
    return content;
}

// Fills the same four parts as pendingContent, but by the id of a stored transfer, so both states
// can go through transferStatement. The costs need no split by scope, since the id selects them.
TransferContent transferContent(const Transfer &transfer)
{
    Repo &repo = Repo::instance();
    TransferContent content;
    content.sheets = repo.transferSheets(transfer.id);
    content.readerTotals = repo.transferReaderTotals(transfer.id);
    content.payments = repo.transferPayments(transfer.id);
    content.costs = repo.transferCosts(transfer.id);
    return content;
}

QString transferTitle(TransferScope scope)
{
    switch (scope) {
    case TransferScope::cash:
        return QStringLiteral("كشف الترحيل");
    case TransferScope::electronic:
        return QStringLiteral("كشف ترحيل الجباية الإلكترونية");
    case TransferScope::overruns:
        return QStringLiteral("كشف ترحيل التجاوزات");
    case TransferScope::eOverruns:
        return QStringLiteral("كشف ترحيل التجاوزات الإلكترونية");
    }
    return {};
}

// An empty number selects the pending form: the intro and the info pairs leave the number out, and
// the date takes its place in the file name. With number 15 the name ends in "_transfer_15",
// without one in "_transfer_" and the date string.
Report transferStatement(TransferScope scope, const TransferContent &content, const QString &date,
                         const QString &title, const QString &number)
{
    const QString days = daysLabel(content.sheets);
    QString intro = intro0() + transferTitle(scope);
    if (!number.isEmpty())
        intro += QStringLiteral(" المرقم ") + number;
    intro += ofBranch() + QStringLiteral(" بتاريخ ") + format::dayShort(date);
    // Without sheets the intro drops its phrase about the days, while the info pair for them is
    // still added below.
    if (!content.sheets.isEmpty())
        intro += QStringLiteral(" عن ") + days;

    QList<InfoPair> info;
    if (!number.isEmpty())
        info.append({QStringLiteral("رقم الترحيل"), number});
    info.append({QStringLiteral("تاريخ الترحيل"), format::dayShort(date)});
    info.append({QStringLiteral("الأيام"), days});

    QList<ReportTable> tables;
    // Tables that end in the count column go through countAfterName; the others are appended
    // unchanged, in the order cashTables gave them.
    for (const ReportTable &t : cashTables(content.readerTotals, content.payments, content.costs))
        tables.append(endsWithCount(t) ? countAfterName(t) : t);

    ReportOptions options;
    options.intro = intro;
    return report(QStringLiteral("varnod_") + name(scope) + QStringLiteral("_transfer_") +
                      (number.isEmpty() ? date : number),
                  info, tables, title, options);
}

// Leaves the number out, so its empty default selects the pending form. The content is read at the
// time of the call, and a later call can show other records.
Report pendingTransferReport(TransferScope scope, const QString &date)
{
    return transferStatement(scope, pendingContent(scope), date,
                             transferTitle(scope) + QStringLiteral(" (قبل الترحيل)"));
}

Report transferReport(const Transfer &transfer)
{
    return transferStatement(transfer.scope, transferContent(transfer), transfer.date, transferTitle(transfer.scope),
                             transfer.number());
}

// Keeps the order it is given and numbers the rows from 1, so the closures sort out the order with
// oldestFirst beforehand.
ReportTable transfersTable(TransferScope scope, const QList<Transfer> &transfers, const QString &caption)
{
    QList<QStringList> rows;
    // The sums stay integers and are formatted only when written to a cell, so the footer adds
    // amounts and not formatted text.
    qint64 collected = 0, costs = 0;
    int k = 0;
    for (const Transfer &t : transfers) {
        // Costs are added to the collected money, not taken off it: readers 700, lists 300 and
        // costs 50 give the cells 1000, 50 and 1050.
        const qint64 money = t.readersTotal + t.listsTotal;
        rows.append({QString::number(++k), format::dayLabel(t.date), t.number(), format::money(money),
                     format::money(t.costsTotal), format::money(money + t.costsTotal)});
        collected += money;
        costs += t.costsTotal;
    }
    // Rows and footer hold six cells in the order of these columns. The footer's blank strings
    // keep the sums under their own headings, so a new column needs a cell in both.
    return ReportTable(caption,
                       {{QStringLiteral("ت"), 0.5, true},
                        {QStringLiteral("تاريخ الترحيل"), 1.6, false},
                        {QStringLiteral("رقم الترحيل"), 1.2, true},
                        {heading(scope), 1.4, true},
                        {QStringLiteral("الكلف"), 1.3, true},
                        {QStringLiteral("المجموع"), 1.5, true}},
                       rows,
                       QStringList{QString(), QStringLiteral("المجموع"), QString(), format::money(collected),
                                   format::money(costs), format::money(collected + costs)});
}

// The cash scope leaves before anything is read, because its closure also takes in the electronic
// books. The electronic scope asked for by itself stays here and covers only its own transfers.
Report closureReport(TransferScope scope, ClosureKind kind, const QString &from, const QString &to)
{
    if (scope == TransferScope::cash)
        return ordinaryClosure(kind, from, to);
    Repo &repo = Repo::instance();
    const QList<Transfer> transfers = oldestFirst(repo.transfers(scope, from, to));
    const QString range = format::rangeLabel(from, to);
    const QString n = QString::number(transfers.size());

    QList<ReportTable> tables{transfersTable(scope, transfers, QStringLiteral("الترحيلات"))};
    tables += readersTables(repo.rangeReaderTotals(from, to, scope), QStringLiteral("مبالغ قارئي المقياس"));
    tables.append(listsByType(repo.rangePayments(from, to, scope)));
    tables.append(costsByType(repo.rangeCosts(from, to, scope)));

    ReportOptions options;
    options.intro = intro0() + label(kind) + ofBranch() + QStringLiteral(" للمدة ") + range +
                    QStringLiteral(" وعدد الترحيلات ") + n;
    return report(QStringLiteral("varnod_") + name(scope) + QLatin1Char('_') + name(kind) + QLatin1Char('_') + from +
                      QLatin1Char('_') + to,
                  {{QStringLiteral("المدة"), range}, {QStringLiteral("عدد الترحيلات"), n}}, tables,
                  QStringLiteral("كشف ") + label(kind) + QStringLiteral(" — ") + label(scope), options);
}

// Transfers are kept apart by scope, since each gets its own table and count, while reader totals,
// payments and costs of both scopes feed joint tables.
Report ordinaryClosure(ClosureKind kind, const QString &from, const QString &to)
{
    Repo &repo = Repo::instance();
    const QList<Transfer> cash = oldestFirst(repo.transfers(TransferScope::cash, from, to));
    const QList<Transfer> electronic = oldestFirst(repo.transfers(TransferScope::electronic, from, to));
    // One call names both scopes for the readers; payments and costs are read per scope and
    // concatenated, cash first.
    const QList<ReaderTotal> readers =
        repo.rangeReaderTotals(from, to, TransferScope::cash, {TransferScope::cash, TransferScope::electronic});
    const QList<Payment> payments = repo.rangePayments(from, to, TransferScope::cash) +
                                    repo.rangePayments(from, to, TransferScope::electronic);
    const QList<Cost> costs =
        repo.rangeCosts(from, to, TransferScope::cash) + repo.rangeCosts(from, to, TransferScope::electronic);
    const QString range = format::rangeLabel(from, to);

    QList<ReportTable> tables = readersTables(readers, QStringLiteral("مبالغ قارئي المقياس — النقدي والإلكتروني"));
    tables.append(transfersTable(TransferScope::cash, cash, QStringLiteral("ترحيلات الجباية النقدية")));
    // The cash table is printed even without rows, the electronic one only when it has transfers.
    // The info pairs still show an electronic count of 0.
    if (!electronic.isEmpty())
        tables.append(
            transfersTable(TransferScope::electronic, electronic, QStringLiteral("ترحيلات الجباية الإلكترونية")));
    tables.append(listsByType(payments));
    tables.append(costsByType(costs));

    ReportOptions options;
    // The intro gives the joint count and the info pairs give the parts: 3 cash and 2 electronic
    // transfers read as 5 here, then as 3 and 2.
    options.intro = intro0() + label(kind) + ofBranch() + QStringLiteral(" للمدة ") + range +
                    QStringLiteral(" — الجباية النقدية والإلكترونية — وعدد الترحيلات ") +
                    QString::number(cash.size() + electronic.size());
    return report(QStringLiteral("varnod_cash_electronic_") + name(kind) + QLatin1Char('_') + from + QLatin1Char('_') +
                      to,
                  {{QStringLiteral("المدة"), range},
                   {QStringLiteral("ترحيلات النقدي"), QString::number(cash.size())},
                   {QStringLiteral("ترحيلات الإلكتروني"), QString::number(electronic.size())}},
                  tables, QStringLiteral("كشف ") + label(kind) + QStringLiteral(" — النقدي والإلكتروني"), options);
}

// Prints the list exactly as passed, without reading the store. The filter label is shown in the
// intro and the info pairs but does not select anything.
Report costsReport(const QList<Cost> &costs, const QString &filterLabel)
{
    const QString n = QString::number(costs.size());
    ReportOptions options;
    options.intro = intro0() + QStringLiteral("الكلف المسجّلة") + ofBranch() + QStringLiteral(" (") + filterLabel +
                    QStringLiteral(") وعددها ") + n + QStringLiteral(" كلفة");
    return report(QStringLiteral("varnod_costs_") + format::todayKey(),
                  {{QStringLiteral("الكلف"), filterLabel}, {QStringLiteral("العدد"), n}}, {costsTable(costs)},
                  QStringLiteral("جدول الكلف المسجّلة"), options);
}

// Only the electronic scope changes the wording; any other scope gets the plain one and shows up
// just in the file name. The same costs are printed twice, through costsByType and through
// costFields.
Report readyCostsReport(const QList<Cost> &costs, TransferScope scope)
{
    const bool electronic = scope == TransferScope::electronic;
    const QString n = QString::number(costs.size());
    ReportOptions options;
    options.intro = intro0() + (electronic ? QStringLiteral("الكلف الإلكترونية") : QStringLiteral("الكلف")) +
                    QStringLiteral(" المجهّزة للترحيل") + ofBranch() + QStringLiteral(" وعددها ") + n +
                    QStringLiteral(" كلفة");
    return report(QStringLiteral("varnod_ready_costs_") + name(scope) + QLatin1Char('_') + format::todayKey(),
                  {{QStringLiteral("عدد الكلف"), n}}, {costsByType(costs), costFields(costs)},
                  electronic ? QStringLiteral("الكلف الإلكترونية المجهّزة للترحيل")
                             : QStringLiteral("الكلف المجهّزة للترحيل"),
                  options);
}

} // namespace reports
