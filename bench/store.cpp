// How fast the store applies a first synchronisation's rows and moves a
// month of sheets into a transfer, next to what SQLite itself does with the
// same inserts in one transaction. Rates are rows per second.

#include "core/platform/platform.h"
#include "data/store/repo.h"
#include "pulled_rows.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

constexpr int kPulledRows = 100000;
// On average 100 reader rows to a sheet.
constexpr int kPulledSheets = 1000;

// Leaves the one shared Repo open on a new, empty database and returns its path, for callers that
// want to open the file themselves.
QString freshStore(QTemporaryDir &dir, const char *name)
{
    // The store looks for its pointer file in the support folder: keep it
    // inside the benchmark's own folder.
    platform::setSupportDir(QDir(dir.path()).filePath(QStringLiteral("support")));
    const QString file = QDir(dir.path()).filePath(QString::fromLatin1(name));
    QFile::remove(file);
    // SQLite keeps commits not yet copied into the database in the -wal file, with an index to it
    // in -shm, so a new store must not find those of an earlier one.
    QFile::remove(file + QStringLiteral("-wal"));
    QFile::remove(file + QStringLiteral("-shm"));
    Repo::instance().resetForTests();
    Repo::instance().open(file);
    return file;
}


// Only the reader rows are timed. The store is made anew for each iteration, as a second pass over
// a filled one would meet rows it already has.
void BM_ApplyRemote(benchmark::State &state)
{
    QTemporaryDir dir;
    const Rows sheets = bench_rows::pulledSheets(kPulledSheets);
    const Rows rows = bench_rows::pulledReaderRows(sheets, kPulledRows);
    for (auto _ : state) {
        state.PauseTiming();
        freshStore(dir, "apply.db");
        // The sheets go in first, because the reader rows name them by sheet_id.
        Repo::instance().applyRemote(QStringLiteral("sheets"), sheets);
        state.ResumeTiming();
        benchmark::DoNotOptimize(Repo::instance().applyRemote(QStringLiteral("reader_rows"), rows));
    }
    // A plain rate divides the total by the measured time, so the iterations are multiplied in
    // here: three passes in 1.5 seconds give 200,000 rows per second.
    state.counters["rows_per_s"] =
        benchmark::Counter(double(kPulledRows) * state.iterations(), benchmark::Counter::kIsRate);
    // The folder is deleted when dir goes out of scope, so the shared Repo is reset while its
    // files are still there.
    Repo::instance().resetForTests();
}

