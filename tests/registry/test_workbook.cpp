// Register workbooks read from their cells: what a real writer saves, what a
// hostile file holds, each read right or refused in Arabic within bounds.
#include "data/records/registry.h"
#include "data/store/repo_error.h"
#include "register_workbooks.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using registry::RegisterFile;
using namespace register_workbooks;

namespace {

// The expected words sit in the case table as plain UTF-8 bytes because a null pointer there means
// no refusal. They have to be decoded here before they can be compared with a QString message.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Packs one sheet with stub parts around it. The workbook part is an empty root that names no
// sheet, so a test that gets accounts back shows the sheet was found by its path in the archive.
// The shared strings come last, after the sheet that points into them.
QByteArray workbookOf(const QByteArray &sheet, const QList<QByteArray> &shared = {})
{
    QList<std::pair<QString, QByteArray>> entries{
        {"[Content_Types].xml", "<Types/>"},
        {"xl/workbook.xml", "<workbook/>"},
        {"xl/worksheets/sheet1.xml", sheet},
        {"xl/styles.xml", styles()},
    };
    // Without shared strings the part is left out altogether, not written as an empty table.
    if (!shared.isEmpty())
        entries.append({"xl/sharedStrings.xml", sharedStrings(shared)});
    return zipOf(entries);
}

// The attributes are pasted straight after the reference, so they must bring their own leading
// space, as in " t=\"s\"". Nothing is escaped, which is what lets the cases below write character
// references and raw bytes.
QByteArray cell(const QByteArray &ref, const QByteArray &attributes, const QByteArray &inside)
{
    return "<c r=\"" + ref + "\"" + attributes + ">" + inside + "</c>";
}

// The row number is written as given. The references of the cells inside are the caller's to keep
// in step, since nothing here compares them.
QByteArray row(int r, const QByteArray &cells)
{
    return "<row r=\"" + QByteArray::number(r) + "\">" + cells + "</row>";
}

// A cell without a t attribute is a number by the format's default, and s is an index into the
// cell formats that styles() supplies. The value is taken as text so that a case can choose its
// spelling, such as "5.95555000016E+11". With no style the attribute is absent, which means format
// 0.
QByteArray number(const QByteArray &ref, const QByteArray &v, const QByteArray &style = {})
{
    return cell(ref, style.isEmpty() ? QByteArray() : " s=\"" + style + "\"", "<v>" + v + "</v>");
}

// Latin-1 is enough here because the numbers passed in are ASCII digits.
QStringList strings(const QList<QByteArray> &list)
{
    QStringList out;
    for (const QByteArray &b : list)
        out.append(QString::fromLatin1(b));
    return out;
}

TEST(RegisterWorkbook, ReadsCellValuesOnly)
{
    // An account is twelve digits: the prefix, the serial in five digits and one more digit at the
    // end. For the prefix 595555, serial 1 gives 595555000016, serial 2 gives 595555000024 and
    // serial 3 gives 595555000032. Some cases below spell these out by hand, so they depend on
    // these exact numbers.
    const QByteArray a1 = account("595555", 1), a2 = account("595555", 2), a3 = account("595555", 3),
                     a4 = account("595555", 4), a5 = account("595555", 5);
    // Eleven digits, 59555500006: an account without its last digit. It looks enough like an
    // account to be reported as a reject instead of being passed over.
    const QByteArray wrong = account("595555", 6).left(11);
    // Each case gives a sheet and its shared strings, then the three results expected. Formats 1,
    // 2 and 4 make a number a date, while format 3 does not, so in the date case the fourth
    // account alone is found.
    const struct
    {
        const char *name;
        QByteArray sheet;
        // Cells point into this list by position, counting from 0. An entry no cell points to must
        // leave no trace in the results.
        QList<QByteArray> shared;
        // Expected in the order of the cells, with a repeated account listed at its first place.
        // In the shared string case, rows 2 and 6 both use the second account, yet the result is
        // a1, a2, a3.
        QStringList accounts;
        // The accounts whose text carries a star after the number.
        QStringList starred;
        // Unlike accounts, rejects keep their repeats: the wrong number used by rows 4 and 5 is
        // expected twice.
        QStringList rejects;
    } cases[] = {
        {"a sheet identifier on the root is no account",
         worksheet(row(1, number("A1", a1)),
                   " xmlns:xr=\"http://schemas.microsoft.com/office/spreadsheetml/2014/revision\" "
                   "xr:uid=\"{00000000-0001-0000-0000-000000000000}\""),
         {},
         strings({a1}),
         {},
         {}},
        {"a date-time of 17 significant digits gives nothing, whatever the cell's format",
         worksheet(row(1, number("A1", "45368.373611111114", "1") + number("B1", "45368.373611111114", "2") +
                              number("C1", "45368.373611111114") + number("D1", "45368.37361111111", "4"))),
         {},
         {},
         {},
         {}},
        {"an account-like number in a date cell is a date",
         worksheet(
             row(1, number("A1", a1, "1") + number("B1", a2, "2") + number("C1", a3, "4") + number("D1", a4, "3"))),
         {},
         strings({a4}),
         {},
         {}},
        {"numbers written every way a writer writes them",
         worksheet(row(1, number("A1", "5.95555000016E+11") + number("B1", a2 + ".0") + number("C1", " " + a3 + " ") +
                              number("D1", wrong) + number("E1", "1E+400") + number("F1", "1.5E-3"))),
         {},
         QStringList{QString::fromLatin1(a1), QString::fromLatin1(a2), QString::fromLatin1(a3)},
         {},
         strings({wrong})},
        {"a formula's text and its result are passed over",
         worksheet(row(1, cell("A1", {}, "<f>" + a1 + "+0</f><v>" + a1 + "</v>") +
                              cell("B1", " t=\"str\"", "<f>CONCAT(\"" + a2 + "\")</f><v>" + a2 + "</v>") +
                              cell("C1", {}, "<f t=\"shared\" si=\"0\"/><v>" + wrong + "</v>") + number("D1", a3))),
         {},
         strings({a3}),
         {},
         {}},
        {"a shared string counts where a cell uses it, each time it is used",
         worksheet(row(1, number("A1", a1)) + row(2, cell("A2", " t=\"s\"", "<v>1</v>")) + row(3, number("A3", a3)) +
                   row(4, cell("A4", " t=\"s\"", "<v>2</v>")) + row(5, cell("A5", " t=\"s\"", "<v>2</v>")) +
                   row(6, cell("A6", " t=\"s\"", "<v>1</v>"))),
         {"<t>" + a5 + " is used by no cell</t>", "<t>" + a2 + " *</t>", "<t>" + wrong + "</t>"},
         QStringList{QString::fromLatin1(a1), QString::fromLatin1(a2), QString::fromLatin1(a3)},
         strings({a2}),
         strings({wrong, wrong})},
        {"rich and inline strings join their runs, never the phonetic reading",
         worksheet(row(1, cell("A1", " t=\"inlineStr\"",
                               "<is><r><t>" + a1.left(5) + "</t></r><r><rPr><b/></rPr><t>" + a1.mid(5) +
                                   " *</t></r><rPh><t>" + a5 + "</t></rPh></is>") +
                              cell("B1", " t=\"s\"", "<v>0</v>"))),
         {"<r><t>" + a2.left(3) + "</t></r><r><t>" + a2.mid(3) + "</t></r><rPh sb=\"0\" eb=\"1\"><t>" + a4 +
          "</t></rPh>"},
         QStringList{QString::fromLatin1(a1), QString::fromLatin1(a2)},
         strings({a1}),
         {}},
        {"digits written as character references, Arabic-Indic ones too",
         worksheet(
             row(1, cell("A1", " t=\"inlineStr\"",
                         "<is><t>&#1637;&#1641;&#1637;&#1637;&#1637;&#1637;&#1632;&#1632;&#1632;&#1632;&#1633;&#1638; "
                         "*</t></is>") +
                        cell("B1", " t=\"s\"", "<v>0</v>") + number("C1", "&#53;95555000032"))),
         {"<t>&#x35;&#x39;&#x35;&#x35;&#x35;&#x35;&#x30;&#x30;&#x30;&#x30;&#x32;&#x34;</t>"},
         QStringList{QString::fromLatin1(a1), QString::fromLatin1(a2), QString::fromLatin1(a3)},
         strings({a1}),
         {}},
        {"booleans, errors and ISO dates hold no account",
         worksheet(row(1, cell("A1", " t=\"b\"", "<v>1</v>") + cell("B1", " t=\"e\"", "<v>#N/A</v>") +
                              cell("C1", " t=\"d\"", "<v>2024-03-17T08:58:00.000</v>") + number("D1", a1))),
         {},
         strings({a1}),
         {},
         {}},
        {"nothing outside the cells counts",
         kHead + QByteArray("<worksheet xmlns=\"") + kMain + "\"><dimension ref=\"A1:A" + a2 + "\"/><sheetData>" +
             row(1, number("A1", a1)) + "</sheetData><headerFooter><oddHeader>" + a3 +
             "</oddHeader></headerFooter><!-- " + a4 + " --></worksheet>",
         {},
         strings({a1}),
         {},
         {}},
        {"a prefixed namespace reads the same",
         kHead + QByteArray("<x:worksheet xmlns:x=\"") + kMain +
             "\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c>" + "<x:c r=\"B1\"><x:v>" + a2 +
             "</x:v></x:c></x:row></x:sheetData></x:worksheet>",
         {"<x:t xmlns:x=\"" + QByteArray(kMain) + "\">" + a1 + "</x:t>"},
         QStringList{QString::fromLatin1(a1), QString::fromLatin1(a2)},
         {},
         {}},
        {"a malformed UTF-8 byte inside a text is no reason to lose the row",
         worksheet(row(1, cell("A1", " t=\"s\"", "<v>0</v>"))),
         {"<t>\xff " + a1 + "</t>"},
         strings({a1}),
         {},
         {}},
    };
    for (const auto &c : cases) {
        // A refusal is caught inside the loop, so it fails its own case with the Arabic reason and
        // the remaining cases still run.
        try {
            const RegisterFile f = RegisterFile::xlsx(workbookOf(c.sheet, c.shared));
            EXPECT_EQ(f.accounts, c.accounts) << c.name;
            // Compared as a set, so neither order nor repeats of the starred accounts are checked,
            // whereas the two lists around it must match item by item.
            EXPECT_EQ(f.starred, QSet<QString>(c.starred.begin(), c.starred.end())) << c.name;
            EXPECT_EQ(f.rejects, c.rejects) << c.name;
        } catch (const RepoError &e) {
            ADD_FAILURE() << c.name << ": " << e.message().toStdString();
        }
    }
}

// The 600 working minutes of a day as a spreadsheet program stores them,
// with 17 significant digits (45368.373611111114 is 08:58): in a date-time
// cell and in a General one, the fraction is never an account or a wrong
// number, nor is the identifier on the sheet's root.
TEST(RegisterWorkbook, AWorkingDayOfDateTimesGivesOnlyItsAccounts)
{
    // Format 2 is the date-time one and format 0 the General one. In the second round nothing but
    // the shape of the number tells the reader that the fraction is no account.
    for (const QByteArray &style : {QByteArray("2"), QByteArray("0")}) {
        QByteArray rows;
        QStringList accounts;
        for (int minute = 0; minute < 600; ++minute) {
            // Serials start at 1 and never repeat within the day, so the list read back must have
            // exactly 600 entries in the order of the rows.
            const QByteArray a = account("959555", minute + 1);
            accounts.append(QString::fromLatin1(a));
            // Whole days count the date and the fraction counts the time, with 1440 minutes in a
            // day. The day starts at 07:00, so minute 118 is 420 + 118 = 538 minutes, and 538 /
            // 1440 gives the .3736111 of 08:58.
            const double day = 45368 + (7 * 60 + minute) / 1440.0;
            // Each row pairs an account in column A, which has no format, with its time in column
            // B, which has the format under test.
            rows += row(minute + 1,
                        number("A" + QByteArray::number(minute + 1), a) +
                            number("B" + QByteArray::number(minute + 1), QByteArray::number(day, 'g', 17), style));
        }
        const QByteArray sheet =
            worksheet(rows, " xmlns:xr=\"http://schemas.microsoft.com/office/spreadsheetml/2014/revision\" "
                            "xr:uid=\"{00000000-0001-0000-0000-000000000000}\"");
        // Guards the test itself: if the formatting ever gave shorter fractions, the expectations
        // below would pass without meeting the long digits they are about.
        ASSERT_TRUE(sheet.contains("45368.373611111114")) << "the day holds 08:58 as the writers store it";
        // The three bytes are the UTF-8 byte order mark. The reader has to accept it in front of
        // the sheet's XML.
        const RegisterFile f = RegisterFile::xlsx(workbookOf("\xEF\xBB\xBF" + sheet));
        EXPECT_EQ(f.accounts, accounts) << style.constData();
        // A failure prints how many rejects there were, as the list itself could run to hundreds
        // of fractions.
        EXPECT_TRUE(f.rejects.isEmpty()) << style.constData() << ": " << f.rejects.size();
        // Asked with the same flag as the fixtures of violations below. An empty answer means that
        // nothing read, the fractions included, speaks against the file.
        EXPECT_TRUE(f.wrongSystem(true).isEmpty()) << style.constData();
    }
}

TEST(RegisterWorkbook, AccountsKeepTheirRowsOrderAcrossSheetsAndWhereverTheArchiveKeepsTheParts)
{
    const QByteArray a1 = account("595555", 1), a2 = account("595555", 2), a3 = account("595555", 3),
                     a4 = account("595555", 4);
    // Shared text and plain numbers alternate down the column. A reader that put off the shared
    // strings and added them after the numbers would give a2 before a1 and fail the order check.
    const QByteArray sheet1 = worksheet(row(1, cell("A1", " t=\"s\"", "<v>0</v>")) + row(2, number("A2", a2)) +
                                        row(3, cell("A3", " t=\"s\"", "<v>1</v>")));
    // The second sheet holds the last account expected, so the sheets must be read in turn as well
    // as the rows.
    const QByteArray sheet2 = worksheet(row(1, number("A1", a4)));
    const QByteArray shared = sharedStrings({"<t>" + a1 + "</t>", "<t>" + a3 + " *</t>"});
    // One expected list serves both archives below, since moving parts within a ZIP must change
    // nothing in the result.
    const QStringList expected = strings({a1, a2, a3, a4});
    // Excel keeps the shared strings and styles after the sheets,
    // LibreOffice before them.
    const QByteArray excelOrder = zipOf({{"xl/worksheets/sheet1.xml", sheet1},
                                         {"xl/worksheets/_rels/sheet1.xml.rels", a1},
                                         {"xl/worksheets/sheet2.xml", sheet2},
                                         {"xl/worksheets/sheet3.xml", {}}, // an entry without data: no cells
                                         {"xl/styles.xml", styles()},
                                         {"xl/sharedStrings.xml", shared}});
    // Here the strings are known before the first sheet is reached. The archive also has an entry
    // for the folder itself, which must not be taken for a sheet, and a document property part
    // holding an account that lies in no cell.
    const QByteArray otherOrder = zipOf({{"xl/sharedStrings.xml", shared},
                                         {"xl/styles.xml", styles()},
                                         {"xl/worksheets/", {}},
                                         {"xl/worksheets/sheet1.xml", sheet1},
                                         {"docProps/app.xml", a3},
                                         {"xl/worksheets/sheet2.xml", sheet2}});
    for (const QByteArray &bytes : {excelOrder, otherOrder}) {
        const RegisterFile f = RegisterFile::xlsx(bytes);
        EXPECT_EQ(f.accounts, expected);
        EXPECT_EQ(f.starred, QSet<QString>{QString::fromLatin1(a3)});
    }
    // Shared strings and no sheet: a workbook with no cells.
    EXPECT_TRUE(RegisterFile::xlsx(zipOf({{"xl/sharedStrings.xml", shared}})).accounts.isEmpty());
}

// ---- files made by real writers ------------------------------------------------------------

QString fixtures()
{
    // The variable names the root of the source tree. If it is not set, QDir falls back to the
    // working directory, so the test then has to be started from that root.
    return QDir(qEnvironmentVariable("VARNOD_SOURCE_DIR")).filePath("tests/registry/fixtures");
}

// A key missing from the JSON arrives as an undefined value, whose array is empty. An expected
// file may therefore leave out a list, and that means none are expected.
QStringList listOf(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &e : v.toArray())
        out.append(e.toString());
    return out;
}

