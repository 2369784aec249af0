/*
 * Checks two kinds of printable report, a meter reader's day and a slip for booked accounts, first
 * as data and then as laid-out pages. The helpers build bills and a day record, which go into
 * readerDayReport, while bookingSlip takes plain strings and a list of accounts. Both give a
 * Report, whose title, file name, detail pairs, tables and signatures are compared with literal
 * text. The last test passes such reports on to ReportPage and ReportPrinter, to see that long
 * details survive the layout.
 */
#include "builders_fixture.h"
#include "wait_for.h"

#include "printing/report_printer.h"
#include "printing/reports/reader_day.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QImage>

using namespace Qt::StringLiterals;

using namespace reports;
using models::AccountType;

namespace {

// The day is fixed at 4 March 2026, the same one day() carries, so two bills differ in time by
// hour and minute alone. The defaults give a plain home bill that is not partial.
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

// An empty `auditor` stands for a day without an auditor's name; the report then leaves that
// detail pair out.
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
    // The bills are given out of time order (14:05, 09:30, 23:59), so the expected rows prove that
    // the builder sorts them by time and numbers them after sorting.
    const QList<models::Bill> bills{bill("123456000029", 25000, 14, 5, AccountType::commercialHigh),
                                    bill("123456000011", 7500, 9, 30, AccountType::home, true),
                                    bill("123456000037", 1000, 23, 59, AccountType::industrial)};
    const Report r = readerDayReport(bills, day(false, models::PayKind::cash, models::DayStatus::audited, u"سعاد"_s),
                                     u"علي حسن"_s, "7");
    // The way of payment is part of the title but not of the file name, which carries the date as
    // it was given.
    EXPECT_EQ(r.title, u"كشف قارئ المقياس — استلام نقدي"_s);
    EXPECT_EQ(r.fileName, u"كشف قارئ المقياس 2026-03-04"_s);
    EXPECT_EQ(r.intro, QString());
    // List equality also fixes the order of the pairs. The day and status texts come from the
    // shared label functions, so a change of their wording does not break this test.
    EXPECT_EQ(r.info, (QList<InfoPair>{{u"قارئ المقياس"_s, u"علي حسن"_s},
                                       {u"رقم الختم"_s, u"7"_s},
                                       {u"التاريخ"_s, format::dayLabel("2026-03-04")},
                                       {u"نوع الاستلام"_s, u"استلام نقدي"_s},
                                       {u"حالة الكشف"_s, models::label(models::DayStatus::audited)},
                                       {u"دقّقه"_s, u"سعاد"_s}}));
    EXPECT_EQ(r.signatures, L({"قارئ المقياس", "مدقق الحاسبة"}));
    EXPECT_EQ(r.branch, u"الكحلاء"_s);
    // Fatal on failure, because tables 0 and 1 are indexed below.
    ASSERT_GE(r.tables.size(), 2);
    const ReportTable &list = r.tables[0];
    EXPECT_FALSE(list.caption.has_value());
    expectColumns(list, {{"ت", 0.4, true}, {"رقم الحساب", 1.6, true}, {"النوع", 0.9, true}, {"الوقت", 0.6, true},
                         {"ملاحظة", 0.6, true}, {"المبلغ", 1.1, true}});
    // The 09:30 bill comes first and, being partial, is the one with a note. Amounts are grouped
    // by thousands.
    EXPECT_EQ(list.rows, (QList<QStringList>{L({"1", "123456000011", "منزلي", "09:30", "قسط", "7,500"}),
                                             L({"2", "123456000029", "تجاري أحمال عالية", "14:05", "", "25,000"}),
                                             L({"3", "123456000037", "صناعي", "23:59", "", "1,000"})}));
    // One cell for each of the six columns, so the sum falls under the amounts: 7,500 + 25,000 +
    // 1,000 = 33,500.
    EXPECT_EQ(list.totals, L({"", "المجموع", "", "", "3 قائمة", "33,500"}));
    const ReportTable &byType = r.tables[1];
    EXPECT_EQ(byType.caption, u"حسب نوع الحساب"_s);
    // col gives -1 for a heading the table lacks: the summary has no numbering column.
    EXPECT_EQ(col(byType, u"ت"_s), -1);
    // Three different account types still make a single row, whose count covers the three bills.
    ASSERT_EQ(byType.rows.size(), 1);
    EXPECT_EQ(byType.rows[0][col(byType, u"البيان"_s)], u"3 قائمة"_s);
    EXPECT_DOUBLE_EQ(byType.columns[col(byType, u"البيان"_s)].flex, 1.4);
}

