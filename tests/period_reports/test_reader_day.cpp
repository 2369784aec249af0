#include "builders_fixture.h"

#include "printing/report_printer.h"
#include "printing/reports/reader_day.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>

using namespace reports;
using models::AccountType;

namespace {

models::Bill bill(const char *account, qint64 amount, int hour, int minute, AccountType type = AccountType::home,
                  bool partial = false)
{
    models::Bill b;
    b.accountNo = QString::fromLatin1(account);
    b.amount = amount;
    b.accountType = type;
    b.partial = partial;
    b.takenAt = QDateTime(QDate(2026, 3, 4), QTime(hour, minute));
    return b;
}

models::ReaderDay day(bool overrun, models::PayKind pay, models::DayStatus status, const QString &auditor)
{
    models::ReaderDay d;
    d.date = "2026-03-04";
    d.overrun = overrun;
    d.pay = pay;
    d.status = status;
    d.auditedByName = auditor;
    return d;
}

} // namespace

TEST_F(BuildersTest, ReaderDayByTimeTaken)
{
    const QList<models::Bill> bills{bill("123456000029", 25000, 14, 5, AccountType::commercialHigh),
                                    bill("123456000011", 7500, 9, 30, AccountType::home, true),
                                    bill("123456000037", 1000, 23, 59, AccountType::industrial)};
    const Report r = readerDayReport(bills, day(false, models::PayKind::cash, models::DayStatus::audited, S("سعاد")),
                                     S("علي حسن"), "7");
    EXPECT_EQ(r.title, S("كشف قارئ المقياس — استلام نقدي"));
    EXPECT_EQ(r.fileName, S("كشف قارئ المقياس 2026-03-04"));
    EXPECT_EQ(r.intro, QString());
    EXPECT_EQ(r.info, (QList<InfoPair>{{S("قارئ المقياس"), S("علي حسن")},
                                       {S("رقم الختم"), S("7")},
                                       {S("التاريخ"), format::dayLabel("2026-03-04")},
                                       {S("نوع الاستلام"), S("استلام نقدي")},
                                       {S("حالة الكشف"), models::label(models::DayStatus::audited)},
                                       {S("دقّقه"), S("سعاد")}}));
    EXPECT_EQ(r.signatures, L({"قارئ المقياس", "مدقق الحاسبة"}));
    EXPECT_EQ(r.branch, S("الكحلاء"));
    ASSERT_GE(r.tables.size(), 2);
    const ReportTable &list = r.tables[0];
    EXPECT_FALSE(list.caption.has_value());
    expectColumns(list, {{"ت", 0.4, true}, {"رقم الحساب", 1.6, true}, {"النوع", 0.9, true}, {"الوقت", 0.6, true},
                         {"ملاحظة", 0.6, true}, {"المبلغ", 1.1, true}});
    EXPECT_EQ(list.rows, (QList<QStringList>{L({"1", "123456000011", "منزلي", "09:30", "قسط", "7,500"}),
                                             L({"2", "123456000029", "تجاري أحمال عالية", "14:05", "", "25,000"}),
                                             L({"3", "123456000037", "صناعي", "23:59", "", "1,000"})}));
    EXPECT_EQ(list.totals, L({"", "المجموع", "", "", "3 قائمة", "33,500"}));
    const ReportTable &byType = r.tables[1];
    EXPECT_EQ(byType.caption, S("حسب نوع الحساب"));
    EXPECT_EQ(col(byType, S("ت")), -1);
    ASSERT_EQ(byType.rows.size(), 1);
    EXPECT_EQ(byType.rows[0][col(byType, S("البيان"))], S("3 قائمة"));
    EXPECT_DOUBLE_EQ(byType.columns[col(byType, S("البيان"))].flex, 1.4);
}

TEST_F(BuildersTest, ReaderDayEdgeCases)
{
    const struct
    {
        bool overrun;
        models::PayKind pay;
        const char *auditor;
        const char *title;
        int infoPairs;
    } cases[] = {
        {true, models::PayKind::electronic, "", "كشف قارئ المقياس — قوائم التجاوزات — استلام إلكتروني", 5},
        {true, models::PayKind::cash, "سعاد", "كشف قارئ المقياس — قوائم التجاوزات — استلام نقدي", 6},
        {false, models::PayKind::electronic, "", "كشف قارئ المقياس — استلام إلكتروني", 5},
    };
    for (const auto &c : cases) {
        const Report r = readerDayReport({}, day(c.overrun, c.pay, models::DayStatus::sent, S(c.auditor)), S("ع"), "7");
        EXPECT_EQ(r.title, S(c.title));
        EXPECT_EQ(r.info.size(), c.infoPairs) << c.title;
        // No bills: an empty list whose totals count 0, and a row of zeros.
        EXPECT_TRUE(r.tables[0].rows.isEmpty());
        EXPECT_EQ(r.tables[0].totals, L({"", "المجموع", "", "", "0 قائمة", "0"}));
        ASSERT_EQ(r.tables.size(), 2);
        EXPECT_EQ(r.tables[1].rows.size(), 1);
        EXPECT_EQ(r.tables[1].rows[0][0], S("0 قائمة"));
    }
}