TEST(RegisterWorkbook, FilesRealWritersSavedAreReadCellByCell)
{
    // Each name stands for two files in the fixtures folder, the workbook and the JSON with what
    // must be read from it.
    const struct
    {
        const char *name;
        // Passed on to wrongSystem. It is true for the files of violations and false for the
        // others.
        bool overruns;
    } files[] = {
        {"openpyxl_register", false},      {"openpyxl_violations", true},  {"libreoffice_register", false},
        {"libreoffice_violations", true},  {"libreoffice_csv_day", false}, {"libreoffice_csv_violations_day", true},
        {"openpyxl_violations_day", true},
    };
    for (const auto &f : files) {
        QFile book(QDir(fixtures()).filePath(QString::fromLatin1(f.name) + ".xlsx"));
        QFile expected(QDir(fixtures()).filePath(QString::fromLatin1(f.name) + ".expected.json"));
        // These two stop the whole test at the first file that cannot be opened, so the fixtures
        // after it go unread.
        ASSERT_TRUE(book.open(QIODevice::ReadOnly)) << f.name;
        ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << f.name;
        // JSON that does not parse gives an empty object, and the checks below would then expect
        // three empty lists.
        const QJsonObject want = QJsonDocument::fromJson(expected.readAll()).object();
        const RegisterFile read = RegisterFile::xlsx(book.readAll());
        EXPECT_EQ(read.accounts, listOf(want.value("accounts"))) << f.name;
        const QStringList starred = listOf(want.value("starred"));
        EXPECT_EQ(read.starred, QSet<QString>(starred.begin(), starred.end())) << f.name;
        EXPECT_EQ(read.rejects, listOf(want.value("rejects"))) << f.name;
        // Only a number in a cell may refuse a file for its system.
        EXPECT_TRUE(read.wrongSystem(f.overruns).isEmpty()) << f.name;
    }
}

