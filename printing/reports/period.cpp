/*
 * Builds the reports that cover a month, a year or a free period. The two monthly reader reports
 * fetch their figures from Repo, with PaySide deciding which transfer scopes are queried and how
 * the title reads; the others lay out data the caller passes in. Amounts per tariff class go
 * through readersTables or loadTables, and the result ends in report(). Months travel as text keys
 * such as "2024-03", used for ranges, lookups and names, and are turned into labels only for
 * print.
 */
#include "printing/reports/period.h"

#include "core/format.h"
#include "data/store/repo.h"
#include "printing/report_tables.h"

#include <zlib.h>

using namespace Qt::StringLiterals;

namespace reports {

namespace {

// Prints 0 as "0", where count() would leave it blank; the unnamed namespace keeps it apart from
// the function of the same name in oversight.cpp.
QString num(qint64 n) { return QString::number(n); }

} // namespace

const QList<PaySide> &paySides()
{
    // The list is kept by hand, so a new side must be added here as well as in the switches below.
    static const QList<PaySide> all{PaySide::cash, PaySide::electronic, PaySide::all};
    return all;
}

// Gives the plain Latin word used inside report names, so changing it changes the names of later
// prints.
QString name(PaySide side)
{
    switch (side) {
    case PaySide::cash:
        return QStringLiteral("cash");
    case PaySide::electronic:
        return QStringLiteral("electronic");
    // This case leaves the switch for the shared return, which gives the function a result on
    // every path. Having no default label lets a compiler warn when a new side is not handled.
    case PaySide::all:
        break;
    }
    return QStringLiteral("all");
}

// The short form for one side; sideText gives the longer phrase that fits into titles and intros.
QString label(PaySide side)
{
    switch (side) {
    case PaySide::cash:
        return u"نقدي"_s;
    case PaySide::electronic:
        return u"إلكتروني"_s;
    case PaySide::all:
        break;
    }
    return u"كلي"_s;
}

QString sideText(PaySide side)
{
    switch (side) {
    case PaySide::cash:
        return u"الجباية النقدية"_s;
    case PaySide::electronic:
        return u"الجباية الإلكترونية"_s;
    case PaySide::all:
        break;
    }
    return u"النقدية والإلكترونية"_s;
}

// Turns the printed choice into the scopes a query accepts. There is no single scope for both
// sides, so "all" becomes a list of two, and the list is never empty.
QList<models::TransferScope> scopes(PaySide side)
{
    using models::TransferScope;
    switch (side) {
    case PaySide::cash:
        return {TransferScope::cash};
    case PaySide::electronic:
        return {TransferScope::electronic};
    case PaySide::all:
        break;
    }
    return {TransferScope::cash, TransferScope::electronic};
}

Report monthlyReadersReport(const QString &month, PaySide side)
{
    const auto [from, to] = format::monthRange(month);
    // The first scope argument stays cash whichever side is chosen; only the list from scopes()
    // follows the side.
    const auto totals = Repo::instance().rangeReaderTotals(from, to, models::TransferScope::cash, scopes(side));
    const QString monthText = format::monthLabel(month);
    // Both side and month are in the name, so the prints for one month stay apart: electronic for
    // 2024-05 gives "varnod_month_electronic_2024-05".
    return report(u"varnod_month_"_s + name(side) + u'_' + month,
                  {{u"الشهر"_s, monthText}, {u"الجباية"_s, sideText(side)}}, readersTables(totals),
                  u"الكشف الشهري لكل العدادين — "_s + sideText(side),
                  {.intro = u"ندرج لكم مبالغ قارئي المقياس"_s + ofBranch() + u" لشهر "_s + monthText + u" — "_s +
                            sideText(side)});
}

Report monthlyReaderReport(const models::Reader &reader, const QString &month, PaySide side)
{
    const auto [from, to] = format::monthRange(month);
    // The query goes by the reader's id; the name and seal number are used only for text and the
    // report's name.
    const auto entries = Repo::instance().readerByTransfer(reader.id, from, to, scopes(side));
    QList<LoadRow> rows;
    qint64 receipts = 0;
    for (const auto &e : entries) {
        // One row per entry returned, dated by its transfer. The single trailing cell pairs with
        // the one trailing column, countColumn().
        rows << LoadRow{{format::dayLabel(e.transfer.date)}, e.sums, {count(e.receipts)}};
        // Receipts are added here because loadTables takes the totals of trailing columns
        // ready-made, through trailTotals.
        receipts += e.receipts;
    }
    const QString monthText = format::monthLabel(month);
    // The seal is typed text; the preview's save makes the name safe for a file.
    return report(u"varnod_reader_"_s + reader.sealNo + u'_' + month,
                  {{u"قارئ المقياس"_s, reader.name}, {u"رقم الختم"_s, reader.sealNo}, {u"الشهر"_s, monthText}},
                  loadTables({{u"تاريخ الترحيل"_s, 1.9, false}}, rows,
                             {.trail = {countColumn()}, .trailTotals = {num(receipts)}}),
                  u"الكشف الشهري لقارئ المقياس — "_s + sideText(side),
                  {.intro = u"ندرج لكم مبالغ قارئ المقياس "_s + reader.name + u" (ختم "_s + reader.sealNo +
                            u") لشهر "_s + monthText,
                   .signatures = QStringList{u"أمين الصندوق"_s, u"قارئ المقياس"_s, u"مسؤول المبيعات"_s}});
}

Report reservationsReport(bool overruns, const QString &period, const QList<models::ReservedAccount> &accounts,
                          const ReservationsOptions &options)
{
    const QString system = overruns ? u"التجاوزات"_s : u"الأصولي"_s;
    // The current branch is used only when the option is unset. An option set to an empty text
    // stays empty, and the intro then leaves out the branch phrase.
    const QString branchText = options.branch.value_or(branch());
    QList<ReportColumn> columns{{u"ت"_s, 0.45, true}, {u"رقم الحساب"_s, 1.6, true}, {u"اسم صاحب الحساب"_s, 2.6, false}};
    // The branch column depends on branchNames being given, and the loop below repeats the same
    // test so that rows and columns stay the same length.
    if (options.branchNames)
        columns << ReportColumn(u"الفرع"_s, 1.6, false);
    QList<QStringList> rows;
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        QStringList row{num(i + 1), accounts[i].accountNo, accounts[i].holder};
        // An id with no entry gives an empty name, so the account is still listed.
        if (options.branchNames)
            row << options.branchNames->value(accounts[i].branchId);
        rows << row;
    }
    // The name uses an English word for the system, while the header and title use the Arabic one.
    // This table has no totals row, as it holds no amounts.
    return report(u"varnod_01_"_s + (overruns ? u"overruns"_s : u"ordinary"_s) + u'_' + format::todayKey(),
                  {{u"المدة"_s, period}, {u"النظام"_s, system}, {u"عدد الحسابات"_s, num(accounts.size())}},
                  {ReportTable(std::nullopt, columns, rows)}, u"تقرير 01 — الحسابات المحجوزة ("_s + system + u')',
                  {.branch = options.branch,
                   .governorate = options.governorate,
                   .intro = u"ندرج لكم الحسابات التي حُجزت بالكلف"_s +
                            (branchText.isEmpty() ? QString() : u" لمبيعات "_s + branchText) + u" — "_s + period,
                   .signatures = options.signatures});
}

