#include "printing/reports/oversight.h"

#include "core/format.h"
#include "data/records/standings.h"
#include "printing/report_tables.h"

namespace reports {

namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }
QString num(qint64 n) { return QString::number(n); }

const QStringList &managementSignature()
{
    static const QStringList s{S("قسم المبيعات")};
    return s;
}

} // namespace

QString percentText(std::optional<double> percent)
{
    return percent ? QString::number(*percent, 'f', 1) + u'%' : QString();
}

namespace {

// Rankings and the monthly cycle share one table: a row per standing with
// its cycle, its transferred amount, its percentage and its grade.
ReportTable cycleTable(const QList<ReportColumn> &columns, const QList<CycleRow> &rows)
{
    QList<QStringList> cells;
    qint64 cycles = 0, transferred = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const CycleRow &r = rows[i];
        cells << QStringList{num(i + 1), r.branch, cell(r.cycle), cell(r.transferred), percentText(r.percent), r.grade};
        cycles += r.cycle;
        transferred += r.transferred;
    }
    return ReportTable(std::nullopt, columns, cells,
                       QStringList{QString(), S("المجموع"), format::money(cycles), format::money(transferred),
                                   percentText(standings::percentOf(transferred, cycles)), QString()});
}

} // namespace

Report rankingReport(bool byPercent, const QString &governorate, bool ofGovernorates, const QString &period,
                     const QList<RankingRow> &rows)
{
    const QString subject = ofGovernorates ? S("المحافظات") : S("فروع المبيعات");
    const QString basis = byPercent ? S("حسب النسبة الشهرية") : S("حسب مبالغ الجباية");
    QList<CycleRow> standings;
    for (const RankingRow &r : rows)
        standings << CycleRow{r.name, r.cycle, r.transferred, r.percent, r.grade};
    const ReportTable table = cycleTable({{S("ت"), 0.45, true},
                                          {ofGovernorates ? S("المحافظة") : S("الفرع"), 2.1, false},
                                          {S("الدورة"), 1.6, true},
                                          {S("الجباية المرحّلة"), 1.7, true},
                                          {S("النسبة"), 0.9, true},
                                          {S("التقييم"), 1.1, true}},
                                         standings);
    return report(S("varnod_ranking_") + format::todayKey(), {{S("المدة"), period}, {S("العدد"), num(rows.size())}},
                  {table}, S("ترتيب ") + subject + u' ' + basis,
                  {.branch = QString(),
                   .governorate = governorate,
                   .intro = S("ندرج لكم ترتيب ") + subject + S(" من الأعلى إلى الأدنى ") +
                            (byPercent ? S("حسب نسبة الجباية المرحّلة من الدورة الشهرية")
                                       : S("حسب مبالغ الجباية المرحّلة")) +
                            S(" (اليومية والإلكترونية) لـ ") + period,
                   .signatures = managementSignature()});
}

Report cycleReport(const QString &month, const QList<CycleRow> &rows)
{
    const ReportTable table = cycleTable({{S("ت"), 0.45, true},
                                          {S("الفرع"), 2.2, false},
                                          {S("الدورة الشهرية"), 1.7, true},
                                          {S("مبلغ الترحيل"), 1.7, true},
                                          {S("النسبة"), 0.9, true},
                                          {S("التقييم"), 1.1, true}},
                                         rows);
    return report(S("varnod_cycle_") + month, {{S("الشهر"), format::monthLabel(month)}}, {table},
                  S("النسبة الشهرية لفروع المبيعات"),
                  {.branch = QString(),
                   .governorate = QString(),
                   .intro = S("ندرج لكم مبالغ الجباية المرحّلة لفروع المبيعات لشهر ") + format::monthLabel(month) +
                            S(" قياساً بالدورة الشهرية لكل فرع"),
                   .signatures = managementSignature()});
}

Report pendingReport(const QString &branch, const QString &governorate, const QList<PendingRow> &rows)
{
    QList<QStringList> cells;
    qint64 sum = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const PendingRow &r = rows[i];
        cells << QStringList{num(i + 1), format::dayLabel(r.day), r.section, cell(r.amount),
                             r.age == 0 ? S("اليوم") : num(r.age) + S(" يوم")};
        sum += r.amount;
    }
    const ReportTable table(std::nullopt,
                            {{S("ت"), 0.45, true},
                             {S("تاريخ الاستلام"), 1.9, false},
                             {S("القسم"), 1.7, false},
                             {S("المبلغ"), 1.7, true},
                             {S("مضى عليه"), 1.1, true}},
                            cells, QStringList{QString(), S("المجموع"), QString(), format::money(sum), QString()});
    return report(S("varnod_pending_") + format::todayKey(), {{S("عدد الأيام"), num(rows.size())}}, {table},
                  S("المبالغ غير المرحّلة"),
                  {.branch = branch,
                   .governorate = governorate,
                   .intro = S("ندرج لكم المبالغ المستلمة لمبيعات ") + branch + S(" والتي لم تُرحَّل لغاية ") +
                            format::dayFormal(format::todayKey())});
}

namespace {

QList<ReportTable> peopleTables(const QList<PersonRow> &people, const QString &caption, bool seal)
{
    QList<ReportColumn> lead{{S("الاسم"), 2.0, false}};
    if (seal)
        lead << ReportColumn(S("رقم الختم"), 0.9, true);
    QList<LoadRow> rows;
    for (const PersonRow &p : people)
        rows << LoadRow{seal ? QStringList{p.name, p.sealNo} : QStringList{p.name}, p.sums, {}};
    return loadTables(lead, rows, {.caption = caption});
}

} // namespace