TEST_F(BuildersTest, ReaderDayEdgeCases)
{
    const struct
    {
        bool overrun;
        models::PayKind pay;
        const char *auditor;
        const char *title;
        // Five pairs are there in any case; the auditor's name, when not empty, adds the sixth.
        int infoPairs;
    } cases[] = {
        {true, models::PayKind::electronic, "", "كشف قارئ المقياس — قوائم التجاوزات — استلام إلكتروني", 5},
        {true, models::PayKind::cash, "سعاد", "كشف قارئ المقياس — قوائم التجاوزات — استلام نقدي", 6},
        {false, models::PayKind::electronic, "", "كشف قارئ المقياس — استلام إلكتروني", 5},
    };
    for (const auto &c : cases) {
        // The status is `sent` in each case, so the number of pairs changes with the auditor's
        // name and not with the status.
        const Report r = readerDayReport({}, day(c.overrun, c.pay, models::DayStatus::sent, QString::fromUtf8(c.auditor)), u"ع"_s, "7");
        EXPECT_EQ(r.title, QString::fromUtf8(c.title));
        EXPECT_EQ(r.info.size(), c.infoPairs) << c.title;
        // No bills: an empty list whose totals count 0, and a row of zeros.
        EXPECT_TRUE(r.tables[0].rows.isEmpty());
        EXPECT_EQ(r.tables[0].totals, L({"", "المجموع", "", "", "0 قائمة", "0"}));
        ASSERT_EQ(r.tables.size(), 2);
        EXPECT_EQ(r.tables[1].rows.size(), 1);
        EXPECT_EQ(r.tables[1].rows[0][0], u"0 قائمة"_s);
    }
}

