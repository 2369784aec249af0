// Reading a large register file: a workbook of 50,000 accounts as the
// program administrator uploads it (one row per account with a name and an
// address, every twentieth account starred in the shared strings); a full
// sheet of 1,048,576 rows; and the refusal of a ZIP bomb whose one sheet
// inflates to 1.5 GB of blanks. Peak memory is a whole process's: time the
// full sheet with farm-bench and --benchmark_filter=FullSheet for it.
#include "data/records/registry.h"
#include "data/store/repo_error.h"
#include "register_workbooks.h"

#include <benchmark/benchmark.h>

#include <QBuffer>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace {

// The generator and the check after reading share this count. Up to 99,901 accounts the serials
// fit five digits; the next one would wrap to 00000 and repeat the first account.
constexpr int accountCount = 50'000;

// Tries the ten digits in turn; the Luhn sum lets exactly one of them complete a body of digits.
// An empty string means that none passed.
QString withCheckDigit(const QString &body)
{
    for (int check = 0; check <= 9; ++check) {
        const QString candidate = body + QString::number(check);
        if (registry::luhnValid(candidate))
            return candidate;
    }
    return {};
}

void addEntry(QuaZip &zip, const QString &name, const QByteArray &data)
{
    QuaZipFile f(&zip);
    f.open(QIODevice::WriteOnly, QuaZipNewInfo(name));
    f.write(data);
    // An archive takes one entry at a time, so this one is closed before the next is opened.
    f.close();
}

// Builds the sheet and its shared strings side by side, then packs them into a ZIP held in memory.
// Cells refer to shared strings by position, so each append to the table must match one step of
// the index.
QByteArray registerWorkbook()
{
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    QByteArray shared = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><sst>";
    // Counts the strings appended so far. Row 0 takes index 0 for its starred account and 1 for
    // its name, row 1 takes 2 for its name alone; 50,000 accounts end up with 52,500 strings.
    int sharedIndex = 0;
    for (int i = 0; i < accountCount; ++i) {
        // Two registers, the second one small; a gap every thousand serials.
        const QString prefix = i % 100 == 99 ? QStringLiteral("595556") : QStringLiteral("595555");
        // Skips one serial per thousand: account 999 gets 999, account 1000 gets 1001, and the
        // last one, 49,999, gets 50,048. The serial grows with each account, so no number repeats.
        const int serial = i + i / 1000;
        const QString account =
            withCheckDigit(prefix + QStringLiteral("%1").arg(serial % 100000, 5, 10, QLatin1Char('0')));
        // Sheet rows count from 1 and the accounts start at row 2; no header row is written.
        const QByteArray row = QByteArray::number(i + 2);
        QByteArray cell;
        if (i % 20 == 0) {
            // The star makes the cell text, so it has to go through the shared strings; the other
            // accounts are plain numeric cells.
            shared += "<si><t>" + account.toUtf8() + " *</t></si>";
            cell = "<c r=\"A" + row + "\" t=\"s\"><v>" + QByteArray::number(sharedIndex++) + "</v></c>";
        } else {
            cell = "<c r=\"A" + row + "\"><v>" + account.toUtf8() + "</v></c>";
        }
        shared += "<si><t>" + QStringLiteral("المشترك رقم %1 — حي السلام").arg(i).toUtf8() + "</t></si>";
        sheet += "<row r=\"" + row + "\">" + cell + "<c r=\"B" + row + "\" t=\"s\"><v>" +
                 QByteArray::number(sharedIndex++) + "</v></c><c r=\"C" + row + "\"><v>" +
                 QByteArray::number(1000 + i % 7000) + "</v></c></row>";
    }
    sheet += "</sheetData></worksheet>";
    shared += "</sst>";

    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    addEntry(zip, QStringLiteral("[Content_Types].xml"), "<Types/>");
    addEntry(zip, QStringLiteral("xl/workbook.xml"), "<workbook/>");
    addEntry(zip, QStringLiteral("xl/styles.xml"), "<styleSheet/>");
    addEntry(zip, QStringLiteral("xl/sharedStrings.xml"), shared);
    addEntry(zip, QStringLiteral("xl/worksheets/sheet1.xml"), sheet);
    // Closing writes the ZIP's central directory, without which the bytes are no readable archive.
    zip.close();
    return bytes;
}

// Built once, on first use, so both benchmarks that call it read the same bytes and neither times
// the building.
const QByteArray &workbook()
{
    static const QByteArray bytes = registerWorkbook();
    return bytes;
}

void BM_ReadRegisterXlsx(benchmark::State &state)
{
    const QByteArray &bytes = workbook();
    for (auto _ : state) {
        const registry::RegisterFile file = registry::RegisterFile::xlsx(bytes);
        // A reader that dropped or doubled rows could look faster, so a wrong count turns the run
        // into an error.
        if (file.accounts.size() != accountCount)
            state.SkipWithError("wrong number of accounts");
        benchmark::DoNotOptimize(file.accounts.size());
    }
    state.counters["accounts"] = accountCount;
    state.counters["zip_bytes"] = double(bytes.size());
}
BENCHMARK(BM_ReadRegisterXlsx)->Unit(benchmark::kMillisecond);

// The whole upload step: read, then the main register and the ranges.
void BM_ReadRegisterAndRanges(benchmark::State &state)
{
    // The same bytes as in BM_ReadRegisterXlsx, so the difference between the two times is the
    // cost of the ranges and the system check.
    const QByteArray &bytes = workbook();
    for (auto _ : state) {
        const registry::RegisterFile file = registry::RegisterFile::xlsx(bytes);
        const QList<registry::RegisterRange> ranges = file.ranges();
        benchmark::DoNotOptimize(ranges.size());
        benchmark::DoNotOptimize(file.wrongSystem(false).size());
    }
}
BENCHMARK(BM_ReadRegisterAndRanges)->Unit(benchmark::kMillisecond);

void BM_ReadFullSheet(benchmark::State &state)
{
    // Static because the library may call this function more than once, and the large workbook
    // should be built only once.
    static const QByteArray bytes = register_workbooks::fullSheetWorkbook();
    for (auto _ : state) {
        const registry::RegisterFile file = registry::RegisterFile::xlsx(bytes);
        // This is the row limit of an xlsx sheet, so each row, the first included, must yield an
        // account.
        if (file.accounts.size() != 1'048'576)
            state.SkipWithError("wrong number of accounts");
    }
    state.counters["zip_bytes"] = double(bytes.size());
}
// The count is fixed at three passes instead of being chosen by the library from the elapsed time.
BENCHMARK(BM_ReadFullSheet)->Unit(benchmark::kMillisecond)->Iterations(3);

// Times the way to the refusal. Each pass must end in a RepoError; a normal return marks the run
// as failed, and an exception of another type is not caught here.
void BM_RefuseBomb(benchmark::State &state)
{
    static const QByteArray bytes =
        register_workbooks::rawZip({register_workbooks::blankSheet("xl/worksheets/sheet1.xml", 1500)});
    for (auto _ : state) {
        try {
            registry::RegisterFile::xlsx(bytes);
            state.SkipWithError("the bomb was read");
        } catch (const RepoError &) {
        }
    }
    // The size of the packed archive, not of the sheet it inflates to.
    state.counters["zip_bytes"] = double(bytes.size());
}
BENCHMARK(BM_RefuseBomb)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