TEST_F(BuildersTest, BookingSlip)
{
    const struct
    {
        QStringList accounts;
        const char *holder, *phone, *parent;
        bool overruns;
        const char *file;
        QList<InfoPair> info;
    } cases[] = {
        {{"123456000011", "123456000029"}, "", "", "", false, "varnod_booking_123456000011",
         {{S("صاحب المعاملة"), S("—")},
          {S("النوع"), S("مقياس جديد")},
          {S("النظام"), S("الأصولي")},
          {S("التاريخ"), format::dayLabel("2026-03-05")},
          {S("عدد الحسابات"), S("2")}}},
        {{"959123000018"}, "حسن علي", "07701234567", "959123000000", true, "varnod_booking_959123000018",
         {{S("صاحب المعاملة"), S("حسن علي")},
          {S("الهاتف"), S("07701234567")},
          {S("النوع"), S("مقياس جديد")},
          {S("النظام"), S("التجاوزات")},
          {S("الحساب الأصلي"), S("959123000000")},
          {S("التاريخ"), format::dayLabel("2026-03-05")},
          {S("عدد الحسابات"), S("1")}}},
        // No account at all: no number in the name, an empty table.
        {{}, "", "", "", false, "varnod_booking_",
         {{S("صاحب المعاملة"), S("—")},
          {S("النوع"), S("مقياس جديد")},
          {S("النظام"), S("الأصولي")},
          {S("التاريخ"), format::dayLabel("2026-03-05")},
          {S("عدد الحسابات"), S("0")}}},
    };
    for (const auto &c : cases) {
        const Report r = bookingSlip(c.accounts, S(c.holder), S("مقياس جديد"), c.overruns, S(c.parent), S(c.phone));
        EXPECT_EQ(r.fileName, S(c.file));
        EXPECT_EQ(r.title, S("وصل حجز حسابات"));
        EXPECT_EQ(r.intro, S("حُجزت الحسابات أدناه لصاحب المعاملة، وتُستوفى كلفتها في الصندوق بأرقامها"));
        EXPECT_EQ(r.info, c.info);
        EXPECT_EQ(r.signatures, L({"موظف الحجز", "أمين الصندوق"}));
        ASSERT_EQ(r.tables.size(), 1);
        expectColumns(r.tables[0], {{"ت", 0.45, true}, {"رقم الحساب", 2.0, true}});
        EXPECT_FALSE(r.tables[0].caption || r.tables[0].totals);
        ASSERT_EQ(r.tables[0].rows.size(), c.accounts.size());
        for (qsizetype i = 0; i < c.accounts.size(); ++i)
            EXPECT_EQ(r.tables[0].rows[i], (QStringList{QString::number(i + 1), c.accounts[i]}));
    }
}

// The slip's intro and every detail pair reach the paper, and a day report's
// six pairs with the auditor's name wrap instead of being cut; the bands
// below start lower by the lines added.
TEST_F(BuildersTest, IntroAndEveryInfoPairReachThePaper)
{
    models::ReaderDay audited = day(true, models::PayKind::electronic, models::DayStatus::audited,
                                    S("عبد الرحمن عبد الستار عبد الكريم"));
    const QList<std::pair<const char *, Report>> reports{
        {"booking_slip", bookingSlip({"959123000018", "959123000026"}, S("حسن علي عبد الحسين الموسوي"),
                                     S("مقياس جديد ثلاثي الطور"), true, S("959123000000"), S("07701234567"))},
        {"reader_day_audited", readerDayReport({bill("123456000011", 7500, 9, 30)}, audited,
                                               S("كريم جاسم محمد الساعدي"), "12/3")},
    };
    for (const auto &[name, r] : reports) {
        SCOPED_TRACE(name);
        const reports::ReportPage page(r, QImage(), {S("وزارة"), "M", S("الشركة"), "C"});
        const QStringList lines = page.introLines();
        ASSERT_FALSE(lines.isEmpty());
        if (!r.intro.isEmpty())
            EXPECT_EQ(lines.first(), r.intro);
        const QString all = lines.join(QLatin1Char('\n'));
        for (const InfoPair &pair : r.info)
            EXPECT_TRUE(all.contains(pair.first + S(": ") + pair.second)) << pair.first.toStdString();
        for (const QString &line : lines)
            EXPECT_EQ(ReportPage::fitLine(line, ReportPage::printable - 28, 20, true, true).text, line)
                << "cut: " << line.toStdString();
        // The slip adds its pairs under the intro; the day's pairs are too
        // long for one line.
        EXPECT_GE(lines.size(), 2);
        EXPECT_EQ(page.top(1), ReportPage::bodyTop(1) + (lines.size() - 1) * ReportPage::introLineHeight);
        EXPECT_EQ(page.top(2), ReportPage::bodyTop(2));
        const QList<QByteArray> pages = QCoro::waitFor(ReportPrinter::pages(r));
        ASSERT_FALSE(pages.isEmpty());
        if (const QString shots = qEnvironmentVariable("VARNOD_SHOTS"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            QFile f(QDir(shots).filePath(QString::fromLatin1(name) + ".pdf"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(ReportPrinter::pdfNow(pages));
        }
    }
}