QString inventoryFileName(int year, const QString &subject)
{
    // CRC-32 rather than qHash, which is seeded anew in every process.
    const QByteArray bytes = subject.toUtf8();
    // The inner call with Z_NULL returns zlib's starting value, and the outer one runs over the
    // UTF-8 bytes. The subject "123456789" in 2024 gives "varnod_inventory_2024_3421780262": the
    // same subject and year give the same name in every run, in plain digits even for Arabic text.
    const quint32 crc = quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(bytes.constData()),
                                      uInt(bytes.size())));
    return u"varnod_inventory_"_s + num(year) + u'_' + QString::number(crc);
}

Report inventoryReport(const std::optional<QString> &branchName, const QMap<QString, models::LoadSums> &loads,
                       const QString &subject, int year)
{
    const QString today = format::todayKey();
    // Compares the first four characters of today's key with the year. A match prints "up to
    // today"; any other year, past or future, prints the full span from 1/1 to 31/12.
    const bool thisYear = today.left(4) == num(year);
    const QString period = thisYear ? u"لغاية "_s + format::dayFormal(today) : u"من 1/1 إلى 31/12"_s;
    QList<LoadRow> rows;
    // All twelve months get a row, including those still to come. The key must be built exactly as
    // the caller built the map's keys, since value() returns default sums for a missing key and a
    // mismatch would show up only as empty months.
    for (int m = 1; m <= 12; ++m) {
        const QString key = num(year) + u'-' + format::two(m);
        rows << LoadRow{{format::monthLabel(key)}, loads.value(key), {}};
    }
    return report(inventoryFileName(year, subject), {{u"السنة"_s, num(year)}, {u"المدة"_s, period}},
                  loadTables({{u"الشهر"_s, 1.7, false}}, rows), u"الجرد السنوي — "_s + subject,
                  {.branch = branchName,
                   .intro = u"ندرج لكم مبالغ "_s + subject + u" المرحّلة"_s +
                            (branchName ? u" لمبيعات "_s + *branchName : ofBranch()) + u" لسنة "_s + num(year) +
                            u" ("_s + period + u")، مجاميع لكل شهر"_s});
}