// ---- hostile files, read in a child process of their own -----------------------------------

struct Outcome
{
    // Stays false unless the child ended normally with exit code 0 and printed its result line. It
    // has to be checked first, because the other fields are then mere defaults and would look like
    // a file read with no accounts.
    bool ran = false;
    bool refused = false;
    // Tells a refusal thrown as registry::FormatError, for bytes that are no workbook at all, from
    // other refusals.
    bool format = false;
    QString why;
    qint64 accounts = 0;
    qint64 rejects = 0;
    qint64 starred = 0;
    QString last;
    // The time of the reading alone, without starting the child or loading the file. It is printed
    // and never asserted.
    qint64 ms = 0;
    // The highest resident memory the child reached, in KiB, its own start-up included.
    qint64 peakKib = 0;
};

// The variable does two jobs: its value is the path to read, and its presence tells the test
// program that it runs as the child.
constexpr char kChildFile[] = "VARNOD_REGISTER_CHILD";

// Reads the file in a child process (this program again, running the test
// below alone), so that its peak memory is the reading's own.
Outcome readInChild(const QByteArray &bytes)
{
    // Declared before the process so that it is destroyed after it: a child still running at the
    // end is killed by QProcess before its file is removed.
    QTemporaryDir dir;
    const QString path = dir.filePath("book.xlsx");
    QFile file(path);
    // EXPECT and not ASSERT, because gtest's ASSERT returns without a value and this function has
    // to return an Outcome.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the bytes to disk, so the child cannot find a shorter file than the one
    // meant.
    file.close();
    QProcess child;
    // A process environment replaces the inherited one entirely, so it starts as a copy and the
    // child keeps the settings this program was run with.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildFile, path);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RegisterChild.ReadsTheFileItIsGiven"});
    // Two minutes at most. A child still reading by then has printed no result line, so ran stays
    // false and the caller reports it.
    child.waitForFinished(120'000);
    Outcome o;
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return o;
    // gtest writes its own progress to the same output, so the result is found by its READ marker.
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("READ "))
            continue;
        // Skips the five characters of the marker. Keys the child did not send read as false, 0 or
        // empty, so a refusal needs no counts and a reading needs no reason.
        const QJsonObject r = QJsonDocument::fromJson(line.mid(5)).object();
        o.ran = true;
        o.refused = r.value("refused").toBool();
        o.format = r.value("format").toBool();
        o.why = r.value("why").toString();
        o.accounts = r.value("accounts").toInteger();
        o.rejects = r.value("rejects").toInteger();
        o.starred = r.value("starred").toInteger();
        o.last = r.value("last").toString();
        o.ms = r.value("ms").toInteger();
        o.peakKib = r.value("peak_kib").toInteger();
    }
    return o;
}