Report peopleReport(const QString &branch, const QList<PersonRow> &cashiers, const QString &governorate,
                    const QString &period, const QList<PersonRow> &readers)
{
    QList<ReportTable> tables = peopleTables(readers, S("قارئو المقياس"), true);
    if (!cashiers.isEmpty())
        tables += peopleTables(cashiers, S("أمناء الصندوق"), false);
    return report(S("varnod_people_") + format::todayKey(), {{S("المدة"), period}}, tables,
                  S("مبالغ قارئي المقياس وأمناء الصندوق"),
                  {.branch = branch,
                   .governorate = governorate,
                   .intro = S("ندرج لكم المبالغ المرحّلة بحساب كل قارئ مقياس وأمين صندوق لمبيعات ") + branch +
                            S(" لـ ") + period});
}

Report overrunsReport(const QString &governorate, const QString &period, const QList<OverrunsRow> &rows)
{
    QList<QStringList> cells;
    qint64 cash = 0, electronic = 0, costs = 0, pending = 0, late = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const OverrunsRow &r = rows[i];
        cells << QStringList{num(i + 1),
                             r.branch,
                             cell(r.cash),
                             cell(r.electronic),
                             cell(r.costs),
                             cell(r.cash + r.electronic + r.costs),
                             cell(r.pending),
                             count(r.lateDays)};
        cash += r.cash;
        electronic += r.electronic;
        costs += r.costs;
        pending += r.pending;
        late += r.lateDays;
    }
    const ReportTable table(std::nullopt,
                            {{S("ت"), 0.45, true},
                             {S("الفرع"), 2.0, false},
                             {S("التجاوزات النقدية"), 1.5, true},
                             {S("التجاوزات الإلكترونية"), 1.5, true},
                             {S("الكلف"), 1.2, true},
                             {S("المجموع"), 1.5, true},
                             {S("غير مرحّلة الآن"), 1.4, true},
                             {S("أيام متأخرة"), 0.9, true}},
                            cells,
                            QStringList{QString(), S("المجموع"), format::money(cash), format::money(electronic),
                                        format::money(costs), format::money(cash + electronic + costs),
                                        format::money(pending), num(late)});
    return report(S("varnod_overruns_") + format::todayKey(),
                  {{S("المدة"), period}, {S("عدد الأفرع"), num(rows.size())}}, {table},
                  S("التجاوزات المرحّلة — ") + period,
                  {.branch = QString(),
                   .governorate = governorate,
                   .intro = S("ندرج لكم مبالغ التجاوزات المرحّلة من فروع المبيعات لـ ") + period +
                            S("، النقدية والإلكترونية والكلف، مع المبالغ المستلمة التي لم تُرحَّل بعد"),
                   .signatures = managementSignature()});
}

Report branchOverrunsReport(const QString &branch, const QString &governorate, const QList<OverrunsDayRow> &pending,
                            const QList<OverrunsMonthRow> &months, int year)
{
    QList<QStringList> monthCells;
    qint64 cash = 0, electronic = 0, costs = 0, transfers = 0;
    for (const OverrunsMonthRow &m : months) {
        monthCells << QStringList{m.month, cell(m.cash), cell(m.electronic), cell(m.costs),
                                  cell(m.cash + m.electronic + m.costs), count(m.transfers)};
        cash += m.cash;
        electronic += m.electronic;
        costs += m.costs;
        transfers += m.transfers;
    }
    QList<ReportTable> tables{ReportTable(S("التجاوزات المرحّلة لكل شهر"),
                                          {{S("الشهر"), 1.5, false},
                                           {S("النقدية"), 1.4, true},
                                           {S("الإلكترونية"), 1.4, true},
                                           {S("الكلف"), 1.2, true},
                                           {S("المجموع"), 1.5, true},
                                           {S("الترحيلات"), 0.8, true}},
                                          monthCells,
                                          QStringList{S("المجموع"), format::money(cash), format::money(electronic),
                                                      format::money(costs), format::money(cash + electronic + costs),
                                                      num(transfers)})};
    if (!pending.isEmpty()) {
        QList<QStringList> dayCells;
        qint64 sum = 0;
        for (const OverrunsDayRow &d : pending) {
            dayCells << QStringList{d.day, d.section, d.status, cell(d.amount), num(d.workingDays)};
            sum += d.amount;
        }
        tables << ReportTable(S("أيام التجاوزات غير المرحّلة"),
                              {{S("اليوم"), 1.4, false},
                               {S("القسم"), 1.8, false},
                               {S("الحالة"), 1.2, true},
                               {S("المبلغ"), 1.4, true},
                               {S("أيام الدوام"), 0.9, true}},
                              dayCells, QStringList{S("المجموع"), QString(), QString(), format::money(sum), QString()});
    }
    return report(S("varnod_overruns_branch_") + format::todayKey(),
                  {{S("السنة"), num(year)}, {S("أيام غير مرحّلة"), num(pending.size())}}, tables,
                  S("تجاوزات مبيعات ") + branch + S(" — سنة ") + num(year),
                  {.branch = branch,
                   .governorate = governorate,
                   .intro = S("ندرج لكم مبالغ التجاوزات المرحّلة لمبيعات ") + branch + S(" لسنة ") + num(year) +
                            S(" لكل شهر، مع أيام التجاوزات المستلمة التي لم تُرحَّل بعد"),
                   .signatures = managementSignature()});
}

} // namespace reports
