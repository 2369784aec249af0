// The store's writes next to SQLite's own C API on the same schema, in one
// run, pair by pair (the anchor first in every other pair, on fresh files), with the
// median of each side and their ratio:
//   - applyRemote of 100,000 pulled reader rows in one call, and in pages of
//     1,000 (as a pull hands them over), against one prepared INSERT in one
//     transaction, and one transaction per 1,000 rows;
//   - upsert of 20,000 new rows in one Tx against a prepared INSERT making
//     the same UUIDs;
//   - one saveReaderRow against BEGIN / INSERT / COMMIT of one row, each
//     through the one connection of its own file of the same history;
// and the whole save in the running program (store write, notification,
// every listening widget's reload, repaint, to the end of the event loop's
// work) with 1, 10,000 and 100,000 rows of history, 30 % of them as reader
// days. Pass "quick" for a shorter run with smaller sizes, "running" for only
// the save in the running program (many saves, for a profiler), "flat" for
// only that save at the three sizes of history.
#include "core/platform/platform.h"
#include "data/store/repo.h"
#include "app/main.h"
#include "pulled_rows.h"
#include "screen_bench.h"

#include <sqlite3.h>

#include <QApplication>
#include <QMap>
#include <QPaintEvent>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

int g_rows = 100000;
int g_pairs = 7;
constexpr int kSheets = 1000;
constexpr int kPage = 1000;

QTemporaryDir *g_dir = nullptr;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

QString fileOf(const char *name)
{
    return QDir(g_dir->path()).filePath(QString::fromLatin1(name));
}

// A fresh store file opened by Repo.
QString freshStore(const char *name)
{
    const QString file = fileOf(name);
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    Repo::instance().resetForTests();
    Repo::instance().open(file);
    return file;
}

sqlite3 *openRaw(const QString &file)
{
    sqlite3 *db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON", nullptr, nullptr,
                 nullptr);
    return db;
}

void must(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}


// The same rows as UTF-8, ready for the C API (the anchor converts nothing).
struct RawRows
{
    std::vector<QByteArray> ids, sheetIds, readerIds, names, seals;
    explicit RawRows(const Rows &rows)
    {
        for (const Row &r : rows) {
            ids.push_back(r.value(QStringLiteral("id")).toString().toUtf8());
            sheetIds.push_back(r.value(QStringLiteral("sheet_id")).toString().toUtf8());
            readerIds.push_back(r.value(QStringLiteral("reader_id")).toString().toUtf8());
            names.push_back(r.value(QStringLiteral("reader_name")).toString().toUtf8());
            seals.push_back(r.value(QStringLiteral("seal_no")).toString().toUtf8());
        }
    }
};

const char *const kRawInsert =
    "INSERT INTO reader_rows (id, sheet_id, reader_id, reader_name, seal_no, home_amount, commercial_amount, "
    "high_amount, agricultural_amount, government_amount, high_commercial_amount, receipts, held, created_at, "
    "updated_at, server_at, synced) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

void bindRaw(sqlite3_stmt *st, const RawRows &raw, int i, const QByteArray &stamp, const QByteArray &server, int synced)
{
    auto text = [&](int n, const QByteArray &b) {
        sqlite3_bind_text(st, n, b.constData(), int(b.size()), SQLITE_STATIC);
    };
    text(1, raw.ids[i]);
    text(2, raw.sheetIds[i]);
    text(3, raw.readerIds[i]);
    text(4, raw.names[i]);
    text(5, raw.seals[i]);
    const qint64 amounts[] = {125000, 40000, 0, 0, 1500, 0, 12, 0};
    for (int k = 0; k < 8; ++k)
        sqlite3_bind_int64(st, 6 + k, amounts[k]);
    text(14, stamp);
    text(15, stamp);
    if (server.isEmpty())
        sqlite3_bind_null(st, 16);
    else
        text(16, server);
    sqlite3_bind_int64(st, 17, synced);
}