// The child: reads the file it is given and says what came of it.
TEST(RegisterChild, ReadsTheFileItIsGiven)
{
    // In an ordinary run of the whole program the variable is not set, and this test skips itself.
    const QString path = qEnvironmentVariable(kChildFile);
    if (path.isEmpty())
        GTEST_SKIP() << "run by the hostile files' test in a process of its own";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One byte past the limit is enough for the reader to see that the file is too large, and it
    // bounds what the child loads however long the file is.
    const QByteArray bytes = file.read(RegisterFile::kMaxBytes + 1);
    QJsonObject r;
    QElapsedTimer timer;
    // Started after the file is in memory, so disk speed does not enter the figure.
    timer.start();
    try {
        const RegisterFile f = RegisterFile::xlsx(bytes);
        r = {{"refused", false},
             {"accounts", f.accounts.size()},
             {"rejects", f.rejects.size()},
             {"starred", f.starred.size()},
             {"last", f.accounts.isEmpty() ? QString() : f.accounts.last()}};
    } catch (const registry::FormatError &e) {
        // This handler stands before the one for RepoError because it alone adds the format key.
        // The other leaves the key out, and the parent then reads it as false.
        r = {{"refused", true}, {"format", true}, {"why", e.message()}};
    } catch (const RepoError &e) {
        r = {{"refused", true}, {"why", e.message()}};
    }
    // Added after the handlers, so that a refusal carries its time as well as a reading does.
    r.insert("ms", timer.elapsed());
    // The peak of this process's own memory: getrusage's figure would keep
    // the parent's, which the child inherits at its fork.
    QFile status("/proc/self/status");
    EXPECT_TRUE(status.open(QIODevice::ReadOnly));
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line has the form "VmHWM:    12345 kB". Dropping the six characters of the label,
        // trimming and taking the first word leaves 12345.
        if (line.startsWith("VmHWM:"))
            r.insert("peak_kib", line.mid(6).trimmed().split(' ').first().toLongLong());
    }
    // The JSON is compact because the parent splits the output at line ends and parses a single
    // line.
    std::printf("READ %s\n", QJsonDocument(r).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
}

