/*
 * Lays out the management reports from plain rows handed in by the caller; nothing here reads data
 * or sorts it. The report functions share one pattern: a pass over the rows formats the cells and
 * adds up the raw integers, then the tables, header pairs, title and options go to report().
 * Rankings and the monthly cycle meet in cycleTable, while the people's amounts go through
 * loadTables, which works out its own totals. Cell lists are matched to columns by position alone,
 * so a column added or moved in one place must be added or moved in the row cells and the totals
 * too.
 */
#include "printing/reports/oversight.h"

#include "core/format.h"
#include "data/records/standings.h"
#include "printing/report_tables.h"

using namespace Qt::StringLiterals;

namespace reports {

namespace {

// Unlike count(), this keeps a zero visible as "0", which is why row numbers, header counts and
// totals use it.
QString num(qint64 n) { return QString::number(n); }

const QStringList &managementSignature()
{
    // Built on the first call and then shared, so callers get a reference that stays valid for the
    // whole run.
    static const QStringList s{u"قسم المبيعات"_s};
    return s;
}

} // namespace

QString percentText(std::optional<double> percent)
{
    // The value must already be a percentage, since nothing is multiplied here: 62.5 gives "62.5%"
    // and 80 gives "80.0%", but a fraction such as 0.8 would print as "0.8%".
    return percent ? QString::number(*percent, 'f', 1) + u'%' : QString();
}

namespace {

// Rankings and the monthly cycle share one table: a row per standing with
// its cycle, its transferred amount, its percentage and its grade.
ReportTable cycleTable(const QList<ReportColumn> &columns, const QList<CycleRow> &rows)
{
    // The columns come from the caller, but the cells are fixed here at six: number, name, cycle,
    // transferred, percentage, grade. Both callers must pass six columns in that order.
    QList<QStringList> cells;
    qint64 cycles = 0, transferred = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const CycleRow &r = rows[i];
        cells << QStringList{num(i + 1), r.branch, cell(r.cycle), cell(r.transferred), percentText(r.percent), r.grade};
        // The sums are taken from the raw amounts, since the formatted cells leave a zero blank
        // and can't be added.
        cycles += r.cycle;
        transferred += r.transferred;
    }
    // The overall percentage is worked from the two sums and is not an average of the row
    // percentages. With cycles of 100 and 300 and transfers of 100 and 150, percentOf gets 250 and
    // 400. The first and last totals stay empty because a number and a grade have no sum.
    return ReportTable(std::nullopt, columns, cells,
                       QStringList{QString(), u"المجموع"_s, format::money(cycles), format::money(transferred),
                                   percentText(standings::percentOf(transferred, cycles)), QString()});
}

} // namespace

// Rows are numbered in the order they arrive, and byPercent changes only the wording. The intro
// promises highest to lowest, so the caller must sort by the same basis it names here.
Report rankingReport(bool byPercent, const QString &governorate, bool ofGovernorates, const QString &period,
                     const QList<RankingRow> &rows)
{
    const QString subject = ofGovernorates ? u"المحافظات"_s : u"فروع المبيعات"_s;
    const QString basis = byPercent ? u"حسب النسبة الشهرية"_s : u"حسب مبالغ الجباية"_s;
    QList<CycleRow> cycleRows;
    // The fields are filled by position and secondName is left out. Cycle and transferred have the
    // same type, so swapping them would compile and put each amount under the other's heading.
    for (const RankingRow &r : rows)
        cycleRows << CycleRow{r.name, r.cycle, r.transferred, r.percent, r.grade};
    // Only the second heading depends on ofGovernorates; the order of the six columns is the one
    // cycleTable fills.
    const ReportTable table = cycleTable({{u"ت"_s, 0.45, true},
                                          {ofGovernorates ? u"المحافظة"_s : u"الفرع"_s, 2.1, false},
                                          {u"الدورة"_s, 1.6, true},
                                          {u"الجباية المرحّلة"_s, 1.7, true},
                                          {u"النسبة"_s, 0.9, true},
                                          {u"التقييم"_s, 1.1, true}},
                                         cycleRows);
    return report(u"varnod_ranking_"_s + format::todayKey(), {{u"المدة"_s, period}, {u"العدد"_s, num(rows.size())}},
                  {table}, u"ترتيب "_s + subject + u' ' + basis,
                  {.branch = QString(),
                   .governorate = governorate,
                   .intro = u"ندرج لكم ترتيب "_s + subject + u" من الأعلى إلى الأدنى "_s +
                            (byPercent ? u"حسب نسبة الجباية المرحّلة من الدورة الشهرية"_s
                                       : u"حسب مبالغ الجباية المرحّلة"_s) +
                            u" (اليومية والإلكترونية) لـ "_s + period,
                   .signatures = managementSignature()});
}