Report overrunsMonthReport(const QString &month, const models::OverrunsMonthSums &sums,
                           const std::optional<QString> &branchName, const std::optional<QString> &governorate)
{
    const QString monthText = format::monthLabel(month);
    // Two fixed rows, cash and electronic, so numbering is turned off.
    QList<ReportTable> tables = loadTables({{u"البيان"_s, 2.0, false}},
                                           {LoadRow{{u"التجاوزات النقدية"_s}, sums.cash, {}},
                                            LoadRow{{u"التجاوزات الإلكترونية"_s}, sums.electronic, {}}},
                                           {.caption = u"مبالغ القوائم"_s, .numbered = false});

    QList<QStringList> costRows;
    int n = 0;
    for (const CostFieldGroup &group : costFieldGroups()) {
        qint64 cash = 0, electronic = 0;
        // Several parts may feed one printed line: parts of 40 and 60 in cash print as 100. The
        // cash and electronic sides are looked up separately under the same part.
        for (models::CostPart part : group.parts) {
            cash += sums.costParts.value(part);
            electronic += sums.eCostParts.value(part);
        }
        costRows << QStringList{num(++n), group.label, cell(cash), cell(electronic), cell(cash + electronic)};
    }
    // This row holds numbers of costs, not money, so it has no row number and must stay out of the
    // totals.
    costRows << QStringList{QString(), u"عدد الكلف"_s, count(sums.costCount), count(sums.eCostCount),
                            count(sums.costCount + sums.eCostCount)};
    // The totals come from the methods of sums and not from adding the rows above, so the two
    // agree only while costFieldGroups() and those methods cover the same parts.
    tables << ReportTable(u"تفاصيل الكلف"_s,
                          {{u"ت"_s, 0.5, true},
                           {u"البيان"_s, 2.4, false},
                           {u"النقدية"_s, 1.5, true},
                           {u"الإلكترونية"_s, 1.5, true},
                           {u"المجموع"_s, 1.6, true}},
                          costRows,
                          QStringList{QString(), u"مجموع الكلف"_s, format::money(sums.cashCostTotal()),
                                      format::money(sums.eCostTotal()), format::money(sums.costTotal())});

    // Brings lists and costs together by side: cash lists of 500 and cash costs of 80 end as 580.
    // Amounts here use money directly, so a zero is printed and not left blank.
    tables << ReportTable(
        u"المبلغ الكلي"_s,
        {{u"البيان"_s, 2.4, false}, {u"النقدية"_s, 1.5, true}, {u"الإلكترونية"_s, 1.5, true}, {u"المجموع"_s, 1.6, true}},
        {{u"مجموع مبالغ القوائم"_s, format::money(sums.cash.total()), format::money(sums.electronic.total()),
          format::money(sums.lists().total())},
         {u"مجموع الكلف"_s, format::money(sums.cashCostTotal()), format::money(sums.eCostTotal()),
          format::money(sums.costTotal())}},
        QStringList{u"المبلغ الكلي"_s, format::money(sums.cash.total() + sums.cashCostTotal()),
                    format::money(sums.electronic.total() + sums.eCostTotal()), format::money(sums.total())});

    // The header repeats the grand total from sums.total(), the same call that fills the last cell
    // of the table above, so the two can't differ.
    return report(u"varnod_overruns_month_"_s + month,
                  {{u"الشهر"_s, monthText}, {u"المبلغ الكلي"_s, format::moneyIqd(sums.total())}}, tables,
                  u"التقرير الشهري للتجاوزات — "_s + monthText,
                  {.branch = branchName,
                   .governorate = governorate,
                   .intro = u"ندرج لكم التقرير الشهري للتجاوزات النقدية والإلكترونية"_s +
                            (branchName ? u" لمبيعات "_s + *branchName : ofBranch()) + u" لشهر "_s + monthText +
                            u"، مبالغ القوائم وتفاصيل الكلف ومجموعهما"_s});
}

} // namespace reports