// One character of the Arabic block is enough, so a message may also carry Latin words. That
// matters for the checksum case, where the part looked for is "CRC" and this check is what shows
// the sentence around it to be Arabic.
bool arabic(const QString &text)
{
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06ff; });
}

TEST(RegisterWorkbook, HostileFilesAreRefusedInArabicWithinBoundsOrReadRight)
{
    // A sound workbook, of which a case keeps the first half. A ZIP's directory is at its end, so
    // the cut takes away the list of entries and the file is refused as no archive.
    const QByteArray good = workbookOf(worksheet(row(1, number("A1", account("595555", 1)))));
    const QByteArray sheetXml =
        worksheet(row(1, number("A1", account("595555", 1))) + row(2, number("A2", account("595555", 2))));
    Raw wrongCrc = deflated("xl/worksheets/sheet1.xml", sheetXml);
    // Changed after compressing, so the data still inflates to a well-formed sheet and the stored
    // checksum alone disagrees with it.
    wrongCrc.crc ^= 0x5a5a5a5a;
    Raw lzma = deflated("xl/worksheets/sheet1.xml", sheetXml);
    // Only the method number in the entry changes; the data stays deflated. The refusal must come
    // from the method, before the data is tried.
    lzma.method = 14;
    Raw lying = blankSheet("xl/worksheets/sheet1.xml", 1500);
    // The data still inflates to the full sheet of blanks, so the reader has to stop by what
    // really comes out and not by the size the entry declares.
    lying.size = 4096; // says it is small
    // Together these reach the 1.5 GB of the single sheet, split into parts of 100 MB. The refusal
    // expected differs from that of the one large sheet.
    QList<Raw> many;
    for (int i = 1; i <= 15; ++i)
        many.append(blankSheet("xl/worksheets/sheet" + QByteArray::number(i) + ".xml", 100));
    // The closing tags are cut off so that rows can be appended by hand. This relies on the sheet
    // ending in exactly these two tags.
    QByteArray tooManyRows = worksheet({}).replace("</sheetData></worksheet>", "");
    // A sheet holds 2^20 = 1,048,576 rows, and this goes one beyond. The rows are empty, so their
    // number is the one thing to refuse.
    for (int r = 1; r <= 1'048'577; ++r)
        tooManyRows += "<row r=\"" + QByteArray::number(r) + "\"/>";
    tooManyRows += "</sheetData></worksheet>";
    QByteArray deep = kHead + QByteArray("<worksheet xmlns=\"") + kMain + "\"><sheetData>";
    // None of these is closed, so the document is malformed at its end too. The message expected
    // is the one about depth, which means the reader must stop on the way down.
    for (int i = 0; i < 100'000; ++i)
        deep += "<row>";
    // A fixed seed gives the same bytes in each run. The letters below continue the same sequence,
    // so a change to the draws above them changes them as well.
    QRandomGenerator rng(63);
    QByteArray random(1 << 20, '\0');
    for (char &c : random)
        c = char(rng.bounded(256));
    // Random letters compress far less than repeated ones would, so the sheet is not refused for
    // swelling and the length of its one text is what counts.
    QByteArray letters(8 << 20, '\0');
    for (char &c : letters)
        c = char('a' + rng.bounded(26));
    const QByteArray longText = worksheet(row(1, cell("A1", " t=\"inlineStr\"", "<is><t>" + letters + "</t></is>")));

    constexpr qint64 kSmall = 64 * 1024; // KiB: the child's own start, the file, a few chunks
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *says; // a part of the refusal; null: read right
        bool format;      // refused as no workbook at all
        // Compared when a file is read right, not when it is refused. The formulas case expects 0:
        // the account stands in the formula's text and the result is a plain 1.
        qint64 accounts;
        // An exclusive limit in KiB. The oversized file is allowed its own size on top, since the
        // child holds its bytes, and the full sheet gets 256 MiB.
        qint64 peakKib;
    } cases[] = {
        {"one sheet of 1.5 GB of blanks", rawZip({blankSheet("xl/worksheets/sheet1.xml", 1500)}), "أكبر", false, 0,
         kSmall},
        {"one sheet of blanks that says it is small", rawZip({lying}), "تالف", false, 0, kSmall},
        {"15 sheets of 100 MB of blanks", rawZip(many), "ينتفخ", false, 0, kSmall},
        {"random bytes", random, "أرشيف", true, 0, kSmall},
        {"a truncated archive", good.left(good.size() / 2), "أرشيف", true, 0, kSmall},
        {"a sheet cut short", rawZip({deflated("xl/worksheets/sheet1.xml", sheetXml.left(sheetXml.size() - 20))}),
         "بنية", false, 0, kSmall},
        {"malformed XML", rawZip({deflated("xl/worksheets/sheet1.xml", worksheet("<row><c><v>1</v></row>"))}), "بنية",
         false, 0, kSmall},
        {"formulas", workbookOf(worksheet(row(1, cell("A1", {}, "<f>" + account("595555", 9) + "*2</f><v>1</v>")))),
         nullptr, false, 0, kSmall},
        {"a shared string past its table",
         workbookOf(worksheet(row(1, cell("A1", " t=\"s\"", "<v>7</v>"))), {"<t>" + account("595555", 1) + "</t>"}),
         "نص مشترك غير موجود", false, 0, kSmall},
        {"a wrong checksum", rawZip({wrongCrc}), "CRC", false, 0, kSmall},
        {"a compression method the reader lacks", rawZip({lzma}), "تعذّر فتح", false, 0, kSmall},
        {"more rows than a sheet has", zipOf({{"xl/worksheets/sheet1.xml", tooManyRows}}), "صفوف أكثر", false, 0,
         kSmall},
        {"elements nested without end", zipOf({{"xl/worksheets/sheet1.xml", deep}}), "أعمق", false, 0, kSmall},
        {"one text of 8 MB", rawZip({deflated("xl/worksheets/sheet1.xml", longText)}), "أطول", false, 0, kSmall},
        {"a file larger than a register needs", QByteArray(RegisterFile::kMaxBytes + 1, 'P'), "الملف أكبر", false, 0,
         kSmall + RegisterFile::kMaxBytes / 1024},
        {"a full sheet of 1,048,576 real rows", fullSheetWorkbook(), nullptr, false, 1'048'576, 256 * 1024},
    };
    for (const auto &c : cases) {
        const Outcome o = readInChild(c.bytes);
        // Stops the whole test: without a result from the child the numbers below would be
        // defaults, and a peak of 0 would pass the memory check.
        ASSERT_TRUE(o.ran) << c.name << ": the child did not end well";
        EXPECT_LT(o.peakKib, c.peakKib) << c.name;
        std::printf("%-45s %6lld ms %8lld KiB peak  %s\n", c.name, qint64(o.ms), qint64(o.peakKib),
                    o.refused ? o.why.toUtf8().constData() : "read");
        if (c.says) {
            EXPECT_TRUE(o.refused) << c.name;
            // Checked both ways, so damage inside a real archive must not be reported as a file
            // that is no workbook.
            EXPECT_EQ(o.format, c.format) << c.name << ": " << o.why.toStdString();
            EXPECT_TRUE(o.why.contains(u(c.says))) << c.name << ": " << o.why.toStdString();
            EXPECT_TRUE(arabic(o.why)) << c.name;
            // How soon it refused is printed above and measured by the
            // registry benchmark; a test asserts no time.
        } else {
            EXPECT_FALSE(o.refused) << c.name << ": " << o.why.toStdString();
            // The exact count, so that a reader which stopped early to stay within its memory
            // would fail here.
            EXPECT_EQ(o.accounts, c.accounts) << c.name;
            EXPECT_EQ(o.rejects, 0) << c.name;
        }
    }
}

} // namespace
