/*
 * Checks account numbers, the scan that finds them in cell texts, the serial ranges made from them
 * and the reading of whole workbooks. The helpers build the input: account() works out a check
 * digit on its own, fileOf() turns prefixes and serials into a scanned file, and sheet(), zipOf()
 * and workbook() produce archives in memory. The scan is tested twice, by written cases and
 * against a regular expression on random texts. The last tests await the background reader, and
 * the final one changes which ZIP module is used and has to put it back.
 */
#include "core/format.h"
#include "core/zip.h"
#include "data/records/registry.h"
#include "data/store/repo_error.h"
#include "wait_for.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <QCoro/QCoroTask>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

using registry::CostNeed;
using registry::RegisterFile;
using registry::RegisterRange;

// Has to be in the global namespace, where QString lives, because gtest finds it by the argument's
// type. It shows failed values as quoted text.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The twelve-digit account of a register prefix and serial, with its check
// digit worked out the long way.
QString account(const QString &prefix, int serial)
{
    // A six-digit prefix and the serial padded to five digits give eleven digits; the loop below
    // reads exactly twelve places, check digit included. A serial above 99999 does not fit.
    const QString body = prefix + QStringLiteral("%1").arg(serial, 5, 10, QLatin1Char('0'));
    for (int check = 0; check <= 9; ++check) {
        const QString candidate = body + QString::number(check);
        int sum = 0;
        for (int i = 0; i < 12; ++i) {
            int d = candidate.at(11 - i).digitValue();
            // Every second digit from the right is doubled, less 9 when above 9, so 5 counts as 1.
            // For 595555 and serial 1 the digits before the check sum to 24, so the check digit is
            // 6.
            if (i % 2 == 1)
                d = d * 2 > 9 ? d * 2 - 9 : d * 2;
            sum += d;
        }
        if (sum % 10 == 0)
            return candidate;
    }
    return {};
}

struct Entry
{
    QString name;
    QByteArray data;
};

// A real ZIP archive in memory, entries in the given order.
QByteArray zipOf(const QList<Entry> &entries)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    EXPECT_TRUE(zip.open(QuaZip::mdCreate));
    for (const Entry &e : entries) {
        QuaZipFile f(&zip);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly, QuaZipNewInfo(e.name)));
        f.write(e.data);
        f.close();
    }
    // Closing writes the archive's directory at its end; without it the returned bytes would not
    // open as a ZIP.
    zip.close();
    return bytes;
}

QByteArray sheet(const QStringList &cellValues)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                     "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    int row = 1;
    for (const QString &v : cellValues) {
        xml += QStringLiteral("<row r=\"%1\"><c r=\"A%1\"><v>%2</v></c></row>").arg(row++).arg(v).toUtf8();
    }
    return xml + "</sheetData></worksheet>";
}

