/*
 * Tests the export of stored records as a ZIP of CSV files with a read-me, from single cells up to
 * whole archives opened in other programs. Two layers are fixed first: archive::value turns a
 * stored value into text, guarding ambiguous text as a formula, and archive::cell then adds the
 * CSV quoting. The ZIP tests hand over made-up parts and read the result back through entries()
 * and text(). The store tests fill a repo and check which parts and rows BranchArchive picks by
 * role and year. The last tests write an archive to disk for unzip and LibreOffice, and skip
 * themselves where those programs are not installed.
 */
#include "testsupport.h"
#include "wait_for.h"

#include "core/zip.h"
#include "data/store/repo.h"
#include "data/store/repo_error.h"
#include "printing/archive.h"

#include <QBuffer>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One file of a ZIP as read back. It also serves for xlsx workbooks further down, since those are
// ZIP files too.
struct Entry
{
    QString name;
    QByteArray bytes;
    QFileDevice::Permissions permissions;
};

// Reads the archive back in entry order.
QList<Entry> entries(const QByteArray &zipBytes)
{
    // QBuffer needs a pointer to a byte array it may write to, so the const input is copied. The
    // copy and the buffer are declared before the QuaZip because it reads through them for its
    // whole life.
    QByteArray copy = zipBytes;
    QBuffer buffer(&copy);
    QuaZip zip(&buffer);
    EXPECT_TRUE(zip.open(QuaZip::mdUnzip));
    QList<Entry> out;
    // An archive without entries makes goToFirstFile() return false, and the list stays empty. The
    // order of the walk matters: tests rely on it to show that the read-me comes last.
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        zip.getCurrentFileInfo(&info);
        // QuaZipFile opens whichever entry the zip currently stands on, so it is made anew on each
        // pass and closed before goToNextFile() moves on.
        QuaZipFile file(&zip);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        out << Entry{info.name, file.readAll(), info.getPermissions()};
        file.close();
    }
    return out;
}

// The entry's text after its byte-order mark (which must be there).
QString text(const Entry &e)
{
    // EXPECT, not ASSERT, because ASSERT needs a function returning void. Without the mark, mid(3)
    // would cut three bytes of real text, so the caller's comparison would fail as well.
    EXPECT_TRUE(e.bytes.startsWith("\xEF\xBB\xBF")) << e.name.toStdString();
    return QString::fromUtf8(e.bytes.mid(3));
}

} // namespace