// The month key serves twice: raw in the report's name, and through monthLabel in the text. The
// name therefore depends on the month reported and not on the day of printing, as it does in
// rankingReport.
Report cycleReport(const QString &month, const QList<CycleRow> &rows)
{
    const ReportTable table = cycleTable({{u"ت"_s, 0.45, true},
                                          {u"الفرع"_s, 2.2, false},
                                          {u"الدورة الشهرية"_s, 1.7, true},
                                          {u"مبلغ الترحيل"_s, 1.7, true},
                                          {u"النسبة"_s, 0.9, true},
                                          {u"التقييم"_s, 1.1, true}},
                                         rows);
    return report(u"varnod_cycle_"_s + month, {{u"الشهر"_s, format::monthLabel(month)}}, {table},
                  u"النسبة الشهرية لفروع المبيعات"_s,
                  {.branch = QString(),
                   .governorate = QString(),
                   .intro = u"ندرج لكم مبالغ الجباية المرحّلة لفروع المبيعات لشهر "_s + format::monthLabel(month) +
                            u" قياساً بالدورة الشهرية لكل فرع"_s,
                   .signatures = managementSignature()});
}

Report pendingReport(const QString &branch, const QString &governorate, const QList<PendingRow> &rows)
{
    QList<QStringList> cells;
    qint64 sum = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The day arrives as a key and is turned into a label here, unlike the days in
        // branchOverrunsReport, which arrive as labels.
        const PendingRow &r = rows[i];
        // An age of 0 prints the word for today; other ages print the number and the word for day,
        // so 3 becomes "3 يوم".
        cells << QStringList{num(i + 1), format::dayLabel(r.day), r.section, cell(r.amount),
                             r.age == 0 ? u"اليوم"_s : num(r.age) + u" يوم"_s};
        sum += r.amount;
    }
    // The totals list keeps empty strings under the number, section and age, so that the sum lands
    // in the fourth column, under the amounts.
    const ReportTable table(std::nullopt,
                            {{u"ت"_s, 0.45, true},
                             {u"تاريخ الاستلام"_s, 1.9, false},
                             {u"القسم"_s, 1.7, false},
                             {u"المبلغ"_s, 1.7, true},
                             {u"مضى عليه"_s, 1.1, true}},
                            cells, QStringList{QString(), u"المجموع"_s, QString(), format::money(sum), QString()});
    return report(u"varnod_pending_"_s + format::todayKey(), {{u"عدد الأيام"_s, num(rows.size())}}, {table},
                  u"المبالغ غير المرحّلة"_s,
                  {.branch = branch,
                   .governorate = governorate,
                   .intro = u"ندرج لكم المبالغ المستلمة لمبيعات "_s + branch + u" والتي لم تُرحَّل لغاية "_s +
                            format::dayFormal(format::todayKey())});
}

namespace {

// Returns a list because loadTables may add the high-load table and the table of both totals to
// the main one.
QList<ReportTable> peopleTables(const QList<PersonRow> &people, const QString &caption, bool seal)
{
    QList<ReportColumn> lead{{u"الاسم"_s, 2.0, false}};
    // The same flag picks the column here and the extra cell below, so the lead cells and lead
    // columns stay equal in number.
    if (seal)
        lead << ReportColumn(u"رقم الختم"_s, 0.9, true);
    QList<LoadRow> rows;
    // The trailing cells are empty because the options passed to loadTables declare no trailing
    // columns.
    for (const PersonRow &p : people)
        rows << LoadRow{seal ? QStringList{p.name, p.sealNo} : QStringList{p.name}, p.sums, {}};
    return loadTables(lead, rows, {.caption = caption});
}

} // namespace

// Cashiers and readers have the same type and stand apart in the parameter list, so a swapped call
// compiles and prints people under the wrong caption.
Report peopleReport(const QString &branch, const QList<PersonRow> &cashiers, const QString &governorate,
                    const QString &period, const QList<PersonRow> &readers)
{
    // The readers come first and their table is requested even for an empty list; the cashiers'
    // tables are added only when there are cashiers.
    QList<ReportTable> tables = peopleTables(readers, u"قارئو المقياس"_s, true);
    if (!cashiers.isEmpty())
        tables += peopleTables(cashiers, u"أمناء الصندوق"_s, false);
    return report(u"varnod_people_"_s + format::todayKey(), {{u"المدة"_s, period}}, tables,
                  u"مبالغ قارئي المقياس وأمناء الصندوق"_s,
                  {.branch = branch,
                   .governorate = governorate,
                   .intro = u"ندرج لكم المبالغ المرحّلة بحساب كل قارئ مقياس وأمين صندوق لمبيعات "_s + branch +
                            u" لـ "_s + period});
}

