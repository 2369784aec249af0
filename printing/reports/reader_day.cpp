/*
 * Builds two printed papers as Report values: a reader's statement for one day and the slip handed
 * over after accounts are booked. Both follow the same path: pairs of label and value for the
 * head, rows already turned into text, then a call to report() that joins them with a name, a
 * title and the signature captions. The statement sorts its bills first and draws both its totals
 * row and its table by account type from a single BillSums, so the two cannot disagree. Nothing
 * here reads a store; whatever is printed comes in through the parameters, save the slip's date,
 * which is today's.
 */
#include "printing/reports/reader_day.h"

#include "core/format.h"
#include "printing/report_tables.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace reports {

namespace {

QString num(qint64 n) { return QString::number(n); }

} // namespace

QString accountTypeText(models::AccountType type)
{
    return models::billTypeLabel(type);
}

Report readerDayReport(const QList<models::Bill> &bills, const models::ReaderDay &day, const QString &readerName,
                       const QString &sealNo)
{
    // The caller's list is const, so a copy is sorted. The stable sort leaves bills with the same
    // time in the order they came, which keeps their serial numbers the same on every print of the
    // same list.
    QList<models::Bill> sorted = bills;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const models::Bill &a, const models::Bill &b) { return a.takenAt < b.takenAt; });
    const models::BillSums sums = models::BillSums::of(sorted);

    // Used twice, in the head and in the title. Any kind of pay other than electronic reads as
    // cash.
    const QString kind = (day.overrun ? u"قوائم التجاوزات — "_s : QString()) +
                         (day.pay == models::PayKind::electronic ? u"استلام إلكتروني"_s : u"استلام نقدي"_s);
    QList<InfoPair> info{{u"قارئ المقياس"_s, readerName},
                         {u"رقم الختم"_s, sealNo},
                         {u"التاريخ"_s, format::dayLabel(day.date)},
                         {u"نوع الاستلام"_s, kind},
                         {u"حالة الكشف"_s, models::label(day.status)}};
    if (!day.auditedByName.isEmpty())
        info << InfoPair{u"دقّقه"_s, day.auditedByName};

    QList<QStringList> rows;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const models::Bill &b = sorted[i];
        // The clock on paper is local: a bill taken at 06:00 UTC prints hour 9 where the zone is
        // UTC+3.
        const QTime at = b.takenAt.toLocalTime().time();
        rows << QStringList{num(i + 1), b.accountNo, accountTypeText(b.accountType),
                            format::two(at.hour()) + u':' + format::two(at.minute()),
                            b.partial ? u"قسط"_s : QString(), format::money(b.amount)};
    }
    const QString countText = num(sums.count) + u" قائمة"_s;
    QList<ReportTable> tables{ReportTable(std::nullopt,
                                          {{u"ت"_s, 0.4, true},
                                           {u"رقم الحساب"_s, 1.6, true},
                                           {u"النوع"_s, 0.9, true},
                                           {u"الوقت"_s, 0.6, true},
                                           {u"ملاحظة"_s, 0.6, true},
                                           {u"المبلغ"_s, 1.1, true}},
                                          rows,
                                          QStringList{QString(), u"المجموع"_s, QString(), QString(), countText,
                                                      format::money(sums.total())})};
    tables += loadTables({{u"البيان"_s, 1.4, false}}, {LoadRow{{countText}, sums.sums, {}}},
                         {.caption = u"حسب نوع الحساب"_s, .numbered = false});

    return report(u"كشف قارئ المقياس "_s + day.date, info, tables, u"كشف قارئ المقياس — "_s + kind,
                  {.signatures = QStringList{u"قارئ المقياس"_s, u"مدقق الحاسبة"_s}});
}

Report bookingSlip(const QStringList &accounts, const QString &holder, const QString &kind, bool overruns,
                   const QString &parent, const QString &phone)
{
    // A missing holder still prints, as a dash, while an empty phone or parent account leaves its
    // whole line out.
    QList<InfoPair> info{{u"صاحب المعاملة"_s, holder.isEmpty() ? u"—"_s : holder}};
    if (!phone.isEmpty())
        info << InfoPair{u"الهاتف"_s, phone};
    info << InfoPair{u"النوع"_s, kind} << InfoPair{u"النظام"_s, overruns ? u"التجاوزات"_s : u"الأصولي"_s};
    if (!parent.isEmpty())
        info << InfoPair{u"الحساب الأصلي"_s, parent};
    info << InfoPair{u"التاريخ"_s, format::dayLabel(format::todayKey())}
         << InfoPair{u"عدد الحسابات"_s, num(accounts.size())};

    QList<QStringList> rows;
    for (qsizetype i = 0; i < accounts.size(); ++i)
        rows << QStringList{num(i + 1), accounts[i]};
    const ReportTable table(std::nullopt, {{u"ت"_s, 0.45, true}, {u"رقم الحساب"_s, 2.0, true}}, rows);
    // No account at all names the slip without one rather than reading past the list.
    return report(u"varnod_booking_"_s + accounts.value(0), info, {table}, u"وصل حجز حسابات"_s,
                  {.intro = u"حُجزت الحسابات أدناه لصاحب المعاملة، وتُستوفى كلفتها في الصندوق بأرقامها"_s,
                   .signatures = QStringList{u"موظف الحجز"_s, u"أمين الصندوق"_s}});
}

} // namespace reports