TEST(AccountNumbers, LuhnRule)
{
    // The text 18 is valid, as 8 + 2 * 1 = 10. The empty text is refused though its sum would be
    // 0, and a space or a letter refuses the number instead of being skipped.
    const struct
    {
        const char *digits;
        bool valid;
    } cases[] = {
        {"595555000016", true},
        {"595555000017", false},
        {"959555000014", true},
        {"79927398713", true}, // any length
        {"79927398710", false},
        {"0", true},
        {"18", true},
        {"", false},
        {"59555500001 6", false},
        {"٥95555000016", false}, // Arabic-Indic digits are converted by the caller
        {"5955550000l6", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(registry::luhnValid(u(c.digits)), c.valid) << c.digits;
}

TEST(AccountNumbers, RegisterSerialAndBook)
{
    EXPECT_EQ(registry::registerOf("595555000016"), std::make_pair(QStringLiteral("595555"), 1));
    EXPECT_EQ(registry::registerOf("595555123453"), std::make_pair(QStringLiteral("595555"), 12345));
    // The prefix is kept as text, so its leading zeros survive. The split does not depend on the
    // check digit: this number's Luhn sum is 53, so it is no valid account.
    EXPECT_EQ(registry::registerOf("000123999990"), std::make_pair(QStringLiteral("000123"), 99999));
    EXPECT_TRUE(registry::isOverrunsAccount("959555000014"));
    EXPECT_FALSE(registry::isOverrunsAccount("595555000016"));
    EXPECT_FALSE(registry::isOverrunsAccount("95"));
}

TEST(AccountNumbers, WhichAccountACostNeeds)
{
    // With a swap, both types tried need a reserved account; without one, type 10 takes either
    // kind. Code 99 gives free, so the fallback to type 10 that CostType::of makes for unknown
    // codes does not apply here.
    const struct
    {
        int type;
        bool swap;
        CostNeed need;
    } cases[] = {
        {1, true, CostNeed::reserved},  {10, true, CostNeed::reserved}, {10, false, CostNeed::either},
        {5, false, CostNeed::reserved}, {6, false, CostNeed::reserved}, {9, false, CostNeed::reserved},
        {1, false, CostNeed::free},     {15, false, CostNeed::free},    {22, false, CostNeed::free},
        {99, false, CostNeed::free},
    };
    for (const auto &c : cases)
        EXPECT_EQ(registry::costNeed(c.type, c.swap), c.need) << c.type << " swap " << c.swap;
}

TEST(RegisterScan, RunsStarsAndRejects)
{
    // A run counts only when no further digit touches it: 11 or 13 digits are rejects, and so are
    // 12 with a wrong check digit, while 10 or 14 leave no trace. Accounts are listed once,
    // rejects as often as they occur. A star, once seen, holds for the account even if a later
    // text has it plain.
    const struct
    {
        const char *name;
        QStringList texts;
        QStringList accounts;
        QStringList starred;
        QStringList rejects;
    } cases[] = {
        {"starred, then plain again", {"595555000016 *", "x 595555000016 y"}, {"595555000016"}, {"595555000016"}, {}},
        {"star after any white space", {"<t>595555000016\n\t *</t>"}, {"595555000016"}, {"595555000016"}, {}},
        {"star before a digit does not count", {"595555000016*5"}, {"595555000016"}, {}, {}},
        {"star after another character does not count", {"595555000016 x*"}, {"595555000016"}, {}, {}},
        {"numeric cell", {"<c r=\"A1\"><v>595555000024</v></c>"}, {"595555000024"}, {}, {}},
        {"14 digits match nothing", {"59555500001612"}, {}, {}, {}},
        {"11 and 13 digits are rejects", {"59555500001 5955550000162"}, {}, {}, {"59555500001", "5955550000162"}},
        {"failed check digit is a reject, every time",
         {"595555000017", "595555000017"},
         {},
         {},
         {"595555000017", "595555000017"}},
        {"ten digits are ignored", {"5955550000"}, {}, {}, {}},
        {"Arabic-Indic digits are read as Latin ones, mixed runs too",
         {u("٥٩٥٥٥٥٠٠٠٠١٦ ٥595555000016٦")},
         {"595555000016"},
         {},
         {}},
        {"a cell in Arabic-Indic digits is an account or a wrong number, never dropped",
         {u("٥٩٥٥٥٥٠٠٠٠٢٤ *"), u("۵۹۵۵۵۵۰۰۰۰۱۷"), u("٥٩٥٥٥٥٠٠٠٠١")},
         {"595555000024"},
         {"595555000024"},
         {"595555000017", "59555500001"}},
        {"first appearance order",
         {"595555000024 595555000016", "595555000024"},
         {"595555000024", "595555000016"},
         {},
         {}},
        {"star on a reject marks nothing", {"59555500001 *"}, {}, {}, {"59555500001"}},
    };
    for (const auto &c : cases) {
        const RegisterFile f = RegisterFile::cells(c.texts);
        EXPECT_EQ(f.accounts, c.accounts) << c.name;
        EXPECT_EQ(f.starred, QSet<QString>(c.starred.begin(), c.starred.end())) << c.name;
        EXPECT_EQ(f.rejects, c.rejects) << c.name;
    }
}

TEST(RegisterScan, AgreesWithTheRegisterPattern)
{
    // The scanner must find exactly what the register pattern finds, on texts
    // full of near misses: digit runs of every length, stars, white space,
    // Arabic-Indic digits.
    const QRegularExpression pattern(QStringLiteral("(?<![0-9])([0-9]{11,13})(\\s*\\*)?(?![0-9])"));
    // Forty of the 48 characters are Latin digits, so noise tends to touch an account and stretch
    // its run to 13 digits or more.
    const QString alphabet = u("0123456789012345678901234567890123456789 *\n\tx<>٥");
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator rng(42);
    for (int round = 0; round < 300; ++round) {
        QStringList texts;
        for (int t = 0; t < 3; ++t) {
            QString text;
            const int pieces = rng.bounded(1, 12);
            for (int p = 0; p < pieces; ++p) {
                // About one piece in three starts with a valid account. The number added to the
                // prefix is 10 to 98 and the serial at most 99999, which keeps account() at twelve
                // digits.
                if (rng.bounded(3) == 0)
                    text += account(QStringLiteral("5955%1").arg(rng.bounded(10, 99)), rng.bounded(100000));
                const int noise = rng.bounded(6);
                for (int k = 0; k < noise; ++k)
                    text += alphabet.at(rng.bounded(alphabet.size()));
            }
            texts.append(text);
        }
        RegisterFile expected;
        for (const QString &cell : texts) {
            const QString text = format::latinDigits(cell); // a cell's digits are read whatever their script
            for (auto it = pattern.globalMatch(text); it.hasNext();) {
                const auto m = it.next();
                const QString run = m.captured(1);
                if (run.size() == 12 && registry::luhnValid(run)) {
                    if (!expected.accounts.contains(run))
                        expected.accounts.append(run);
                    if (m.capturedLength(2) > 0)
                        expected.starred.insert(run);
                } else {
                    expected.rejects.append(run);
                }
            }
        }
        const RegisterFile got = RegisterFile::cells(texts);
        ASSERT_EQ(got.accounts, expected.accounts) << texts.join(QStringLiteral(" | ")).toStdString();
        ASSERT_EQ(got.starred, expected.starred) << texts.join(QStringLiteral(" | ")).toStdString();
        ASSERT_EQ(got.rejects, expected.rejects) << texts.join(QStringLiteral(" | ")).toStdString();
    }
}

RegisterFile fileOf(const QList<std::pair<QString, QList<int>>> &groups)
{
    QStringList texts;
    for (const auto &[prefix, serials] : groups) {
        for (int s : serials)
            texts.append(account(prefix, s));
    }
    // The spaces keep the numbers apart; joined without them, they would form one long run that
    // matches nothing.
    return RegisterFile::cells({texts.join(QLatin1Char(' '))});
}

QList<int> serials(int from, int to)
{
    QList<int> out;
    for (int i = from; i <= to; ++i)
        out.append(i);
    return out;
}

TEST(RegisterRanges, MainPrefixAndStrayRegisters)
{
    // 500 accounts of the main register in two runs, given out of order.
    QList<int> main = serials(251, 500) + serials(1, 99) + serials(101, 251);
    // Serial 251 is in both lists, so both are dropped and one is put at the end. The run from 101
    // to 500 closes only if the serials are sorted first; 100 is left out and splits the register
    // in two.
    main.removeAll(251);
    main.append(251);
    const RegisterFile few = fileOf({{"595556", {7, 3, 4}}, {"595555", main}});
    EXPECT_EQ(few.mainPrefix(), std::optional<QString>("595555"));
    // Registers come in the order of the file and their serials sorted: 7, 3, 4 become 3, 4, 7. A
    // stray register gets one range for each account, so 3 and 4 are not joined.
    const QList<RegisterRange> expectFew{
        {"595556", 3, 3, true},   {"595556", 4, 4, true},      {"595556", 7, 7, true},
        {"595555", 1, 99, false}, {"595555", 101, 500, false},
    };
    EXPECT_EQ(few.ranges(), expectFew);

    // Eleven accounts make a register of its own: its serials merge.
    const RegisterFile eleven = fileOf({{"595555", serials(1, 500)}, {"595556", serials(20, 30)}});
    const QList<RegisterRange> expectEleven{{"595555", 1, 500, false}, {"595556", 20, 30, false}};
    EXPECT_EQ(eleven.ranges(), expectEleven);

    // Ten accounts are still stray.
    const RegisterFile ten = fileOf({{"595555", serials(1, 50)}, {"595556", serials(20, 29)}});
    // One range for the main register, 1 to 50, and ten with a single serial each.
    EXPECT_EQ(ten.ranges().size(), 11);
    EXPECT_TRUE(ten.ranges().last().stray);

    // The main register is never stray, however small.
    const RegisterFile small = fileOf({{"595555", {1, 2, 5}}});
    const QList<RegisterRange> expectSmall{{"595555", 1, 2, false}, {"595555", 5, 5, false}};
    EXPECT_EQ(small.ranges(), expectSmall);

    // A tie goes to the register seen first.
    EXPECT_EQ(fileOf({{"595557", {1, 2}}, {"595555", {1, 2}}}).mainPrefix(), std::optional<QString>("595557"));
    EXPECT_EQ(RegisterFile().mainPrefix(), std::nullopt);
    EXPECT_TRUE(RegisterFile().ranges().isEmpty());
}

TEST(RegisterRanges, JsonFormAndWrongSystem)
{
    const QJsonObject json = RegisterRange{"595555", 3, 9, true}.toJson();
    // QJsonObject keeps its keys sorted, so this is not the order of the struct's members.
    EXPECT_EQ(json.keys(), (QStringList{"from", "prefix", "stray", "to"}));
    EXPECT_EQ(json.value("prefix").toString(), "595555");
    EXPECT_EQ(json.value("from").toInt(), 3);
    EXPECT_EQ(json.value("to").toInt(), 9);
    EXPECT_EQ(json.value("stray").toBool(), true);
    EXPECT_EQ(registry::rangesJson({{"1", 1, 1, false}, {"2", 2, 2, true}}).size(), 2);

    const RegisterFile ordinary = fileOf({{"595555", {1, 2}}});
    // The argument tells whether overruns accounts are expected: true returns the ordinary
    // accounts found and false the overruns ones, in file order.
    EXPECT_EQ(ordinary.wrongSystem(true), ordinary.accounts);
    EXPECT_TRUE(ordinary.wrongSystem(false).isEmpty());
    const RegisterFile mixed = fileOf({{"595555", {1}}, {"959555", {1}}, {"595555", {2}}});
    EXPECT_EQ(mixed.wrongSystem(true), (QStringList{account("595555", 1), account("595555", 2)}));
    EXPECT_EQ(mixed.wrongSystem(false), QStringList{account("959555", 1)});
}

QByteArray workbook()
{
    // Sheet cells refer to these four strings by index: 0 is a starred account, 1 a heading, 2 a
    // number of eleven digits and 3 an account behind two bytes that are not valid UTF-8.
    const QByteArray shared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst count=\"4\"><si><t>" +
                              account("595555", 3).toUtf8() + " *</t></si><si><t>رقم الحساب</t></si><si><t>" +
                              "59555500001</t></si><si><t>\xff\xfe " + account("595555", 4).toUtf8() +
                              "</t></si></sst>";
    QByteArray sheet2 = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    for (int index : {1, 0, 2, 3})
        sheet2 += QStringLiteral("<row><c t=\"s\"><v>%1</v></c></row>").arg(index).toUtf8();
    sheet2 += "</sheetData></worksheet>";
    // Serials 90, 91 and 92 are valid accounts put where no cells are, so reading a wrong part
    // would add them to the result. The order of the parts matters too, since accounts are listed
    // by first appearance.
    return zipOf({
        {"[Content_Types].xml", "<Types/>"},
        {"_rels/.rels", "<Relationships/>"},
        {"xl/workbook.xml", "<workbook/>"},
        {"xl/styles.xml", "<styleSheet><!-- " + account("595555", 90).toUtf8() + " --></styleSheet>"}, // not a cell
        {"xl/worksheets/", {}},                                                                        // a directory
        {"xl/worksheets/sheet1.xml", sheet({account("595555", 1), account("595555", 2), "0"})},
        {"xl/worksheets/_rels/sheet1.xml.rels", account("595555", 91).toUtf8()}, // not .xml
        {"xl/sharedStrings.xml", shared},
        // A shared string's malformed UTF-8 is read with replacement
        // characters; the sheet's own cells come in their rows' order.
        {"xl/worksheets/sheet2.xml", sheet2},
        {"docProps/app.xml", account("595555", 92).toUtf8()},
    });
}

TEST(RegisterXlsx, ReadsSharedStringsAndSheetsInArchiveOrder)
{
    const RegisterFile f = RegisterFile::xlsx(workbook());
    EXPECT_EQ(f.accounts,
              (QStringList{account("595555", 1), account("595555", 2), account("595555", 3), account("595555", 4)}));
    EXPECT_EQ(f.starred, QSet<QString>{account("595555", 3)});
    EXPECT_EQ(f.rejects, QStringList{"59555500001"});
}

TEST(RegisterXlsx, RefusesWhatIsNoWorkbook)
{
    // The cut at 40 bytes loses the directory at the archive's end, so it does not open. The last
    // archive opens, but its xl/worksheets.xml only resembles a sheet, as it is not inside the
    // xl/worksheets folder.
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool notExcel; // the archive opened but holds no workbook parts
    } cases[] = {
        {"plain text", "595555000016 595555000024", false},
        {"empty file", {}, false},
        {"truncated archive", workbook().left(40), false},
        {"document archive", zipOf({{"word/document.xml", "595555000016"}, {"xl/worksheets.xml", "x"}}), true},
    };
    for (const auto &c : cases) {
        try {
            RegisterFile::xlsx(c.bytes);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const registry::FormatError &e) {
            EXPECT_FALSE(e.message().isEmpty()) << c.name;
            // Works in both directions: the archive that opens has to give this message and the
            // other inputs a different one.
            EXPECT_EQ(e.message() == u("الملف ليس ملف إكسل"), c.notExcel)
                << c.name << ": " << e.message().toStdString();
        }
    }
}

TEST(RegisterXlsx, ParsesOnAWorkerAndResumesOnTheCallersThread)
{
    QThread *caller = QThread::currentThread();
    // The closure that holds the captured reference is a temporary that lives until waitFor
    // returns, so the coroutine can still use caller after it resumes.
    const RegisterFile f = testing_support::waitFor([&]() -> QCoro::Task<RegisterFile> {
        RegisterFile file = co_await RegisterFile::xlsxInBackground(workbook());
        EXPECT_EQ(QThread::currentThread(), caller);
        co_return file;
    }());
    EXPECT_EQ(f.accounts, RegisterFile::xlsx(workbook()).accounts);

    bool failed = false;
    testing_support::waitFor([&]() -> QCoro::Task<> {
        try {
            co_await RegisterFile::xlsxInBackground(QByteArray("no archive"));
        } catch (const registry::FormatError &) {
            // Set only if the error arrives at the co_await and on the caller's thread, so one
            // flag covers both.
            failed = QThread::currentThread() == caller;
        }
    }());
    EXPECT_TRUE(failed);
}

// ZIP archives are a module loaded at their first use: without it a workbook
// is refused with the page's own words, and it reads once the module is back.
TEST(RegisterXlsx, WithoutTheZipModuleTheWorkbookIsRefusedInWords)
{
    QTemporaryDir dir;
    // Names a file in a new, empty directory, so the module cannot be loaded. The workbook can
    // still be built, since zipOf() uses QuaZip directly.
    zip::useModule(QDir(dir.path()).filePath(QStringLiteral("libvarnod_zip.so")));
    QString why;
    testing_support::waitFor([&]() -> QCoro::Task<> {
        try {
            co_await RegisterFile::xlsxInBackground(workbook());
        } catch (const registry::FormatError &) {
            // A marker text: a FormatError here would mean that the absent module was blamed on
            // the file, and the comparison below then shows it.
            why = QStringLiteral("taken for no workbook");
        } catch (const RepoError &e) {
            why = e.message();
        }
    }());
    // Put back before the last check, which reads a workbook again and needs the module.
    zip::useModule({});
    EXPECT_EQ(why, u("تعذّر قراءة الملف"));
    EXPECT_FALSE(RegisterFile::xlsx(workbook()).accounts.isEmpty());
}

} // namespace