Report overrunsReport(const QString &governorate, const QString &period, const QList<OverrunsRow> &rows)
{
    QList<QStringList> cells;
    qint64 cash = 0, electronic = 0, costs = 0, pending = 0, late = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const OverrunsRow &r = rows[i];
        // The sixth cell adds the transferred cash, electronic money and costs. Pending money
        // stays outside it because it has not been transferred: 100, 50 and 20 with 30 pending
        // print a sum of 170 and, beside it, 30.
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
        // Late days are added across branches, so two branches late by 2 and 3 days give 5 in the
        // totals row.
        late += r.lateDays;
    }
    // The grand sum is built from the three column sums, the same way as the row sum, so it
    // matches both across and down.
    const ReportTable table(std::nullopt,
                            {{u"ت"_s, 0.45, true},
                             {u"الفرع"_s, 2.0, false},
                             {u"التجاوزات النقدية"_s, 1.5, true},
                             {u"التجاوزات الإلكترونية"_s, 1.5, true},
                             {u"الكلف"_s, 1.2, true},
                             {u"المجموع"_s, 1.5, true},
                             {u"غير مرحّلة الآن"_s, 1.4, true},
                             {u"أيام متأخرة"_s, 0.9, true}},
                            cells,
                            QStringList{QString(), u"المجموع"_s, format::money(cash), format::money(electronic),
                                        format::money(costs), format::money(cash + electronic + costs),
                                        format::money(pending), num(late)});
    return report(u"varnod_overruns_"_s + format::todayKey(),
                  {{u"المدة"_s, period}, {u"عدد الأفرع"_s, num(rows.size())}}, {table},
                  u"التجاوزات المرحّلة — "_s + period,
                  {.branch = QString(),
                   .governorate = governorate,
                   .intro = u"ندرج لكم مبالغ التجاوزات المرحّلة من فروع المبيعات لـ "_s + period +
                            u"، النقدية والإلكترونية والكلف، مع المبالغ المستلمة التي لم تُرحَّل بعد"_s,
                   .signatures = managementSignature()});
}

// The monthly table is printed even when there are no months, and the table of untransferred days
// follows only when there are such days.
Report branchOverrunsReport(const QString &branch, const QString &governorate, const QList<OverrunsDayRow> &pending,
                            const QList<OverrunsMonthRow> &months, int year)
{
    QList<QStringList> monthCells;
    qint64 cash = 0, electronic = 0, costs = 0, transfers = 0;
    for (const OverrunsMonthRow &m : months) {
        // The month is already a label and goes in unchanged. There is no number column here, so
        // the totals row starts directly with its caption.
        monthCells << QStringList{m.month, cell(m.cash), cell(m.electronic), cell(m.costs),
                                  cell(m.cash + m.electronic + m.costs), count(m.transfers)};
        cash += m.cash;
        electronic += m.electronic;
        costs += m.costs;
        transfers += m.transfers;
    }
    QList<ReportTable> tables{ReportTable(u"التجاوزات المرحّلة لكل شهر"_s,
                                          {{u"الشهر"_s, 1.5, false},
                                           {u"النقدية"_s, 1.4, true},
                                           {u"الإلكترونية"_s, 1.4, true},
                                           {u"الكلف"_s, 1.2, true},
                                           {u"المجموع"_s, 1.5, true},
                                           {u"الترحيلات"_s, 0.8, true}},
                                          monthCells,
                                          QStringList{u"المجموع"_s, format::money(cash), format::money(electronic),
                                                      format::money(costs), format::money(cash + electronic + costs),
                                                      num(transfers)})};
    // Without this check a branch with nothing pending would get an empty table with a zero total.
    if (!pending.isEmpty()) {
        QList<QStringList> dayCells;
        qint64 sum = 0;
        for (const OverrunsDayRow &d : pending) {
            // Working days use num and so show a 0, while the transfers above use count and leave
            // a 0 blank.
            dayCells << QStringList{d.day, d.section, d.status, cell(d.amount), num(d.workingDays)};
            sum += d.amount;
        }
        tables << ReportTable(u"أيام التجاوزات غير المرحّلة"_s,
                              {{u"اليوم"_s, 1.4, false},
                               {u"القسم"_s, 1.8, false},
                               {u"الحالة"_s, 1.2, true},
                               {u"المبلغ"_s, 1.4, true},
                               {u"أيام الدوام"_s, 0.9, true}},
                              dayCells, QStringList{u"المجموع"_s, QString(), QString(), format::money(sum), QString()});
    }
    // The pending count stays in the header pairs even when its table is left out, and then reads
    // 0.
    return report(u"varnod_overruns_branch_"_s + format::todayKey(),
                  {{u"السنة"_s, num(year)}, {u"أيام غير مرحّلة"_s, num(pending.size())}}, tables,
                  u"تجاوزات مبيعات "_s + branch + u" — سنة "_s + num(year),
                  {.branch = branch,
                   .governorate = governorate,
                   .intro = u"ندرج لكم مبالغ التجاوزات المرحّلة لمبيعات "_s + branch + u" لسنة "_s + num(year) +
                            u" لكل شهر، مع أيام التجاوزات المستلمة التي لم تُرحَّل بعد"_s,
                   .signatures = managementSignature()});
}

} // namespace reports
