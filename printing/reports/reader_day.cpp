#include "printing/reports/reader_day.h"

#include "core/format.h"
#include "printing/report_tables.h"

#include <algorithm>

namespace reports {

namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }
QString num(qint64 n) { return QString::number(n); }

} // namespace

QString accountTypeText(models::AccountType type)
{
    return models::billTypeLabel(type);
}

Report readerDayReport(const QList<models::Bill> &bills, const models::ReaderDay &day, const QString &readerName,
                       const QString &sealNo)
{
    QList<models::Bill> sorted = bills;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const models::Bill &a, const models::Bill &b) { return a.takenAt < b.takenAt; });
    const models::BillSums sums = models::BillSums::of(sorted);

    const QString kind = (day.overrun ? S("قوائم التجاوزات — ") : QString()) +
                         (day.pay == models::PayKind::electronic ? S("استلام إلكتروني") : S("استلام نقدي"));
    QList<InfoPair> info{{S("قارئ المقياس"), readerName},
                         {S("رقم الختم"), sealNo},
                         {S("التاريخ"), format::dayLabel(day.date)},
                         {S("نوع الاستلام"), kind},
                         {S("حالة الكشف"), models::label(day.status)}};
    if (!day.auditedByName.isEmpty())
        info << InfoPair{S("دقّقه"), day.auditedByName};

    QList<QStringList> rows;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const models::Bill &b = sorted[i];
        const QTime at = b.takenAt.toLocalTime().time();
        rows << QStringList{num(i + 1), b.accountNo, accountTypeText(b.accountType),
                            format::two(at.hour()) + u':' + format::two(at.minute()),
                            b.partial ? S("قسط") : QString(), format::money(b.amount)};
    }
    const QString countText = num(sums.count) + S(" قائمة");
    QList<ReportTable> tables{ReportTable(std::nullopt,
                                          {{S("ت"), 0.4, true},
                                           {S("رقم الحساب"), 1.6, true},
                                           {S("النوع"), 0.9, true},
                                           {S("الوقت"), 0.6, true},
                                           {S("ملاحظة"), 0.6, true},
                                           {S("المبلغ"), 1.1, true}},
                                          rows,
                                          QStringList{QString(), S("المجموع"), QString(), QString(), countText,
                                                      format::money(sums.total())})};
    tables += loadTables({{S("البيان"), 1.4, false}}, {LoadRow{{countText}, sums.sums, {}}},
                         {.caption = S("حسب نوع الحساب"), .numbered = false});

    return report(S("كشف قارئ المقياس ") + day.date, info, tables, S("كشف قارئ المقياس — ") + kind,
                  {.signatures = QStringList{S("قارئ المقياس"), S("مدقق الحاسبة")}});
}

Report bookingSlip(const QStringList &accounts, const QString &holder, const QString &kind, bool overruns,
                   const QString &parent, const QString &phone)
{
    QList<InfoPair> info{{S("صاحب المعاملة"), holder.isEmpty() ? S("—") : holder}};
    if (!phone.isEmpty())
        info << InfoPair{S("الهاتف"), phone};
    info << InfoPair{S("النوع"), kind} << InfoPair{S("النظام"), overruns ? S("التجاوزات") : S("الأصولي")};
    if (!parent.isEmpty())
        info << InfoPair{S("الحساب الأصلي"), parent};
    info << InfoPair{S("التاريخ"), format::dayLabel(format::todayKey())}
         << InfoPair{S("عدد الحسابات"), num(accounts.size())};

    QList<QStringList> rows;
    for (qsizetype i = 0; i < accounts.size(); ++i)
        rows << QStringList{num(i + 1), accounts[i]};
    const ReportTable table(std::nullopt, {{S("ت"), 0.45, true}, {S("رقم الحساب"), 2.0, true}}, rows);
    // No account at all names the slip without one rather than reading past the list.
    return report(S("varnod_booking_") + accounts.value(0), info, {table}, S("وصل حجز حسابات"),
                  {.intro = S("حُجزت الحسابات أدناه لصاحب المعاملة، وتُستوفى كلفتها في الصندوق بأرقامها"),
                   .signatures = QStringList{S("موظف الحجز"), S("أمين الصندوق")}});
}

} // namespace reports
