#include "printing/reports/period.h"

#include "core/format.h"
#include "data/store/repo.h"
#include "printing/report_tables.h"

#include <quazip/quacrc32.h>

namespace reports {

namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }
QString num(qint64 n) { return QString::number(n); }

} // namespace

const QList<PaySide> &paySides()
{
    static const QList<PaySide> all{PaySide::cash, PaySide::electronic, PaySide::all};
    return all;
}

QString name(PaySide side)
{
    switch (side) {
    case PaySide::cash:
        return QStringLiteral("cash");
    case PaySide::electronic:
        return QStringLiteral("electronic");
    case PaySide::all:
        break;
    }
    return QStringLiteral("all");
}

QString label(PaySide side)
{
    switch (side) {
    case PaySide::cash:
        return S("نقدي");
    case PaySide::electronic:
        return S("إلكتروني");
    case PaySide::all:
        break;
    }
    return S("كلي");
}

QString sideText(PaySide side)
{
    switch (side) {
    case PaySide::cash:
        return S("الجباية النقدية");
    case PaySide::electronic:
        return S("الجباية الإلكترونية");
    case PaySide::all:
        break;
    }
    return S("النقدية والإلكترونية");
}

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
    const auto totals = Repo::instance().rangeReaderTotals(from, to, models::TransferScope::cash, scopes(side));
    const QString monthText = format::monthLabel(month);
    return report(S("varnod_month_") + name(side) + u'_' + month,
                  {{S("الشهر"), monthText}, {S("الجباية"), sideText(side)}}, readersTables(totals),
                  S("الكشف الشهري لكل العدادين — ") + sideText(side),
                  {.intro = S("ندرج لكم مبالغ قارئي المقياس") + ofBranch() + S(" لشهر ") + monthText + S(" — ") +
                            sideText(side)});
}

Report monthlyReaderReport(const models::Reader &reader, const QString &month, PaySide side)
{
    const auto [from, to] = format::monthRange(month);
    const auto entries = Repo::instance().readerByTransfer(reader.id, from, to, scopes(side));
    QList<LoadRow> rows;
    qint64 receipts = 0;
    for (const auto &e : entries) {
        rows << LoadRow{{format::dayLabel(e.transfer.date)}, e.sums, {count(e.receipts)}};
        receipts += e.receipts;
    }
    const QString monthText = format::monthLabel(month);
    // The seal is typed text; the preview's save makes the name safe for a file.
    return report(S("varnod_reader_") + reader.sealNo + u'_' + month,
                  {{S("قارئ المقياس"), reader.name}, {S("رقم الختم"), reader.sealNo}, {S("الشهر"), monthText}},
                  loadTables({{S("تاريخ الترحيل"), 1.9, false}}, rows,
                             {.trail = {countColumn()}, .trailTotals = {num(receipts)}}),
                  S("الكشف الشهري لقارئ المقياس — ") + sideText(side),
                  {.intro = S("ندرج لكم مبالغ قارئ المقياس ") + reader.name + S(" (ختم ") + reader.sealNo +
                            S(") لشهر ") + monthText,
                   .signatures = QStringList{S("أمين الصندوق"), S("قارئ المقياس"), S("مسؤول المبيعات")}});
}

Report reservationsReport(bool overruns, const QString &period, const QList<models::ReservedAccount> &accounts,
                          const ReservationsOptions &options)
{
    const QString system = overruns ? S("التجاوزات") : S("الأصولي");
    const QString branchText = options.branch.value_or(branch());
    QList<ReportColumn> columns{{S("ت"), 0.45, true}, {S("رقم الحساب"), 1.6, true}, {S("اسم صاحب الحساب"), 2.6, false}};
    if (options.branchNames)
        columns << ReportColumn(S("الفرع"), 1.6, false);
    QList<QStringList> rows;
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        QStringList row{num(i + 1), accounts[i].accountNo, accounts[i].holder};
        if (options.branchNames)
            row << options.branchNames->value(accounts[i].branchId);
        rows << row;
    }
    return report(S("varnod_01_") + (overruns ? S("overruns") : S("ordinary")) + u'_' + format::todayKey(),
                  {{S("المدة"), period}, {S("النظام"), system}, {S("عدد الحسابات"), num(accounts.size())}},
                  {ReportTable(std::nullopt, columns, rows)}, S("تقرير 01 — الحسابات المحجوزة (") + system + u')',
                  {.branch = options.branch,
                   .governorate = options.governorate,
                   .intro = S("ندرج لكم الحسابات التي حُجزت بالكلف") +
                            (branchText.isEmpty() ? QString() : S(" لمبيعات ") + branchText) + S(" — ") + period,
                   .signatures = options.signatures});
}

