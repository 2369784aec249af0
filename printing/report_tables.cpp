/*
 * Turns reader totals, payments and costs into ReportTable values: a caption, columns, rows of
 * finished text and an optional totals row. loadTables() is the shared builder for amounts split
 * by load class; readersTables() and cashTables() prepare its rows and options, while the other
 * builders fill a table directly. Cells match columns by position alone, so a column added or
 * moved in a builder needs the same change in its rows and its totals. Totals are summed from the
 * numbers, not from the printed cells. The only lasting state is a few constant column and group
 * definitions, each built on first use.
 */
#include "printing/report_tables.h"

#include "core/format.h"
#include "data/records/bills.h"
#include "data/records/cost_types.h"

#include <QMap>
#include <QSet>

#include <algorithm>

using namespace models;

namespace reports {

namespace {

QString money(qint64 v) { return format::money(v); }

// The label lists print for a tariff class: the high commercial class
// shares its short label with the commercial one.
QString typeLabel(AccountType t)
{
    return models::billTypeLabel(t);
}

// Main-table classes; high() takes the other two. The two must stay disjoint, because the closing
// table adds both totals and a class in both would be counted twice.
qint64 ordinary(const LoadSums &s) { return s.home + s.commercial + s.agricultural + s.government; }
qint64 high(const LoadSums &s) { return s.industrial + s.highCommercial; }

// Clamped because callers pass a column count minus one, and a negative size must not reach the
// list constructor.
QStringList blanks(qsizetype n) { return QStringList(QList<QString>(std::max<qsizetype>(n, 0))); }

const ReportColumn &numberColumn()
{
    static const ReportColumn c(QStringLiteral("ت"), 0.45, true);
    return c;
}

} // namespace

qint64 TransferContent::readersTotal() const
{
    return sumOf<ReaderTotal>(readerTotals, [](const ReaderTotal &t) { return t.total(); });
}

qint64 TransferContent::listsTotal() const
{
    return sumOf<Payment>(payments, [](const Payment &p) { return p.amount; });
}

qint64 TransferContent::costsTotal() const
{
    // Sums the amount of each cost, not its parts, so it includes whatever the amount covers
    // beyond the separate fee columns.
    return sumOf<Cost>(costs, [](const Cost &c) { return c.amount; });
}

// The fee lines shared by cashTables() and costFields(); list order is print order and sets the
// row numbers. The last group folds two parts into one line. A part placed in two groups would
// show up in both lines.
const QList<CostFieldGroup> &costFieldGroups()
{
    static const QList<CostFieldGroup> groups{
        {QStringLiteral("قيمة المقياس"), {CostPart::meter}},
        {QStringLiteral("أجور العمل"), {CostPart::labor}},
        {QStringLiteral("أجور الكشف"), {CostPart::inspection}},
        {QStringLiteral("إبدال الاسم"), {CostPart::rename}},
        {QStringLiteral("الغلق"), {CostPart::closeHome, CostPart::closeCommercial}},
    };
    return groups;
}

const ReportColumn &countColumn()
{
    static const ReportColumn c(QStringLiteral("عدد القوائم"), 0.8, true);
    return c;
}

// Zero prints as an empty cell so that body rows show only real figures. Totals rows mostly call
// money() directly and so still print a zero.
QString cell(qint64 v) { return v == 0 ? QString() : money(v); }
QString count(qint64 n) { return n == 0 ? QString() : QString::number(n); }

// Builds one to three tables: the main one, a second for high loads when a row has them, and a
// closing sum of both. Each row's lead and trail must have as many cells as the lead columns and
// options.trail. A row with 1000 home and 500 industrial shows 1000 in the main table and 500 in
// the second.
QList<ReportTable> loadTables(const QList<ReportColumn> &lead, const QList<LoadRow> &rows, const LoadOptions &options)
{
    QList<LoadSums> all;
    for (const LoadRow &r : rows)
        all.append(r.sums);
    const LoadSums s = LoadSums::sum(all);
    const qsizetype leads = lead.size();

    QList<ReportColumn> columns;
    if (options.numbered)
        columns.append(numberColumn());
    columns += lead;
    columns += QList<ReportColumn>{{QStringLiteral("المنزلي"), 1.5, true},
                                   {QStringLiteral("التجاري"), 1.5, true},
                                   {QStringLiteral("الزراعي"), 1.35, true},
                                   {QStringLiteral("الحكومي"), 1.35, true},
                                   {QStringLiteral("الكلي"), 1.7, true}};
    columns += options.trail;

    QList<QStringList> cells;
    int k = 0;
    // No row is dropped here: one with nothing but high loads still appears with blank figures,
    // which keeps its number and its trailing count in the main table.
    for (const LoadRow &r : rows) {
        QStringList row;
        if (options.numbered)
            row.append(QString::number(++k));
        row += r.lead;
        row += QStringList{cell(r.sums.home), cell(r.sums.commercial), cell(r.sums.agricultural),
                           cell(r.sums.government), cell(ordinary(r.sums))};
        row += r.trail;
        cells.append(row);
    }
    // Extra rows go in as given, so the caller must supply a cell for each column, including the
    // number and trailing columns. Their amounts are not part of s and reach the totals only
    // through options.extraTotal.
    cells += options.extra;

    // The totals of both tables start the same way: the number column's
    // blank, "المجموع" under the first lead column, blanks under the rest.
    const auto totalsHead = [&]() {
        QStringList t;
        if (options.numbered)
            t.append(QString());
        t.append(QStringLiteral("المجموع"));
        t += blanks(leads - 1);
        return t;
    };
    // Kept as text because the closing table prints the same figure again as its first line.
    const QString mainTotal = money(ordinary(s) + options.extraTotal);
    QStringList totals = totalsHead();
    totals += QStringList{money(s.home), money(s.commercial), money(s.agricultural), money(s.government), mainTotal};
    totals += options.trailTotals;
    QList<ReportTable> out{ReportTable(options.caption, columns, cells, totals)};

    QList<QStringList> highRows;
    int h = 0;
    for (const LoadRow &r : rows) {
        // Rows without high loads are skipped, and h counts only those kept, so this table numbers
        // from 1 without gaps and its numbers can differ from those in the main table.
        if (high(r.sums) == 0)
            continue;
        QStringList row;
        if (options.numbered)
            row.append(QString::number(++h));
        // The trailing cells are left out here, as highColumns has no trailing columns; a receipt
        // count therefore appears once, in the main table.
        row += r.lead;
        row += QStringList{cell(r.sums.industrial), cell(r.sums.highCommercial), cell(high(r.sums))};
        highRows.append(row);
    }
    // With no high loads the main total is already the whole, so the closing table is left out
    // too, even when options.whole is set.
    if (highRows.isEmpty())
        return out;

    QList<ReportColumn> highColumns;
    if (options.numbered)
        highColumns.append(numberColumn());
    highColumns += lead;
    highColumns += QList<ReportColumn>{{QStringLiteral("صناعي"), 1.6, true},
                                       {QStringLiteral("تجاري"), 1.6, true},
                                       {QStringLiteral("الكلي"), 1.8, true}};
    const QString highTotal = money(high(s));
    QStringList highTotals = totalsHead();
    highTotals += QStringList{money(s.industrial), money(s.highCommercial), highTotal};
    out.append(ReportTable(options.highTitle, highColumns, highRows, highTotals));

    // The grand total is taken from s.total() rather than from the two lines above it. They agree
    // as long as total() covers the same six classes as ordinary() and high() together.
    if (options.whole)
        out.append(ReportTable(std::nullopt,
                               {{QStringLiteral("البيان"), 3.0, false}, {QStringLiteral("المبلغ"), 1.6, true}},
                               {{QStringLiteral("مجموع الجدول الرئيسي"), mainTotal},
                                {QStringLiteral("مجموع جدول الأحمال العالية"), highTotal}},
                               QStringList{QStringLiteral("المجموع الكلي"), money(options.extraTotal + s.total())}));
    return out;
}

// Two lead columns, name and seal number, so the totals row puts its label under the name and a
// blank under the seal number.
QList<ReportTable> readersTables(const QList<ReaderTotal> &readerTotals, const std::optional<QString> &caption)
{
    QList<LoadRow> rows;
    qint64 receipts = 0;
    for (const ReaderTotal &t : readerTotals) {
        rows.append({{t.name, t.sealNo}, t.sums, {count(t.receipts)}});
        receipts += t.receipts;
    }
    LoadOptions options;
    options.caption = caption;
    options.trail = {countColumn()};
    options.trailTotals = {QString::number(receipts)};
    return loadTables({{QStringLiteral("اسم قارئ المقياس"), 2.0, false}, {QStringLiteral("رقم الختم"), 0.9, true}},
                      rows, options);
}

QList<ReportTable> cashTables(const QList<ReaderTotal> &readerTotals, const QList<Payment> &payments,
                              const std::optional<QList<Cost>> &costs)
{
    // An absent costs list and an empty one differ: an empty one still adds the cash-box row and
    // the five fee lines, with blank amounts.
    const bool cashBox = !payments.isEmpty() || costs.has_value();
    QList<LoadRow> rows;
    qint64 receipts = 0;
    for (const ReaderTotal &t : readerTotals) {
        rows.append({{t.name}, t.sums, {count(t.receipts)}});
        receipts += t.receipts;
    }
    if (cashBox)
        rows.append({{QStringLiteral("الصندوق")}, byLoad(payments), {count(payments.size())}});

    LoadOptions first;
    first.caption = QStringLiteral("قارئو المقياس");
    first.trail = {countColumn()};
    first.trailTotals = {count(receipts + payments.size())};
    if (costs) {
        // Fee lines continue the numbering of the rows above: three readers and the cash box make
        // four rows, so the fees are numbered 5 to 9.
        int k = int(rows.size());
        for (const CostFieldGroup &g : costFieldGroups())
            first.extra.append({QString::number(++k), g.label, QString(), QString(), QString(), QString(),
                                cell(costField(*costs, g.parts)), QString()});
        // Taken from the cost amounts, not from the fee lines, so the lines add up to it only
        // where the grouped parts make up each cost's amount.
        first.extraTotal = sumOf<Cost>(*costs, [](const Cost &c) { return c.amount; });
    }
    const QList<ReportColumn> lead{{QStringLiteral("الاسم"), 2.0, false}};
    QList<ReportTable> out = loadTables(lead, rows, first);

    // Splits the cash-box row of the first table by cashier. These payments are already counted
    // there, so this is a breakdown and not a further sum.
    if (!payments.isEmpty()) {
        QStringList order;
        QMap<QString, QList<Payment>> groups;
        for (const Payment &p : payments) {
            const QString name = p.cashierName.isEmpty() ? QStringLiteral("—") : p.cashierName;
            // QMap iterates in key order, so order keeps the cashiers as first met: payments by B,
            // A, B give B with 2 and then A with 1. The test must come before groups[name], which
            // inserts the key.
            if (!groups.contains(name))
                order.append(name);
            groups[name].append(p);
        }
        QList<LoadRow> byCashier;
        for (const QString &name : order)
            byCashier.append({{name}, byLoad(groups[name]), {QString::number(groups[name].size())}});
        LoadOptions second;
        second.caption = QStringLiteral("الصندوق");
        second.trail = {countColumn()};
        second.trailTotals = {QString::number(payments.size())};
        second.highTitle = QStringLiteral("الصندوق — جدول الأحمال العالية");
        // A closing grand total here would cover the cash box alone and could be taken for the
        // total of the whole report.
        second.whole = false;
        out += loadTables(lead, byCashier, second);
    }
    return out;
}

// Payments keep their order within each table, and each table numbers from 1. If all are
// separated, the first table is still returned, with no rows.
QList<ReportTable> paymentsTables(const QList<Payment> &payments)
{
    QList<Payment> plain, separated;
    for (const Payment &p : payments)
        (separate(p.accountType) ? separated : plain).append(p);
    if (separated.isEmpty())
        return {paymentsTable(payments)};
    return {paymentsTable(plain), paymentsTable(separated, QStringLiteral("جدول الأحمال العالية"))};
}

ReportTable paymentsTable(const QList<Payment> &payments, const std::optional<QString> &caption)
{
    // The cashier column appears when at least one payment names a cashier. Columns, rows and
    // totals each test this flag, giving six cells with it and five without. It is decided per
    // table, so the two tables of paymentsTables() can differ.
    const bool cashiers =
        std::any_of(payments.begin(), payments.end(), [](const Payment &p) { return !p.cashierName.isEmpty(); });
    QList<ReportColumn> columns{numberColumn()};
    if (cashiers)
        columns.append({QStringLiteral("أمين الصندوق"), 1.4, false});
    columns += QList<ReportColumn>{{QStringLiteral("اسم صاحب القائمة"), 1.9, false},
                                   {QStringLiteral("رقم الحساب"), 1.7, true},
                                   {QStringLiteral("نوع الحساب"), 1.2, true},
                                   {QStringLiteral("المبلغ"), 1.6, true}};
    QList<QStringList> rows;
    qint64 total = 0;
    int k = 0;
    for (const Payment &p : payments) {
        QStringList row{QString::number(++k)};
        if (cashiers)
            row.append(p.cashierName);
        row += QStringList{p.ownerName, p.accountNo, typeLabel(p.accountType), money(p.amount)};
        rows.append(row);
        total += p.amount;
    }
    QStringList totals{QString()};
    if (cashiers)
        totals.append(QString());
    totals += QStringList{QStringLiteral("المجموع (") + QString::number(payments.size()) + QStringLiteral(" قائمة)"),
                          QString(), QString(), money(total)};
    return ReportTable(caption, columns, rows, totals);
}

ReportTable listsByType(const QList<Payment> &payments)
{
    QList<QStringList> rows;
    qint64 total = 0;
    // One pass over the payments per type, so types without payments keep their row with blank
    // figures. The total adds up these rows while the count is payments.size(); the two match only
    // if accountTypes() lists each type once.
    for (AccountType t : accountTypes()) {
        qint64 n = 0, sum = 0;
        for (const Payment &p : payments) {
            if (p.accountType == t) {
                ++n;
                sum += p.amount;
            }
        }
        rows.append({typeLabel(t), count(n), cell(sum)});
        total += sum;
    }
    return ReportTable(QStringLiteral("القوائم حسب نوع الحساب"),
                       {{QStringLiteral("نوع الحساب"), 2.0, false},
                        {QStringLiteral("عدد القوائم"), 1.0, true},
                        {QStringLiteral("المبلغ"), 1.5, true}},
                       rows, QStringList{QStringLiteral("المجموع"), QString::number(payments.size()), money(total)});
}

ReportTable costsTable(const QList<Cost> &costs)
{
    QList<QStringList> rows;
    qint64 meter = 0, labor = 0, inspection = 0, total = 0;
    for (const Cost &c : costs) {
        // Only three parts have a column, while the last cell is the full amount. A cost with
        // meter 5000, labour 2000 and rename 1000, amount 8000, prints 5000, 2000, a blank and
        // 8000.
        rows.append({format::dayShort(c.date), c.name, c.accountNo, cell(c.part(CostPart::meter)),
                     cell(c.part(CostPart::labor)), cell(c.part(CostPart::inspection)), money(c.amount)});
        meter += c.part(CostPart::meter);
        labor += c.part(CostPart::labor);
        inspection += c.part(CostPart::inspection);
        total += c.amount;
    }
    return ReportTable(std::nullopt,
                       {{QStringLiteral("التاريخ"), 1.2, true},
                        {QStringLiteral("الاسم"), 2.0, false},
                        {QStringLiteral("رقم الحساب"), 1.6, true},
                        {QStringLiteral("قيمة المقياس"), 1.3, true},
                        {QStringLiteral("أجور العمل"), 1.2, true},
                        {QStringLiteral("أجور الكشف"), 1.2, true},
                        {QStringLiteral("المبلغ الكلي"), 1.35, true}},
                       rows,
                       QStringList{QStringLiteral("المجموع"), QString::number(costs.size()) + QStringLiteral(" كلفة"),
                                   QString(), money(meter), money(labor), money(inspection), money(total)});
}

ReportTable costsByType(const QList<Cost> &costs)
{
    QList<QStringList> rows;
    qint64 total = 0;
    for (const CostType &type : costTypes()) {
        qint64 n = 0, sum = 0;
        for (const Cost &c : costs) {
            // The stored type goes through CostType::of() first, so a cost is counted under the
            // type it resolves to, not under its raw value.
            if (CostType::of(c.type).type == type.type) {
                ++n;
                sum += c.amount;
            }
        }
        // Types without costs get no row. Numbering from rows.size() leaves no gaps: if only the
        // first and third types occur, they print as 1 and 2.
        if (n > 0)
            rows.append({QString::number(rows.size() + 1), type.label, QString::number(n), money(sum)});
        total += sum;
    }
    return ReportTable(QStringLiteral("الكلف حسب النوع"),
                       {{QStringLiteral("ت"), 0.45, true},
                        {QStringLiteral("نوع الكلفة"), 2.6, false},
                        {QStringLiteral("العدد"), 0.8, true},
                        {QStringLiteral("المبلغ"), 1.7, true}},
                       rows,
                       QStringList{QString(), QStringLiteral("المجموع"), QString::number(costs.size()), money(total)});
}

ReportTable costFields(const QList<Cost> &costs)
{
    QList<QStringList> rows;
    int k = 0;
    // Unlike costsByType(), lines with a zero sum stay, so the five lines keep fixed numbers from
    // one report to the next.
    for (const CostFieldGroup &g : costFieldGroups())
        rows.append({QString::number(++k), QStringLiteral("مجموع ") + g.label, cell(costField(costs, g.parts))});
    return ReportTable(QStringLiteral("المجاميع المالية"),
                       {{QStringLiteral("ت"), 0.5, true},
                        {QStringLiteral("البيان"), 3.0, false},
                        {QStringLiteral("المبلغ"), 1.5, true}},
                       rows,
                       QStringList{QString(), QStringLiteral("مجموع الكلف الكلي"),
                                   money(sumOf<Cost>(costs, [](const Cost &c) { return c.amount; }))});
}

// Adds the given parts over all costs: a home closing of 3000 in one cost and a commercial closing
// of 4000 in another give 7000. An empty list on either side gives 0.
qint64 costField(const QList<Cost> &costs, const QList<CostPart> &parts)
{
    qint64 total = 0;
    for (const Cost &c : costs)
        for (CostPart p : parts)
            total += c.part(p);
    return total;
}

// Carries amounts only, not how many payments there were, which is why cashTables() passes the
// list size separately as the count cell.
LoadSums byLoad(const QList<Payment> &payments)
{
    LoadSums s;
    for (const Payment &p : payments)
        s += LoadSums::of(p.accountType, p.amount);
    return s;
}

// Moves the last column to third place, in headings, rows and totals alike. It goes by position,
// so it suits tables that start with number and name and end with the count.
ReportTable countAfterName(const ReportTable &table)
{
    const auto move = [](const auto &items) {
        using List = std::decay_t<decltype(items)>;
        // With three items the last is already third, and with fewer there is nothing to move.
        if (items.size() < 4)
            return List(items);
        List out{items[0], items[1], items.last()};
        // Takes what lies between the second item and the last. Eight items 0 to 7 become 0, 1, 7,
        // 2, 3, 4, 5, 6.
        out += items.mid(2, items.size() - 3);
        return out;
    };
    QList<QStringList> rows;
    for (const QStringList &r : table.rows)
        rows.append(move(r));
    return ReportTable(table.caption, move(table.columns), rows,
                       table.totals ? std::optional<QStringList>(move(*table.totals)) : std::nullopt);
}

// The number in brackets counts distinct days that have a sheet, not the length of the range:
// sheets on the 3rd, 3rd and 5th give a range from the 3rd to the 5th with 2 days.
QString daysLabel(const QList<Sheet> &sheets)
{
    if (sheets.isEmpty())
        return QStringLiteral("—");
    QSet<QString> seen;
    QStringList days;
    for (const Sheet &s : sheets)
        if (!seen.contains(s.date)) {
            seen.insert(s.date);
            days.append(s.date);
        }
    // Dates are sorted as text, which puts them in time order only while the stored form runs from
    // year to day with fixed widths. first() and last() below depend on it.
    std::sort(days.begin(), days.end());
    if (days.size() == 1)
        return format::dayShort(days.first());
    return format::rangeLabel(days.first(), days.last()) + QStringLiteral(" (") + QString::number(days.size()) +
           QStringLiteral(" يوم)");
}

} // namespace reports