// The same 100,000 reader rows straight through the C API: one prepared
// insert, one transaction, the same schema, indexes and pragmas.
void BM_RawSqliteInsert(benchmark::State &state)
{
    QTemporaryDir dir;
    const Rows sheets = bench_rows::pulledSheets(kPulledSheets);
    const Rows rows = bench_rows::pulledReaderRows(sheets, kPulledRows);
    // The texts are converted before the loop so that only SQLite's work is timed. They also have
    // to outlive the inserts, since SQLITE_STATIC makes SQLite use these bytes in place without
    // copying them.
    QList<QByteArray> ids, sheetIds, readerIds, names, seals;
    for (const Row &r : rows) {
        ids << r.value(QStringLiteral("id")).toString().toUtf8();
        sheetIds << r.value(QStringLiteral("sheet_id")).toString().toUtf8();
        readerIds << r.value(QStringLiteral("reader_id")).toString().toUtf8();
        names << r.value(QStringLiteral("reader_name")).toString().toUtf8();
        seals << r.value(QStringLiteral("seal_no")).toString().toUtf8();
    }
    const QByteArray stamp("2025-01-01T08:00:00.000");
    for (auto _ : state) {
        state.PauseTiming();
        const QString file = freshStore(dir, "raw.db");
        // Repo is used here to create the schema and store the sheets, and is then reset so that
        // the raw connection has the file to itself.
        Repo::instance().applyRemote(QStringLiteral("sheets"), sheets);
        Repo::instance().resetForTests();
        sqlite3 *db = nullptr;
        sqlite3_open(file.toUtf8().constData(), &db);
        // The synchronous and foreign_keys settings belong to a connection and not to the file, so
        // this one has to set them for itself. Foreign keys cannot be switched inside a
        // transaction, so this comes before BEGIN.
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON", nullptr,
                     nullptr, nullptr);
        state.ResumeTiming();

        // Takes the write lock at the start instead of at the first insert. One transaction around
        // all the rows means one commit to sync, not 100,000.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO reader_rows (id, sheet_id, reader_id, reader_name, seal_no, home_amount, "
                           "commercial_amount, high_amount, agricultural_amount, government_amount, "
                           "high_commercial_amount, receipts, held, created_at, updated_at, synced) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)",
                           -1, &st, nullptr);
        for (int i = 0; i < kPulledRows; ++i) {
            // Parameters count from 1 in the order of the column list, so 6 is home_amount and 13
            // is held; synced has no parameter and is always 1.
            sqlite3_bind_text(st, 1, ids.at(i).constData(), int(ids.at(i).size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 2, sheetIds.at(i).constData(), int(sheetIds.at(i).size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 3, readerIds.at(i).constData(), int(readerIds.at(i).size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 4, names.at(i).constData(), int(names.at(i).size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 5, seals.at(i).constData(), int(seals.at(i).size()), SQLITE_STATIC);
            sqlite3_bind_int64(st, 6, 125000);
            sqlite3_bind_int64(st, 7, 40000);
            sqlite3_bind_int64(st, 8, 0);
            sqlite3_bind_int64(st, 9, 0);
            sqlite3_bind_int64(st, 10, 1500);
            sqlite3_bind_int64(st, 11, 0);
            sqlite3_bind_int64(st, 12, 12);
            sqlite3_bind_int64(st, 13, 0);
            sqlite3_bind_text(st, 14, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
            sqlite3_bind_text(st, 15, stamp.constData(), int(stamp.size()), SQLITE_STATIC);
            if (sqlite3_step(st) != SQLITE_DONE)
                state.SkipWithError("insert failed");
            // A statement that has been stepped must be reset before new values can be bound to
            // it. The reset keeps the old bindings, which the next pass replaces.
            sqlite3_reset(st);
        }
        // Has to come before the close, which SQLite refuses while a statement is still open.
        sqlite3_finalize(st);
        // Part of the timing, as this is where the rows are synced to disk under synchronous =
        // FULL.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

        // Closing the last connection copies the -wal file back into the database, work that is
        // kept out of the figure.
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(double(kPulledRows) * state.iterations(), benchmark::Counter::kIsRate);
}

// A month of a busy branch's cash book made ready: 30 days, each with 25
// meter readers' rows (two held back) and 60 cash-box payments, and 40
// ready costs outside sheets.
void BM_TransferMonth(benchmark::State &state)
{
    QTemporaryDir dir;
    Repo &repo = Repo::instance();
    qint64 moved = 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshStore(dir, "transfer.db");
        {
            // One transaction for the whole month keeps the untimed set-up short. The block ends
            // it before the transfer starts.
            Repo::Tx tx(repo);
            for (int day = 1; day <= 30; ++day) {
                // The id returned for the day's sheet ties the reader rows and payments below to
                // it. The day is padded to two digits, so day 7 is 2026-04-07.
                const QString sheet = repo.upsert(
                    QStringLiteral("sheets"), {},
                    {{QStringLiteral("channel"), QStringLiteral("cash")},
                     {QStringLiteral("date"), QStringLiteral("2026-04-%1").arg(day, 2, 10, QLatin1Char('0'))},
                     {QStringLiteral("status"), QStringLiteral("ready")}});
                for (int r = 0; r < 25; ++r)
                    repo.upsert(QStringLiteral("reader_rows"), {},
                                {{QStringLiteral("sheet_id"), sheet},
                                 {QStringLiteral("reader_name"), QStringLiteral("قارئ %1").arg(r)},
                                 {QStringLiteral("home_amount"), 100000 + r},
                                 {QStringLiteral("held"), r < 2 ? 1 : 0}});
                for (int p = 0; p < 60; ++p)
                    repo.upsert(QStringLiteral("payments"), {},
                                {{QStringLiteral("sheet_id"), sheet},
                                 {QStringLiteral("account_no"), QStringLiteral("1234567%1").arg(p)},
                                 {QStringLiteral("account_type"), QStringLiteral("home")},
                                 {QStringLiteral("amount"), 25000}});
            }
            // These carry no sheet_id; they have their own ready mark and a scope matching the one
            // transferred.
            for (int c = 0; c < 40; ++c)
                repo.upsert(QStringLiteral("costs"), {},
                            {{QStringLiteral("date"), QStringLiteral("2026-04-10")},
                             {QStringLiteral("type"), 1},
                             {QStringLiteral("amount"), 5000},
                             {QStringLiteral("ready"), 1},
                             {QStringLiteral("scope"), QStringLiteral("cash")}});
            tx.commit();
        }
        state.ResumeTiming();
        // The end date is the last of the 30 days, so no sheet is dated after it.
        benchmark::DoNotOptimize(repo.transfer(models::TransferScope::cash, QStringLiteral("2026-04-30")));
        // Counts the rows made, held ones included: 750 reader rows, 1,800 payments and 40 costs,
        // 2,590 for each iteration.
        moved += 30 * 25 + 30 * 60 + 40;
    }
    // The total has already been summed over the iterations, so it is not multiplied by them
    // again.
    state.counters["rows_per_s"] = benchmark::Counter(double(moved), benchmark::Counter::kIsRate);
    repo.resetForTests();
}

} // namespace

// The count is fixed because the library otherwise repeats until enough timed work has built up,
// and each repeat would pay for the long untimed set-up too.
BENCHMARK(BM_ApplyRemote)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawSqliteInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TransferMonth)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