QString inventoryFileName(int year, const QString &subject)
{
    // CRC-32 rather than qHash, which is seeded anew in every process.
    const quint32 crc = QuaCrc32().calculate(subject.toUtf8());
    return S("varnod_inventory_") + num(year) + u'_' + QString::number(crc);
}

Report inventoryReport(const std::optional<QString> &branchName, const QMap<QString, models::LoadSums> &loads,
                       const QString &subject, int year)
{
    const QString today = format::todayKey();
    const bool thisYear = today.left(4) == num(year);
    const QString period = thisYear ? S("لغاية ") + format::dayFormal(today) : S("من 1/1 إلى 31/12");
    QList<LoadRow> rows;
    for (int m = 1; m <= 12; ++m) {
        const QString key = num(year) + u'-' + format::two(m);
        rows << LoadRow{{format::monthLabel(key)}, loads.value(key), {}};
    }
    return report(inventoryFileName(year, subject), {{S("السنة"), num(year)}, {S("المدة"), period}},
                  loadTables({{S("الشهر"), 1.7, false}}, rows), S("الجرد السنوي — ") + subject,
                  {.branch = branchName,
                   .intro = S("ندرج لكم مبالغ ") + subject + S(" المرحّلة") +
                            (branchName ? S(" لمبيعات ") + *branchName : ofBranch()) + S(" لسنة ") + num(year) +
                            S(" (") + period + S(")، مجاميع لكل شهر")});
}

Report overrunsMonthReport(const QString &month, const models::OverrunsMonthSums &sums,
                           const std::optional<QString> &branchName, const std::optional<QString> &governorate)
{
    const QString monthText = format::monthLabel(month);
    QList<ReportTable> tables = loadTables({{S("البيان"), 2.0, false}},
                                           {LoadRow{{S("التجاوزات النقدية")}, sums.cash, {}},
                                            LoadRow{{S("التجاوزات الإلكترونية")}, sums.electronic, {}}},
                                           {.caption = S("مبالغ القوائم"), .numbered = false});

    QList<QStringList> costRows;
    int n = 0;
    for (const CostFieldGroup &group : costFieldGroups()) {
        qint64 cash = 0, electronic = 0;
        for (models::CostPart part : group.parts) {
            cash += sums.costParts.value(part);
            electronic += sums.eCostParts.value(part);
        }
        costRows << QStringList{num(++n), group.label, cell(cash), cell(electronic), cell(cash + electronic)};
    }
    costRows << QStringList{QString(), S("عدد الكلف"), count(sums.costCount), count(sums.eCostCount),
                            count(sums.costCount + sums.eCostCount)};
    tables << ReportTable(S("تفاصيل الكلف"),
                          {{S("ت"), 0.5, true},
                           {S("البيان"), 2.4, false},
                           {S("النقدية"), 1.5, true},
                           {S("الإلكترونية"), 1.5, true},
                           {S("المجموع"), 1.6, true}},
                          costRows,
                          QStringList{QString(), S("مجموع الكلف"), format::money(sums.cashCostTotal()),
                                      format::money(sums.eCostTotal()), format::money(sums.costTotal())});

    tables << ReportTable(
        S("المبلغ الكلي"),
        {{S("البيان"), 2.4, false}, {S("النقدية"), 1.5, true}, {S("الإلكترونية"), 1.5, true}, {S("المجموع"), 1.6, true}},
        {{S("مجموع مبالغ القوائم"), format::money(sums.cash.total()), format::money(sums.electronic.total()),
          format::money(sums.lists().total())},
         {S("مجموع الكلف"), format::money(sums.cashCostTotal()), format::money(sums.eCostTotal()),
          format::money(sums.costTotal())}},
        QStringList{S("المبلغ الكلي"), format::money(sums.cash.total() + sums.cashCostTotal()),
                    format::money(sums.electronic.total() + sums.eCostTotal()), format::money(sums.total())});

    return report(S("varnod_overruns_month_") + month,
                  {{S("الشهر"), monthText}, {S("المبلغ الكلي"), format::moneyIqd(sums.total())}}, tables,
                  S("التقرير الشهري للتجاوزات — ") + monthText,
                  {.branch = branchName,
                   .governorate = governorate,
                   .intro = S("ندرج لكم التقرير الشهري للتجاوزات النقدية والإلكترونية") +
                            (branchName ? S(" لمبيعات ") + *branchName : ofBranch()) + S(" لشهر ") + monthText +
                            S("، مبالغ القوائم وتفاصيل الكلف ومجموعهما")});
}

} // namespace reports