// Raw inserts of rows [from, to) in transactions of `per` rows.
void rawInsert(sqlite3 *db, const RawRows &raw, int count, int per)
{
    const QByteArray stamp("2025-01-01T08:00:00.000");
    const QByteArray server("2025-01-01T05:00:00.000000Z");
    sqlite3_stmt *st = nullptr;
    must(sqlite3_prepare_v2(db, kRawInsert, -1, &st, nullptr), db);
    for (int from = 0; from < count; from += per) {
        must(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        for (int i = from; i < std::min(count, from + per); ++i) {
            bindRaw(st, raw, i, stamp, server, 1);
            must(sqlite3_step(st), db);
            sqlite3_reset(st);
        }
        must(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    }
    sqlite3_finalize(st);
}

struct Pair
{
    std::vector<double> project, anchor;
    void print(const char *what, const char *unit, double scale) const
    {
        const double p = median(project) * scale, a = median(anchor) * scale;
        std::printf("  %-44s project %9.1f %s   anchor %9.1f %s   ratio %.2f\n", what, p, unit, a, unit, p / a);
    }
};

// Runs the pairs, the anchor first in every other one, so neither side
// always meets what the other left the disk to write back.
void inTurns(const std::function<void()> &project, const std::function<void()> &anchor)
{
    for (int pair = 0; pair < g_pairs; ++pair) {
        if (pair % 2) {
            anchor();
            project();
        } else {
            project();
            anchor();
        }
    }
}

void applyRemotePairs(int page, Pair &out)
{
    const Rows sheets = bench_rows::pulledSheets(kSheets);
    const Rows rows = bench_rows::pulledReaderRows(sheets, g_rows);
    const RawRows raw(rows);
    auto project = [&] {
        freshStore("project.db");
        Repo &repo = Repo::instance();
        repo.applyRemote(QStringLiteral("sheets"), sheets);
        QElapsedTimer t;
        t.start();
        for (int from = 0; from < rows.size(); from += page)
            repo.applyRemote(QStringLiteral("reader_rows"), rows.mid(from, page));
        out.project.push_back(t.nsecsElapsed() / 1e6);
        if (repo.sum(QStringLiteral("SELECT COUNT(*) FROM reader_rows")) != rows.size())
            std::fprintf(stderr, "applyRemote lost rows\n");
    };
    auto anchor = [&] {
        const QString file = freshStore("anchor.db");
        Repo::instance().applyRemote(QStringLiteral("sheets"), sheets);
        Repo::instance().resetForTests();
        sqlite3 *db = openRaw(file);
        QElapsedTimer t;
        t.start();
        rawInsert(db, raw, int(rows.size()), page);
        out.anchor.push_back(t.nsecsElapsed() / 1e6);
        sqlite3_close(db);
    };
    inTurns(project, anchor);
}

void upsertPairs(Pair &out)
{
    const int count = std::max(1000, g_rows / 5);
    const Rows sheets = bench_rows::pulledSheets(kSheets);
    QList<QVariantMap> values;
    for (int i = 0; i < count; ++i)
        values.append({{QStringLiteral("sheet_id"), sheets.at(i % kSheets).value(QStringLiteral("id"))},
                       {QStringLiteral("reader_id"), QStringLiteral("reader-%1").arg(i % 40)},
                       {QStringLiteral("reader_name"), QStringLiteral("قارئ %1").arg(i % 40)},
                       {QStringLiteral("seal_no"), QString::number(i % 40)},
                       {QStringLiteral("home_amount"), qint64(125000)},
                       {QStringLiteral("commercial_amount"), qint64(40000)},
                       {QStringLiteral("receipts"), qint64(12)}});
    const RawRows raw(bench_rows::pulledReaderRows(sheets, count));
    auto project = [&] {
        freshStore("project.db");
        Repo &repo = Repo::instance();
        repo.applyRemote(QStringLiteral("sheets"), sheets);
        QElapsedTimer t;
        t.start();
        Repo::Tx tx(repo);
        for (const QVariantMap &v : values)
            repo.upsert(QStringLiteral("reader_rows"), {}, v);
        tx.commit();
        out.project.push_back(t.nsecsElapsed() / 1e6);
    };
    auto anchor = [&] {
        const QString file = freshStore("anchor.db");
        Repo::instance().applyRemote(QStringLiteral("sheets"), sheets);
        Repo::instance().resetForTests();
        sqlite3 *db = openRaw(file);
        sqlite3_stmt *st = nullptr;
        must(sqlite3_prepare_v2(db, kRawInsert, -1, &st, nullptr), db);
        QElapsedTimer t;
        t.start();
        must(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        for (int i = 0; i < count; ++i) {
            // A new row needs its UUID and its stamp, as upsert makes them.
            const QByteArray id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
            const QByteArray stamp = Repo::instance().now().toUtf8();
            bindRaw(st, raw, i, stamp, {}, 0);
            sqlite3_bind_text(st, 1, id.constData(), int(id.size()), SQLITE_STATIC);
            must(sqlite3_step(st), db);
            sqlite3_reset(st);
        }
        must(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        out.anchor.push_back(t.nsecsElapsed() / 1e6);
        sqlite3_finalize(st);
        sqlite3_close(db);
    };
    inTurns(project, anchor);
}

// History for the save benchmarks: `rows` reader rows on transferred sheets
// of past days over four channels, each half month of a channel in one
// transfer of its book, 30 % as many reader days (a few waiting in the cash
// box), all in step with the backend; and today's open sheet.
void makeHistory(int rows)
{
    Repo &repo = Repo::instance();
    const QDate today = QDate::currentDate();
    Rows sheets, transfers;
    const char *channels[] = {"cash", "eReaders", "overruns", "ePayments"};
    const char *scopes[] = {"cash", "electronic", "overruns", "electronic"};
    QHash<QString, QString> transferOf; // scope and half month -> transfer id
    const int sheetCount = std::max(1, rows / 40);
    for (int i = 0; i < sheetCount; ++i) {
        const QDate day = today.addDays(-1 - i / 4);
        const QDate closed(day.year(), day.month(), day.day() <= 15 ? 15 : day.daysInMonth());
        const QString scope = QString::fromLatin1(scopes[i % 4]);
        const QString key = scope + closed.toString(Qt::ISODate);
        if (!transferOf.contains(key)) {
            transferOf.insert(key, Repo::newId());
            transfers.append({{QStringLiteral("id"), transferOf.value(key)},
                              {QStringLiteral("date"), closed.toString(Qt::ISODate)},
                              {QStringLiteral("scope"), scope},
                              {QStringLiteral("created_at"), QStringLiteral("2025-01-01T08:00:00.000")},
                              {QStringLiteral("updated_at"), QStringLiteral("2025-01-01T08:00:00.000")}});
        }
        sheets.append({{QStringLiteral("id"), Repo::newId()},
                       {QStringLiteral("channel"), QString::fromLatin1(channels[i % 4])},
                       {QStringLiteral("date"), day.toString(Qt::ISODate)},
                       {QStringLiteral("status"), QStringLiteral("transferred")},
                       {QStringLiteral("transfer_id"), transferOf.value(key)},
                       {QStringLiteral("created_at"), QStringLiteral("2025-01-01T08:00:00.000")},
                       {QStringLiteral("updated_at"), QStringLiteral("2025-01-01T08:00:00.000")}});
    }
    repo.applyRemote(QStringLiteral("transfers"), transfers);
    repo.applyRemote(QStringLiteral("sheets"), sheets);
    repo.applyRemote(QStringLiteral("reader_rows"), bench_rows::pulledReaderRows(sheets, rows));
    Rows days;
    const int dayCount = rows * 3 / 10;
    for (int i = 0; i < dayCount; ++i)
        days.append({{QStringLiteral("id"), Repo::newId()},
                     {QStringLiteral("reader_id"), QStringLiteral("reader-%1").arg(i % 40)},
                     {QStringLiteral("date"), today.addDays(-1 - i / 40).toString(Qt::ISODate)},
                     {QStringLiteral("pay"), i % 3 ? QStringLiteral("cash") : QStringLiteral("electronic")},
                     {QStringLiteral("status"), i < 5 ? QStringLiteral("cashbox") : QStringLiteral("received")},
                     {QStringLiteral("bills_count"), 30.0},
                     {QStringLiteral("home_amount"), 300000.0},
                     {QStringLiteral("sent_at"), QStringLiteral("2025-01-01T08:00:00.000000Z")},
                     {QStringLiteral("created_at"), QStringLiteral("2025-01-01T08:00:00.000")},
                     {QStringLiteral("updated_at"), QStringLiteral("2025-01-01T08:00:00.000")}});
    repo.applyRemote(QStringLiteral("reader_days"), days);
}

models::Reader someReader(int i)
{
    models::Reader r;
    r.name = QStringLiteral("قارئ اليوم %1").arg(i);
    r.sealNo = QString::number(900 + i);
    return r;
}

void onePairs(Pair &out)
{
    // Each side writes through the one connection of its own file, both of
    // the same schema and history: the anchor's file is made by the store,
    // then closed and opened by the C API alone.
    Repo &repo = Repo::instance();
    const QString anchorFile = freshStore("save-anchor.db");
    makeHistory(1000);
    const QString anchorSheet =
        repo.openSheet(models::Channel::cash, QDate::currentDate().toString(Qt::ISODate)).id;
    repo.resetForTests();
    freshStore("save.db");
    makeHistory(1000);
    const models::Sheet sheet = repo.openSheet(models::Channel::cash, QDate::currentDate().toString(Qt::ISODate));
    sqlite3 *db = openRaw(anchorFile);
    sqlite3_stmt *st = nullptr;
    must(sqlite3_prepare_v2(db, kRawInsert, -1, &st, nullptr), db);
    Row target;
    target.insert(QStringLiteral("id"), anchorSheet);
    const int pairs = 4 * g_pairs + 1;
    const RawRows raw(bench_rows::pulledReaderRows(Rows{target}, pairs));
    const QByteArray stamp = repo.now().toUtf8();
    for (int pair = 0; pair < pairs; ++pair) {
        const auto project = [&] {
            QElapsedTimer t;
            t.start();
            repo.saveReaderRow(sheet.id, {}, someReader(pair),
                               models::LoadSums::of(models::AccountType::home, 1000 + pair), 3);
            out.project.push_back(t.nsecsElapsed() / 1e3);
        };
        const auto anchor = [&] {
            QElapsedTimer t;
            t.start();
            must(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
            bindRaw(st, raw, pair, stamp, {}, 0);
            must(sqlite3_step(st), db);
            sqlite3_reset(st);
            must(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
            out.anchor.push_back(t.nsecsElapsed() / 1e3);
        };
        // The anchor first in every other pair.
        if (pair % 2 == 0) {
            anchor();
            project();
        } else {
            project();
            anchor();
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// Runs the event loop until the work that is already queued is done.
void drain()
{
    for (int pass = 0; pass < 2; ++pass) {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Counts the paint events after a save by widget class, with the area they
// covered: what a save makes Qt paint again.
class PaintCounter : public QObject
{
public:
    struct Seen
    {
        int events = 0;
        qint64 pixels = 0;
    };
    QMap<QByteArray, Seen> seen;
    bool counting = false;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (!counting || !o->isWidgetType())
            return false;
        const QByteArray name = QByteArray(o->metaObject()->className()) + ' ' + o->objectName().toUtf8();
        if (e->type() == QEvent::Paint) {
            Seen &s = seen[name];
            ++s.events;
            for (const QRect &r : static_cast<QPaintEvent *>(e)->region())
                s.pixels += qint64(r.width()) * r.height();
        } else if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Move || e->type() == QEvent::Resize) {
            ++seen[name + (e->type() == QEvent::LayoutRequest ? " (laid out)"
                           : e->type() == QEvent::Move    ? " (moved)"
                                                          : " (resized)")]
                  .events;
        }
        return false;
    }
};

// Times each paint event by widget (a widget's paint event does not hold its
// children's: Qt sends those after it) and each repaint of the window as a
// whole (its update request: painting and the copy to the screen).
class TimedApp : public QApplication
{
public:
    using QApplication::QApplication;
    bool timing = false;
    int saves = 0;
    QMap<QByteArray, qint64> paintNs;

    bool notify(QObject *o, QEvent *e) override
    {
        if (!timing || (e->type() != QEvent::Paint && e->type() != QEvent::UpdateRequest) || !o->isWidgetType())
            return QApplication::notify(o, e);
        QElapsedTimer t;
        t.start();
        const bool done = QApplication::notify(o, e);
        const qint64 ns = t.nsecsElapsed();
        paintNs[e->type() == QEvent::UpdateRequest ? QByteArrayLiteral("(the window's whole repaint)")
                                                   : QByteArray(o->metaObject()->className()) + ' '
                                                         + o->objectName().toUtf8()] += ns;
        return done;
    }
};

class StillMotion : public platform::Motion
{
public:
    bool reduced() const override { return true; }
};

struct Saved
{
    // µs: to the end of the loop's work; to the notification; to the end of
    // the notification's own work (the loaders and widget updates it runs);
    // two idle turns of the event loop with nothing to do (drain's floor).
    double whole, write, notified, idle;
};

// The save in the running program: the branch home on screen, one
// saveReaderRow, then the event loop until idle. Medians in µs.
Saved saveToRepaint(int history)
{
    freshStore("running.db");
    Repo &repo = Repo::instance();
    repo.saveSettings({{QStringLiteral("account_role"), QStringLiteral("branch")},
                       {QStringLiteral("theme"), QStringLiteral("light")}});
    makeHistory(history);
    const models::Sheet sheet = repo.openSheet(models::Channel::cash, QDate::currentDate().toString(Qt::ISODate));
    std::vector<double> took, written, notified, idle;
    QElapsedTimer t;
    bool timing = false;
    // Connected before the root, so it runs first on each notification.
    QObject::connect(&repo, &Repo::changed, &repo, [&] {
        if (timing)
            written.push_back(t.nsecsElapsed() / 1e3);
        timing = false;
    });
    {
        VarnodApp root;
        root.resize(1360, 860);
        root.show();
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 1500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (int i = 0; i < 4 * g_pairs + 1; ++i) {
            t.start();
            drain();
            idle.push_back(t.nsecsElapsed() / 1e3);
        }
        auto *timed = static_cast<TimedApp *>(qApp);
        timed->timing = qEnvironmentVariableIsSet("VARNOD_BENCH_PAINTS");
        timed->paintNs.clear();
        for (int i = 0; i < 4 * g_pairs + 1; ++i) {
            t.start();
            timing = true;
            repo.saveReaderRow(sheet.id, {}, someReader(i), models::LoadSums::of(models::AccountType::home, 500 + i),
                               1);
            notified.push_back(t.nsecsElapsed() / 1e3);
            drain();
            took.push_back(t.nsecsElapsed() / 1e3);
        }
        if (timed->timing) {
            timed->timing = false;
            for (auto it = timed->paintNs.cbegin(); it != timed->paintNs.cend(); ++it)
                std::printf("    paint %7.1f µs per save  %s\n", *it / 1e3 / (4 * g_pairs + 1), it.key().constData());
        }
        if (qEnvironmentVariableIsSet("VARNOD_BENCH_PAINTS")) {
            // What one more save paints (events, pixels), lays out, moves or
            // resizes, by widget.
            PaintCounter counter;
            qApp->installEventFilter(&counter);
            counter.counting = true;
            repo.saveReaderRow(sheet.id, {}, someReader(4 * g_pairs + 1),
                               models::LoadSums::of(models::AccountType::home, 77), 1);
            drain();
            counter.counting = false;
            qApp->removeEventFilter(&counter);
            for (auto it = counter.seen.cbegin(); it != counter.seen.cend(); ++it)
                std::printf("    painted %3d× %8lld px  %s\n", it->events, static_cast<long long>(it->pixels),
                            it.key().constData());
        }
    }
    drain();
    QObject::disconnect(&repo, &Repo::changed, &repo, nullptr);
    return {median(took), median(written), median(notified), median(idle)};
}

} // namespace

int main(int argc, char **argv)
{
    screen_bench::offscreenUnlessNamed();
    const bool quick = argc > 1 && QByteArray(argv[1]) == "quick";
    // "apply": only the whole applyRemote pairs (for a profiler).
    const bool applyOnly = argc > 1 && QByteArray(argv[1]) == "apply";
    // "running": only the save in the running program, quick sizes (for a profiler).
    const bool runningOnly = argc > 1 && QByteArray(argv[1]) == "running";
    // "flat": only the save in the running program, at every size of history.
    const bool flat = argc > 1 && QByteArray(argv[1]) == "flat";
    if (quick || runningOnly) {
        g_rows = 20000;
        g_pairs = runningOnly ? 50 : 5; // enough saves for a profile's samples
    }
    TimedApp app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QTemporaryDir dir;
    g_dir = &dir;
    platform::setSupportDir(QDir(dir.path()).filePath(QStringLiteral("support")));
    platform::setMotion(std::make_unique<StillMotion>());

    std::printf("store writes against the SQLite C API, same schema, WAL, synchronous=FULL; median of %d pairs\n",
                g_pairs);
    Pair whole, paged, upserts, save;
    if (!runningOnly && !flat) {
        applyRemotePairs(g_rows, whole);
        whole.print(qPrintable(QStringLiteral("applyRemote, %1 reader rows in one call").arg(g_rows)), "ms", 1);
        if (applyOnly)
            return 0;
        applyRemotePairs(kPage, paged);
        paged.print(qPrintable(QStringLiteral("applyRemote, the same in pages of %1").arg(kPage)), "ms", 1);
        upsertPairs(upserts);
        upserts.print(qPrintable(QStringLiteral("upsert, %1 new rows in one Tx").arg(std::max(1000, g_rows / 5))), "ms", 1);
        onePairs(save);
        save.print("one saveReaderRow (anchor: one-row transaction)", "µs", 1);
    }

    std::printf("one saveReaderRow in the running program (branch home shown), to the end of the event loop's work\n");
    for (int history : {1, 10000, 100000}) {
        if ((quick || runningOnly) && history > 10000)
            break;
        const Saved s = saveToRepaint(history);
        std::printf("  history %6d rows (%5d reader days): %8.1f µs, of which the store write %6.1f µs, "
                    "reloads %6.1f µs and repaint %6.1f µs (an idle event loop's two turns: %5.1f µs)\n",
                    history, history * 3 / 10, s.whole, s.write, s.notified - s.write, s.whole - s.notified, s.idle);
    }
    Repo::instance().resetForTests();
    return 0;
}