// Empty inputs are treated in two ways: a missing holder is shown as a dash, while a missing phone
// or parent account drops its pair. That is why the full case has seven pairs and the others five.
TEST_F(BuildersTest, BookingSlip)
{
    const struct
    {
        QStringList accounts;
        const char *holder, *phone, *parent;
        bool overruns;
        // The name ends in the first account alone, even when two are booked.
        const char *file;
        QList<InfoPair> info;
    } cases[] = {
        {{"123456000011", "123456000029"}, "", "", "", false, "varnod_booking_123456000011",
         {{u"صاحب المعاملة"_s, u"—"_s},
          {u"النوع"_s, u"مقياس جديد"_s},
          {u"النظام"_s, u"الأصولي"_s},
          {u"التاريخ"_s, format::dayLabel("2026-03-05")},
          {u"عدد الحسابات"_s, u"2"_s}}},
        {{"959123000018"}, "حسن علي", "07701234567", "959123000000", true, "varnod_booking_959123000018",
         {{u"صاحب المعاملة"_s, u"حسن علي"_s},
          {u"الهاتف"_s, u"07701234567"_s},
          {u"النوع"_s, u"مقياس جديد"_s},
          {u"النظام"_s, u"التجاوزات"_s},
          {u"الحساب الأصلي"_s, u"959123000000"_s},
          {u"التاريخ"_s, format::dayLabel("2026-03-05")},
          {u"عدد الحسابات"_s, u"1"_s}}},
        // No account at all: no number in the name, an empty table.
        {{}, "", "", "", false, "varnod_booking_",
         {{u"صاحب المعاملة"_s, u"—"_s},
          {u"النوع"_s, u"مقياس جديد"_s},
          {u"النظام"_s, u"الأصولي"_s},
          {u"التاريخ"_s, format::dayLabel("2026-03-05")},
          {u"عدد الحسابات"_s, u"0"_s}}},
    };
    for (const auto &c : cases) {
        // No date is passed in, so the expected 2026-03-05 depends on the day bookingSlip finds
        // for itself.
        const Report r = bookingSlip(c.accounts, QString::fromUtf8(c.holder), u"مقياس جديد"_s, c.overruns, QString::fromUtf8(c.parent), QString::fromUtf8(c.phone));
        EXPECT_EQ(r.fileName, QString::fromUtf8(c.file));
        EXPECT_EQ(r.title, u"وصل حجز حسابات"_s);
        EXPECT_EQ(r.intro, u"حُجزت الحسابات أدناه لصاحب المعاملة، وتُستوفى كلفتها في الصندوق بأرقامها"_s);
        EXPECT_EQ(r.info, c.info);
        EXPECT_EQ(r.signatures, L({"موظف الحجز", "أمين الصندوق"}));
        ASSERT_EQ(r.tables.size(), 1);
        expectColumns(r.tables[0], {{"ت", 0.45, true}, {"رقم الحساب", 2.0, true}});
        // Caption and totals are both optional; the slip must have neither.
        EXPECT_FALSE(r.tables[0].caption || r.tables[0].totals);
        // Fatal, since the loop below indexes the rows by the position of the account.
        ASSERT_EQ(r.tables[0].rows.size(), c.accounts.size());
        // Rows keep the order of the accounts given and count from 1.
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
                                    u"عبد الرحمن عبد الستار عبد الكريم"_s);
    // The names are long on purpose, so that the pairs cannot share one line and have to wrap.
    const QList<std::pair<const char *, Report>> reports{
        {"booking_slip", bookingSlip({"959123000018", "959123000026"}, u"حسن علي عبد الحسين الموسوي"_s,
                                     u"مقياس جديد ثلاثي الطور"_s, true, u"959123000000"_s, u"07701234567"_s)},
        {"reader_day_audited", readerDayReport({bill("123456000011", 7500, 9, 30)}, audited,
                                               u"كريم جاسم محمد الساعدي"_s, "12/3")},
    };
    for (const auto &[name, r] : reports) {
        SCOPED_TRACE(name);
        const reports::ReportPage page(r, QImage(), {u"وزارة"_s, "M", u"الشركة"_s, "C"});
        const QStringList lines = page.introLines();
        ASSERT_FALSE(lines.isEmpty());
        // The day report has an empty intro, so its first line already holds pairs.
        if (!r.intro.isEmpty()) {
            EXPECT_EQ(lines.first(), r.intro);
        }
        // Joined by line breaks, so a pair split between two lines would not be found: a wrap may
        // fall between pairs, not inside one.
        const QString all = lines.join(QLatin1Char('\n'));
        for (const InfoPair &pair : r.info)
            EXPECT_TRUE(all.contains(pair.first + u": "_s + pair.second)) << pair.first.toStdString();
        // fitLine shortens a text too wide for the given width, so a line that comes back
        // unchanged fits as it is.
        for (const QString &line : lines)
            EXPECT_EQ(ReportPage::fitLine(line, ReportPage::printable - 28, 20, true, true).text, line)
                << "cut: " << line.toStdString();
        // The slip adds its pairs under the intro; the day's pairs are too
        // long for one line.
        EXPECT_GE(lines.size(), 2);
        // bodyTop already has room for one line, so three lines would move the first page's body
        // down by two line heights.
        EXPECT_EQ(page.top(1), ReportPage::bodyTop(1) + (lines.size() - 1) * ReportPage::introLineHeight);
        // The second page carries no intro lines, so its body stays at the usual height.
        EXPECT_EQ(page.top(2), ReportPage::bodyTop(2));
        // pages() is a coroutine; waitFor runs it to its end and hands over the encoded pages.
        const QList<QByteArray> pages = testing_support::waitFor(ReportPrinter::pages(r));
        ASSERT_FALSE(pages.isEmpty());
        // Writes the pages as one PDF per report for looking at by eye, and only when the variable
        // names a folder.
        if (const QString shots = qEnvironmentVariable("VARNOD_SHOTS"); !shots.isEmpty()) {
            QDir().mkpath(shots);
            QFile f(QDir(shots).filePath(QString::fromLatin1(name) + ".pdf"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(ReportPrinter::pdfNow(pages));
        }
    }
}