TEST(ArchiveCells, CellQuotesOnlyWhatCsvNeeds)
{
    // Only a comma, a quote, LF or CR brings on the quoting, and an inner quote is doubled. Line
    // breaks stay raw inside the quotes, and an empty text stays empty rather than becoming a pair
    // of quotes.
    const struct
    {
        const char *in, *out;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"عربي", "عربي"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(archive::cell(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ArchiveCells, ValueWritesEachKindAsItsText)
{
    // The results here are not yet quoted for CSV. The text 2026-03-05 becomes ="2026-03-05" in
    // this layer, and archive::cell later turns that into "=""2026-03-05""" for the file. The
    // column name matters too: under channel a stored code is replaced by its label, and an
    // unknown code gets the daily collection label.
    const struct
    {
        const char *column;
        QVariant value;
        const char *out;
    } cases[] = {
        {"amount", QVariant(), ""},
        {"amount", QVariant::fromValue(nullptr), ""},
        {"amount", QVariant(qint64(1234567)), "1234567"},
        {"amount", QVariant(1234567.0), "1234567"}, // a JSON number
        {"amount", QVariant(-25000.0), "-25000"},
        {"ratio", QVariant(0.5), "0.5"},
        {"held", QVariant(true), "true"},
        {"held", QVariant(false), "false"},
        {"channel", QVariant(QStringLiteral("e_payments")), "الجباية اليومية الإلكترونية"},
        {"channel", QVariant(QStringLiteral("overrun_costs")), "كلف التجاوزات"},
        {"channel", QVariant(QStringLiteral("nonsense")), "الجباية اليومية"},
        // A text a spreadsheet would read as something else is written as
        // the formula that shows it as that very text, and runs nothing.
        {"date", QVariant(QStringLiteral("2026-03-05")), "=\"2026-03-05\""},
        {"seal_no", QVariant(QStringLiteral("12/3")), "=\"12/3\""},
        {"half", QVariant(QStringLiteral("2026-03-1")), "=\"2026-03-1\""},
        {"account_no", QVariant(QStringLiteral("594060000405")), "=\"594060000405\""},
        {"name", QVariant(QStringLiteral("=1+1")), "=\"=1+1\""},
        {"name", QVariant(QStringLiteral("+964 770")), "=\"+964 770\""},
        {"name", QVariant(QStringLiteral("-x")), "=\"-x\""},
        {"name", QVariant(QStringLiteral("@SUM(A1)")), "=\"@SUM(A1)\""},
        {"name", QVariant(QStringLiteral("\tcmd")), "=\"\tcmd\""},
        {"name", QVariant(QStringLiteral("\rcmd")), "=\"\rcmd\""},
        {"name", QVariant(QStringLiteral("=HYPERLINK(\"x\")")), "=\"=HYPERLINK(\"\"x\"\")\""},
        {"notes", QVariant(QStringLiteral("TRUE")), "=\"TRUE\""},
        {"old_value", QVariant(QStringLiteral("-500")), "=\"-500\""},
        {"notes", QVariant(QStringLiteral("٢٥")), "=\"٢٥\""},
        // Words stay as they are.
        {"name", QVariant(QStringLiteral("a=b")), "a=b"},
        {"name", QVariant(u"علي حسن"_s), "علي حسن"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(archive::value(QString::fromLatin1(c.column), c.value), QString::fromUtf8(c.out))
            << c.column << " " << c.out;
}

TEST(ArchiveCells, ALongTextIsJoinedFromPiecesASpreadsheetHolds)
{
    // A string constant of a formula holds 255 characters.
    const QString lead = u"="_s + QString(600, u'x');
    // The text is 601 characters long, so it is cut into pieces of 255, 255 and 91, each in its
    // own quotes and joined with &.
    const QString written = archive::value("notes", lead);
    EXPECT_EQ(written,
              u"=\""_s + lead.left(255) + u"\"&\""_s + lead.mid(255, 255) + u"\"&\""_s + lead.mid(510) + u"\""_s);
    // A long text of words and digits reads as nothing but text.
    const QString words = QString(300, u'ب') + u" 12/3"_s;
    // These 305 characters are over the 255 limit and still come back unchanged, so length alone
    // does not turn a text into a formula.
    EXPECT_EQ(archive::value("notes", words), words);
}

TEST(ArchiveCells, LabelMapHoldsEveryColumn)
{
    // The count is exact, so adding or removing a labelled column means changing it here. The
    // underscore columns are looked up in serverLabels(), a map of their own.
    EXPECT_EQ(archive::labels().size(), 63);
    EXPECT_EQ(archive::labels().value("high_amount"), u"أحمال عالية — صناعي"_s);
    EXPECT_EQ(archive::labels().value("updated_at"), u"آخر تعديل"_s);
    EXPECT_EQ(archive::serverLabels().value("_branch"), u"الفرع"_s);
    EXPECT_EQ(archive::serverLabels().value("_governorate"), u"المحافظة"_s);
}

// Base for the tests that need no stored records. The read-me is compared with a literal date,
// time and version, so these tests depend on the surroundings TempSupport gives them.
class ZipArchiveTest : public testing_support::TempSupport
{
};

TEST_F(ZipArchiveTest, PartsAreCsvWithBomCrlfAndTheReadMeLast)
{
    // The second row has an unknown channel, an invalid date and no notes or custom at all: its
    // last three cells must come out empty while the commas remain. The ids s1 and s2 contain a
    // digit and are therefore written as formulas. The second part has no rows and must still give
    // a file with its header line.
    const QList<archive::Part> parts{
        {u"01 الكشوفات اليومية"_s,
         {"id", "channel", "date", "notes", "custom"},
         {
             {{"id", "s1"}, {"channel", "cash"}, {"date", "2026-03-05"}, {"notes", "a, \"b\""}, {"custom", 7}},
             {{"id", "s2"}, {"channel", "bogus"}, {"date", QVariant()}},
         }},
        {u"02 مبالغ قارئي المقياس"_s, {"id", "_branch"}, {}},
    };
    const auto built = archive::zipArchive(parts, u"فرع الكحلاء"_s, u"المحافظة: ميسان"_s, 2026,
                                           {{"_branch", u"الفرع"_s}, {"id", u"رقم"_s}});
    // Counts rows over all parts, here 2 + 0; header lines and the read-me do not count.
    EXPECT_EQ(built.records, 2);
    const auto list = entries(built.zip);
    // ASSERT stops the test here, because the indexing below would run past a shorter list.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].name, u"01 الكشوفات اليومية.csv"_s);
    EXPECT_EQ(list[1].name, u"02 مبالغ قارئي المقياس.csv"_s);
    // The read-me is stored last although its number 00 sorts first, so a program that sorts by
    // name shows it on top.
    EXPECT_EQ(list[2].name, u"00 اقرأني.txt"_s);
    for (const Entry &e : list) // 0644
        EXPECT_EQ(e.permissions,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    // Extra labels win over the map; an unknown column keeps its name.
    EXPECT_EQ(text(list[0]), u"رقم,القسم,التاريخ,ملاحظات,custom\r\n"
                             "\"=\"\"s1\"\"\",الجباية اليومية,\"=\"\"2026-03-05\"\"\",\"a, \"\"b\"\"\",7\r\n"
                             "\"=\"\"s2\"\"\",الجباية اليومية,,,\r\n"_s);
    EXPECT_EQ(text(list[1]), u"رقم,الفرع\r\n"_s);

    const QString readMe = text(list[2]);
    // The CSV files end their lines with CRLF, but the read-me uses LF alone. A stray CR would
    // also stay at the end of each line after the split and break the comparison.
    EXPECT_FALSE(readMe.contains(u'\r'));
    const QStringList lines = readMe.split(u'\n');
    // The whole read-me, line by line. The count beside each file and the total must agree with
    // the parts above: 2 and 0 records, 2 in all.
    const QStringList expected{
        u"أرشيف بيانات Varnod"_s,
        u"الجهة: فرع الكحلاء"_s,
        u"المحافظة: ميسان"_s,
        u"الفترة: سنة 2026"_s,
        u"أُعدّ في: الخميس 2026/03/05 — 9:00 ص"_s,
        u"نسخة البرنامج: 1.0.0 (26)"_s,
        QString(),
        u"الملفات (تُفتح ببرنامج Excel):"_s,
        u"- 01 الكشوفات اليومية.csv — 2 سجل"_s,
        u"- 02 مبالغ قارئي المقياس.csv — 0 سجل"_s,
        QString(),
        u"المجموع: 2 سجل."_s,
        u"المبالغ بالدينار العراقي. الأوقات كما أُدخلت."_s,
        u"المبالغ والأعداد أرقام تُجمع وتُرتَّب. التواريخ والأوقات وأرقام الحسابات والأختام والمعرّفات وكل نص فيه أرقام تُكتب بالصيغة =\"…\" فيعرضها برنامج الجداول نصاً كما كُتب (لا تاريخاً ولا عدداً)، ولا يُنفَّذ أي نص على أنه معادلة."_s,
        u"افتح الملفات بترميز UTF-8 والفاصلة فاصلاً بين الخانات، مع حساب المعادلات (وهو ما يختاره Excel وLibreOffice عند فتح الملف)."_s,
        QString(), // the last line ends with LF too
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(ZipArchiveTest, WithoutAYearTheReadMeSaysAllData)
{
    // An empty list of parts is valid input: the archive then holds just the read-me, with a total
    // of 0.
    const auto built = archive::zipArchive({}, u"س"_s, u"خط"_s, std::nullopt);
    const auto list = entries(built.zip);
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(text(list[0]).contains(u"\nالفترة: كل البيانات\n"_s));
    EXPECT_TRUE(text(list[0]).contains(u"\nالمجموع: 0 سجل.\n"_s));
}

TEST_F(ZipArchiveTest, AsyncBuildGivesTheSameEntries)
{
    const QList<archive::Part> parts{{u"04 الكلف"_s, {"amount"}, {{{"amount", 5}}}}};
    // waitFor() blocks until the coroutine is done and hands back its result. The entries must
    // follow the same pattern as in the direct build: one CSV and the read-me.
    const auto built = testing_support::waitFor(archive::zipArchiveAsync(parts, u"س"_s, u"خط"_s, 2026));
    EXPECT_EQ(built.records, 1);
    const auto list = entries(built.zip);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(text(list[0]), u"المبلغ\r\n5\r\n"_s);
}

// ZIP archives are a module loaded at their first use: without it the
// archive fails with the dialog's own words, and it is made once it is back.
TEST_F(ZipArchiveTest, WithoutTheZipModuleTheArchiveFailsInWords)
{
    const QList<archive::Part> parts{{u"04 الكلف"_s, {"amount"}, {{{"amount", 5}}}}};
    QTemporaryDir dir;
    // The folder is new and empty, so no library exists at this path and loading the module has to
    // fail.
    zip::useModule(QDir(dir.path()).filePath(u"libvarnod_zip.so"_s));
    // Stays empty when nothing is thrown, so the comparison below also fails if the archive was
    // built in spite of the absent module.
    QString why;
    try {
        testing_support::waitFor(archive::zipArchiveAsync(parts, u"س"_s, u"خط"_s, 2026));
    } catch (const RepoError &e) {
        why = e.message();
    }
    // Puts the usual module back before the checks. The last line builds a real archive with it,
    // which shows that one failed load does not stick.
    zip::useModule({});
    EXPECT_EQ(why, u"تعذّر تجهيز ملف الأرشيف"_s);
    EXPECT_EQ(entries(testing_support::waitFor(archive::zipArchiveAsync(parts, u"س"_s, u"خط"_s, 2026)).zip).size(), 2);
}

// ---- sources ----------------------------------------------------------------

class StoreArchive : public testing_support::TempSupport
{
protected:
    // The base class sets up its surroundings before the repo is opened; each test then starts
    // from that open repo.
    void SetUp() override
    {
        TempSupport::SetUp();
        openRepo();
    }
    Repo &repo() { return Repo::instance(); }
    // Upserts with an empty id and returns the id of the new row, which fill() uses to link reader
    // rows to their sheet and bills to their reader.
    QString row(const QString &table, const QVariantMap &values) { return repo().upsert(table, {}, values); }
    // The role is a saved setting, and it decides whether empty parts are kept. It may be changed
    // in mid-test, because readParts() follows the role in force when it is called.
    void role(const QString &r) { repo().saveSettings({{"account_role", r}}); }

    // A sheet of 2025 and one of 2026, each with a reader row; a bill taken
    // at 00:30 local time on 1 January 2026 (still 2025 in UTC).
    void fill()
    {
        const QString reader = row("readers", {{"name", u"علي"_s}, {"seal_no", "7"}});
        const QString old = row("sheets", {{"channel", "cash"}, {"date", "2025-12-30"}});
        const QString now = row("sheets", {{"channel", "e_readers"}, {"date", "2026-03-01"}});
        row("reader_rows", {{"sheet_id", old}, {"reader_name", u"علي"_s}, {"home_amount", 1500}});
        row("reader_rows", {{"sheet_id", now}, {"reader_name", u"علي"_s}, {"home_amount", 2500}});
        // 21:30 UTC plus three hours is 00:30 on the next day. The half names January 2026 while
        // taken_at lies in 2025, so the tests can tell which of the two the year filter uses.
        row("bills", {{"reader_id", reader},
                      {"account_no", "123456789012"},
                      {"amount", 1000},
                      {"taken_at", "2025-12-31T21:30:00.000000Z"},
                      {"half", "2026-01-1"}});
    }
    // Cuts each part name to its two-digit number, so the tests can compare which parts are there,
    // and in which order, without the Arabic titles.
    static QStringList names(const QList<archive::Part> &parts)
    {
        QStringList out;
        for (const auto &p : parts)
            out << p.name.left(2);
        return out;
    }
    // The pointer leads into the given list and is good only as long as that list lives. With a
    // temporary list it must be used up within the same expression. It is null when the part was
    // left out, so callers ask for parts they know to be present.
    static const archive::Part *part(const QList<archive::Part> &parts, const char *number)
    {
        for (const auto &p : parts) {
            if (p.name.startsWith(QLatin1String(number)))
                return &p;
        }
        return nullptr;
    }
};

TEST_F(StoreArchive, ReaderDevicesLeaveEmptyPartsOutOtherRolesKeepTheirHeaders)
{
    fill();
    BranchArchive source(repo());
    // The reader cases follow from fill(): sheets and reader rows exist in both years, the bill
    // counts for 2025 only, so part 08 is gone in 2026. Part 10 holds the people and appears for
    // each year asked. The branch and the auditor get all ten parts, even those without rows.
    const struct
    {
        const char *role;
        std::optional<int> year;
        QStringList parts;
    } cases[] = {
        {"branch", 2026, {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"}},
        {"auditor", std::nullopt, {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10"}},
        {"reader", 2026, {"01", "02", "10"}},
        {"reader", 2025, {"01", "02", "08", "10"}},
        {"reader", std::nullopt, {"01", "02", "08", "10"}},
    };
    // One BranchArchive serves all cases, so a role remembered from an earlier call would show up
    // here as a wrong list.
    for (const auto &c : cases) {
        role(QString::fromUtf8(c.role));
        EXPECT_EQ(names(source.readParts(c.year)), c.parts) << c.role << " " << c.year.value_or(0);
    }
}

TEST_F(StoreArchive, YearFiltersFollowTheStoredText)
{
    fill();
    role("branch");
    BranchArchive source(repo());
    const auto in2026 = source.readParts(2026);
    // fill() gives reader rows no date of their own. The year must reach them through their sheet,
    // which leaves the row of 2500 for 2026 and drops the one of 1500.
    ASSERT_EQ(part(in2026, "02")->rows.size(), 1);
    EXPECT_EQ(part(in2026, "02")->rows[0].value("home_amount").toLongLong(), 2500);
    // The bill of 00:30 on 1 January local time is stored in 2025 UTC.
    EXPECT_TRUE(part(in2026, "08")->rows.isEmpty());
    EXPECT_EQ(part(source.readParts(2025), "08")->rows.size(), 1);
    // Without a year nothing is filtered, so the sheets of both years are there.
    EXPECT_EQ(part(source.readParts(std::nullopt), "01")->rows.size(), 2);
    // The people are never filtered by year.
    EXPECT_EQ(part(source.readParts(2020), "10")->rows.size(), 1);
    // Columns in their defined order, without `synced`.
    const auto cols = part(in2026, "01")->columns;
    // The columns come from the table and not from the rows, so a part without rows can still
    // write a full header.
    EXPECT_EQ(cols, repo().columnsOf("sheets"));
    EXPECT_FALSE(cols.contains("synced"));
}

TEST_F(StoreArchive, AMissingTableIsLeftOut)
{
    fill();
    role("branch");
    // The branch role keeps empty parts, so 09 can be absent from the list only because its table
    // is gone. The later parts keep their numbers and do not move up.
    repo().exec("DROP TABLE bill_edits");
    BranchArchive source(repo());
    EXPECT_EQ(names(source.readParts(std::nullopt)),
              (QStringList{"01", "02", "03", "04", "05", "06", "07", "08", "10"}));
}

TEST_F(StoreArchive, BuildZipsThePartsWithOwnerAndGovernorate)
{
    fill();
    repo().saveSettings({{"account_role", "reader"},
                         {"reader_name", u"علي حسن"_s},
                         {"branch_name", u"الكحلاء"_s},
                         {"governorate", u"ميسان"_s}});
    // As a reader, the owner line joins the role, the reader's name and the branch. It is the same
    // text the read-me must show after its owner label.
    BranchArchive source(repo());
    EXPECT_EQ(source.owner(), u"قارئ المقياس علي حسن — الكحلاء"_s);
    const auto built = testing_support::waitFor(source.build(2025));
    EXPECT_EQ(built.records, 4); // a sheet, its row, the bill and the reader
    const auto list = entries(built.zip);
    // For a reader in 2025 just the four parts with rows remain, in their numbered order, with the
    // read-me after them.
    QStringList got;
    for (const auto &e : list)
        got << e.name;
    EXPECT_EQ(got, (QStringList{u"01 الكشوفات اليومية.csv"_s, u"02 مبالغ قارئي المقياس.csv"_s,
                                u"08 قوائم قارئي المقياس.csv"_s, u"10 قارئو المقياس وأمناء الصندوق.csv"_s,
                                u"00 اقرأني.txt"_s}));
    const QString readMe = text(list.last());
    EXPECT_TRUE(readMe.contains(u"\nالجهة: قارئ المقياس علي حسن — الكحلاء\nالمحافظة: ميسان\n"_s));
    EXPECT_TRUE(readMe.contains(u"\nالمجموع: 4 سجل.\n"_s));
}

TEST_F(StoreArchive, YearsComeFromEveryDatedTableNewestFirst)
{
    BranchArchive source(repo());
    // A store without dated rows gives an empty list, not the current year.
    EXPECT_TRUE(testing_support::waitFor(source.years()).isEmpty());
    fill();
    row("costs", {{"date", "2024-05-01"}, {"type", 1}});
    row("reader_days", {{"reader_id", "r"}, {"date", "2023-02-02"}});
    // A text that is no date must add no year and must not make the query fail.
    row("sheets", {{"channel", "cash"}, {"date", "junk"}});
    // 2025 occurs in both a sheet and a bill but is listed once. 2024 comes from the costs alone
    // and 2023 from reader_days alone, which shows that those tables are asked too.
    EXPECT_EQ(testing_support::waitFor(source.years()), (QList<int>{2026, 2025, 2024, 2023}));
}

TEST_F(StoreArchive, FileNameCleansTheOwner)
{
    BranchArchive source(repo());
    // Characters that Windows forbids in file names turn into spaces, and spaces left at either
    // end are dropped, so "/ميسان:" gives just "ميسان". Without a year the word for "complete"
    // takes its place.
    const struct
    {
        const char *branch;
        std::optional<int> year;
        const char *name;
    } cases[] = {
        {"الكحلاء", 2026, "أرشيف الكحلاء 2026 (2026-03-05).zip"},
        {"الكحلاء", std::nullopt, "أرشيف الكحلاء كامل (2026-03-05).zip"},
        {"أ/ب\\ج:د*ه?و\"ز<ح>ط|ي", 2025, "أرشيف أ ب ج د ه و ز ح ط ي 2025 (2026-03-05).zip"},
        {"/ميسان:", 2025, "أرشيف ميسان 2025 (2026-03-05).zip"},
    };
    for (const auto &c : cases) {
        repo().saveSettings({{"branch_name", QString::fromUtf8(c.branch)}});
        EXPECT_EQ(source.fileName(c.year), QString::fromUtf8(c.name)) << c.branch;
    }
}

TEST(ServerYears, FromThisYearDownTo2026)
{
    // 2026 is the first year offered, so in that year the list has a single entry.
    EXPECT_EQ(ServerArchive::yearsUpTo(2026), QList<int>{2026});
    EXPECT_EQ(ServerArchive::yearsUpTo(2028), (QList<int>{2028, 2027, 2026}));
}

// The archive as the programs a clerk opens it with read it.
class ArchiveInOtherPrograms : public StoreArchive
{
protected:
    // Runs a program to its end and returns what it printed. Errors are merged into the output, so
    // they show up in the messages of the caller's checks. The time limit is in milliseconds, two
    // minutes unless given.
    QString run(const QString &program, const QStringList &args, int ms = 120000)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(ms)) << program.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << program.toStdString();
        return QString::fromUtf8(p.readAll());
    }
    // Writes a full branch archive into the work folder and returns its path. The cost named =1+1
    // is there for the unzip test to find as a formula. The file is closed when f goes out of
    // scope on return, so another program can read all of it.
    QString written()
    {
        fill();
        role("branch");
        repo().saveSettings({{"branch_name", u"الكحلاء"_s}});
        row("costs", {{"date", "2026-03-02"}, {"type", 1}, {"name", "=1+1"}, {"amount", 34250}});
        BranchArchive source(repo());
        const auto built = testing_support::waitFor(source.build(std::nullopt));
        const QString file = QDir(m_work.path()).filePath(source.fileName(std::nullopt));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(built.zip);
        return file;
    }
    QTemporaryDir m_work;
};

TEST_F(ArchiveInOtherPrograms, UnzipListsThePartsAndTheReadMeLast)
{
    const QString unzip = QStandardPaths::findExecutable("unzip");
    if (unzip.isEmpty())
        GTEST_SKIP() << "unzip is not installed";
    const QString file = written();
    const QString listing = run(unzip, {"-l", file});
    // Each search starts at the previous hit, so a part that is listed too early is not found:
    // indexOf gives -1 and the check fails. max() keeps that -1 from becoming the next starting
    // point.
    qsizetype at = 0;
    for (const auto &spec : archive::partSpecs()) {
        const qsizetype found = listing.indexOf(spec.name + ".csv", at);
        EXPECT_GT(found, at) << spec.name.toStdString() << "\n" << listing.toStdString();
        at = std::max(at, found);
    }
    EXPECT_GT(listing.indexOf(u"00 اقرأني.txt"_s), at);

    // run() would decode the output to a QString. This check needs the raw bytes, because the
    // byte-order mark is part of what it looks for.
    QProcess p;
    p.start(unzip, {"-p", file, u"04 الكلف.csv"_s});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QByteArray part = p.readAllStandardOutput();
    EXPECT_TRUE(part.startsWith("\xEF\xBB\xBF" + u"المعرّف,التاريخ,نوع الكلفة"_s.toUtf8()))
        << part.left(80).toStdString();
    EXPECT_TRUE(part.contains(R"(,"=""=1+1""",)")) << part.toStdString();
}

namespace {

// One cell as a spreadsheet program holds it: its kind and its text.
struct SheetCell
{
    // The kind is compared along with the text: a 12-digit account read as a number may show the
    // same digits and would still be wrong.
    enum Kind { text, number, flag } kind = text;
    QString value;
};
using Grid = QMap<std::pair<int, int>, SheetCell>; // (row, column) from 0

// The cells of the first sheet of an xlsx file LibreOffice wrote: shared
// strings, formula results, numbers and flags.
Grid readWorkbook(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QHash<QString, QByteArray> parts;
    for (const Entry &e : entries(file.readAll()))
        parts.insert(e.name, e.bytes);
    // Text cells point into this list by position, so each si element must add exactly one string,
    // even an empty one, or all later indexes would shift. One si may hold several t runs, which
    // are joined.
    QStringList shared;
    {
        QXmlStreamReader xml(parts.value(QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        bool inItem = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"si") {
                inItem = true;
                current.clear();
            } else if (xml.isStartElement() && xml.name() == u"t" && inItem) {
                current += xml.readElementText();
            } else if (xml.isEndElement() && xml.name() == u"si") {
                shared << current;
                inItem = false;
            }
        }
    }
    Grid grid;
    QXmlStreamReader xml(parts.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    // The position and type stand on the c element, but the value comes later in its child v, so
    // both are kept between the two. A cell without v never enters the grid.
    std::pair<int, int> at;
    QString type;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"c") {
            const QString ref = xml.attributes().value(QStringLiteral("r")).toString();
            int column = 0, i = 0;
            // Reads the letters as a number in base 26 with A as 1. For AB12, A gives 1 and B
            // gives 1 * 26 + 2 = 28, so the cell is stored as row 11, column 27, both counted from
            // 0.
            for (; i < ref.size() && ref[i].isLetter(); ++i)
                column = column * 26 + (ref[i].unicode() - u'A' + 1);
            at = {ref.mid(i).toInt() - 1, column - 1};
            type = xml.attributes().value(QStringLiteral("t")).toString();
        } else if (xml.isStartElement() && xml.name() == u"v") {
            const QString v = xml.readElementText();
            SheetCell cell;
            // With type s the value is an index into the shared strings; with str it is the text
            // result of a formula, which is how the guarded ="…" cells arrive. A cell without a
            // type is a number.
            if (type == u"s")
                cell = {SheetCell::text, shared.value(v.toInt())};
            else if (type == u"str" || type == u"inlineStr")
                cell = {SheetCell::text, v};
            else if (type == u"b")
                cell = {SheetCell::flag, v};
            else
                cell = {SheetCell::number, v};
            grid.insert(at, cell);
        }
    }
    return grid;
}

// What a clerk is meant to read in the cell of a stored value: figures as
// figures, every text as it was written.
std::optional<SheetCell> meant(const QString &column, const QVariant &v)
{
    // No value here means that the spreadsheet cell must be empty.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    // Comes before the switch on the type, because a channel is stored as a code but shown as its
    // label.
    if (column == QLatin1String("channel"))
        return SheetCell{SheetCell::text, archive::value(column, v)};
    switch (v.typeId()) {
    case QMetaType::Bool:
        // A workbook stores a flag as 1 or 0, not as the words true and false that stand in the
        // CSV.
        return SheetCell{SheetCell::flag, v.toBool() ? u"1"_s : u"0"_s};
    case QMetaType::Int:
    case QMetaType::LongLong:
        return SheetCell{SheetCell::number, QString::number(v.toLongLong())};
    default:
        break;
    }
    const QString text = v.toString();
    // An empty text leaves an empty cell, which cannot be told from a null once it is in a
    // spreadsheet.
    if (text.isEmpty())
        return std::nullopt;
    return SheetCell{SheetCell::text, text};
}

} // namespace

TEST_F(ArchiveInOtherPrograms, ASpreadsheetReadsBackEveryCellAsWritten)
{
    const QString soffice = QStandardPaths::findExecutable("soffice");
    const QString unzip = QStandardPaths::findExecutable("unzip");
    if (soffice.isEmpty() || unzip.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed (package libreoffice-calc-nogui)";
    // Texts a spreadsheet would take for a date, a number, a time, a flag or
    // a formula; a 12-digit account and a 13-digit amount.
    const QString reader = row("readers", {{"name", u"علي"_s}, {"seal_no", "12/3"}});
    const QString sheet = row("sheets", {{"channel", "cash"}, {"date", "2026-03-01"}});
    row("reader_rows", {{"sheet_id", sheet}, {"reader_name", u"علي"_s}, {"seal_no", "0123"}, {"home_amount", 1500}});
    // The amount needs 64 bits but is below 2^53, so a spreadsheet, which keeps numbers as
    // doubles, can give back each digit.
    row("payments", {{"sheet_id", sheet},
                     {"owner_name", "TRUE"},
                     {"account_no", "594060000405"},
                     {"account_type", "home"},
                     {"amount", qint64(1234567890123)}});
    row("bills", {{"reader_id", reader},
                  {"account_no", "594060000405"},
                  {"amount", 1000},
                  {"taken_at", "2026-03-02T08:58:00.000000Z"},
                  {"half", "2026-03-1"}});
    row("costs", {{"date", "2026-03-02"}, {"type", 1}, {"name", "=1+1"}, {"notes", "08:58"}, {"amount", 34250}});
    row("costs", {{"date", "2026-03-03"}, {"type", 1}, {"name", "+964 770 123"}, {"notes", "50%"}, {"amount", -2}});
    row("costs", {{"date", "2026-03-04"}, {"type", 1}, {"name", u"قال \"1e5\", ثم (5)"_s}, {"notes", "3 1/2"}});
    // The quotes go through both layers: "y" is ""y"" inside the formula and """"y"""" in the CSV
    // file. The comma between the arguments must not split the cell either.
    row("transfers", {{"date", "2026-03-05"}, {"notes", "=HYPERLINK(\"http://x\",\"y\")"}});
    role("branch");
    BranchArchive source(repo());
    // The expected values are read separately from the archive. The store does not change between
    // this call and build(), so both see the same rows in the same order.
    const QList<archive::Part> parts = source.readParts(std::nullopt);
    const auto built = testing_support::waitFor(source.build(std::nullopt));
    const QString dir = m_work.path();
    const QString zipFile = QDir(dir).filePath(u"archive.zip"_s);
    {
        // The inner scope closes the file before unzip opens it.
        QFile f(zipFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(built.zip);
    }
    run(unzip, {"-o", "-q", zipFile, "-d", dir + "/csv"});
    // Only the parts are converted, not the read-me, and all of them in a single run. In the
    // filter options below, false means that quoted fields are not forced to be text, so the
    // formula guard alone must keep a date or an account number as text.
    QStringList csvs;
    for (const archive::Part &part : parts)
        csvs << QDir(dir).filePath(u"csv/"_s + part.name + u".csv"_s);
    // Its own profile in the test's folder, so nothing is left in the home.
    // UTF-8, comma, and every special number detected: the strictest way a
    // person's spreadsheet opens a file.
    run(soffice,
        QStringList{"-env:UserInstallation=file://" + dir + "/profile", "--headless", "--norestore",
                    "--infilter=CSV:44,34,76,1,,0,false,true", "--convert-to", "xlsx", "--outdir", dir + "/xlsx"} +
            csvs);
    int checked = 0;
    for (const archive::Part &part : parts) {
        const QString path = QDir(dir).filePath(u"xlsx/"_s + part.name + u".xlsx"_s);
        // Checked file by file, so that a part LibreOffice did not convert is named in the
        // failure.
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
        const Grid grid = readWorkbook(path);
        for (int c = 0; c < part.columns.size(); ++c) {
            // A missing header cell gives a default SheetCell, whose kind is already text, so it
            // is the comparison of the value that catches it.
            const SheetCell head = grid.value({0, c});
            EXPECT_EQ(head.kind, SheetCell::text);
            EXPECT_EQ(head.value, archive::labels().value(part.columns[c], part.columns[c])) << part.name.toStdString();
        }
        for (int r = 0; r < part.rows.size(); ++r) {
            for (int c = 0; c < part.columns.size(); ++c) {
                const QString &column = part.columns[c];
                // A column missing from the row gives an invalid QVariant, which meant() treats
                // like a null. The grid is asked for r + 1 because its row 0 is the header.
                const std::optional<SheetCell> want = meant(column, part.rows[r].value(column));
                const auto got = grid.constFind({r + 1, c});
                const std::string where =
                    part.name.toStdString() + " row " + std::to_string(r + 1) + " " + column.toStdString();
                if (!want) {
                    EXPECT_TRUE(got == grid.cend() || got->value.isEmpty())
                        << where << ": " << got->value.toStdString();
                    continue;
                }
                // ASSERT, because the checks after it read through the iterator, which must not be
                // the end of the map.
                ASSERT_NE(got, grid.cend()) << where;
                EXPECT_EQ(got->kind, want->kind) << where << ": " << got->value.toStdString();
                EXPECT_EQ(got->value, want->value) << where;
                ++checked;
            }
        }
    }
    // Guards against a pass without substance: if the rows or columns came back nearly empty, the
    // loops above would find little to compare and still succeed.
    EXPECT_GT(checked, 60);
}
