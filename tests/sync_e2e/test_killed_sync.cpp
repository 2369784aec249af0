// A synchronisation killed at arbitrary moments of its upload or download
// (the device's process dies: power cut, task manager) must leave a sound
// store, lose no row and put no row twice on the server; the next run must
// complete. The killed runs happen in a child process: this very test
// program, started again with VARNOD_SYNC_ONCE naming the device's folder.
#include "e2e_fixture.h"
#include "wait_for.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <random>

using namespace e2e;
using namespace models;

namespace {

// What the child reports on its standard output, so that the parent can aim
// its kill at the upload or at what follows it.
const QByteArray kSyncingLine = "varnod-sync: syncing";
const QByteArray kUploadedLine = "varnod-sync: uploaded";

// ---- the child: one device starts, runs its start-up synchronisation, exits

int syncOnce()
{
    const Device device{qEnvironmentVariable(kChildFolder)};
    platform::setSupportDir(device.support());
    platform::setSecureStore(std::make_unique<FileSecureStore>(device.secrets()));
    BackendConfig config;
    config.url = qEnvironmentVariable(kChildUrl);
    config.key = qEnvironmentVariable(kChildKey);
    config.signInDomain = qEnvironmentVariable(kChildDomain);
    try {
        Repo::instance().open(device.db());
    } catch (const std::exception &e) {
        std::printf("varnod-sync: cannot open the store: %s\n", e.what());
        return 3;
    }
    Cloud &cloud = Cloud::instance();
    bool announced = false, uploaded = false, ended = false;
    QObject::connect(&cloud, &Cloud::changed, [&] {
        if (cloud.syncing() && !announced) {
            announced = true;
            std::printf("%s\n", kSyncingLine.constData());
            std::fflush(stdout);
        }
    });
    // The run awaits the network between its steps; this looks in then.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (announced && !uploaded && Repo::instance().pendingTotal() == 0) {
            uploaded = true;
            std::printf("%s\n", kUploadedLine.constData());
            std::fflush(stdout);
        }
    });
    watch.start();
    QObject::connect(&cloud, &Cloud::runEnded, [&] { ended = true; });
    cloud.init(config);
    if (!testing_support::waitUntil([&] { return ended; }, 120000)) {
        std::printf("varnod-sync: the run did not end\n");
        return 4;
    }
    std::printf("varnod-sync: done %s\n", qPrintable(cloud.lastError()));
    std::fflush(stdout);
    return cloud.lastError().isEmpty() ? 0 : 2;
}

// Runs before any test, once QApplication exists; the test program's own
// tests never run in the child.
class ChildMode : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet(kChildFolder))
            std::_Exit(syncOnce());
    }
};
[[maybe_unused]] ::testing::Environment *const childMode = ::testing::AddGlobalTestEnvironment(new ChildMode);

// ---- the parent -------------------------------------------------------------------

// What the server and every device must hold in the end: the newest stamp of
// each live row, and the rows deleted somewhere.
struct Expected
{
    QMap<QString, QMap<QString, QString>> live; // table -> id -> updated_at
    QSet<QString> deleted;
    // Reader rows a merge moves onto the other device's sheet of the same
    // day, with the sheet they must end on: the move gives them a stamp of
    // its own, known only once the victim's run has made it.
    QMap<QString, QString> moved;

    // Takes in every row and tombstone that waits on the current device.
    void takeWaiting()
    {
        Repo &repo = Repo::instance();
        for (const QString &table : branchTables())
            for (const Row &r :
                 repo.rawRows(QStringLiteral("SELECT id, updated_at FROM %1 WHERE synced = 0").arg(table)))
                live[table].insert(r.value(QStringLiteral("id")).toString(),
                                   r.value(QStringLiteral("updated_at")).toString());
        for (const Row &t :
             repo.rawRows(QStringLiteral("SELECT table_name, row_id FROM tombstones WHERE synced = 0"))) {
            live[t.value(QStringLiteral("table_name")).toString()].remove(t.value(QStringLiteral("row_id")).toString());
            deleted.insert(t.value(QStringLiteral("row_id")).toString());
        }
    }
};

// What differs between the rows expected and those found, a line each (at
// most a few, enough to see the fault).
std::string mismatch(const QMap<QString, QString> &expected, const QMap<QString, QString> &found)
{
    QStringList lines;
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        if (!found.contains(it.key()))
            lines << QStringLiteral("missing %1 (%2)").arg(it.key(), it.value());
        else if (found.value(it.key()) != it.value())
            lines << QStringLiteral("%1: %2 instead of %3").arg(it.key(), found.value(it.key()), it.value());
    }
    for (auto it = found.constBegin(); it != found.constEnd(); ++it)
        if (!expected.contains(it.key()))
            lines << QStringLiteral("extra %1 (%2)").arg(it.key(), it.value());
    const qsizetype all = lines.size();
    if (all > 5)
        lines = lines.mid(0, 5) << QStringLiteral("... %1 in all").arg(all);
    return lines.join(QStringLiteral("; ")).toStdString();
}

struct Branch
{
    Credentials account;
    QString id;
    Device producer; // writes rows that the killed device must download
    Device victim;   // the device whose runs are killed
    Expected expected;
    QList<QStringList> victimRows; // reader rows the victim wrote, per round
    int round = 0;
    QString producerSheet; // the sheet of the producer's last round
    QString sharedDay;     // the day both opened, in a round that merges
};

// The day of a round's sheet: the producer's days from 1 January, the
// victim's own from 1 June, so that only a merging round shares one.
QString dayOf(int first, int round)
{
    return QDate(2026, first, 1).addDays(round).toString(Qt::ISODate);
}

class KilledSync : public DevicesTest
{
protected:
    void syncOk(const char *who)
    {
        testing_support::waitFor(cloud.sync());
        settle();
        EXPECT_EQ(cloud.lastError(), QString()) << who;
    }

    Branch makeBranch(int n)
    {
        Branch b;
        b.account = Office::instance().newBranch(QStringLiteral("فرع %1").arg(n));
        b.producer = newDevice(QStringLiteral("producer"));
        b.victim = newDevice(QStringLiteral("victim"));
        use(b.victim);
        signIn(b.account);
        b.id = repo.setting(QStringLiteral("branch_id"));
        use(b.producer);
        signIn(b.account);
        return b;
    }

    // Bulk reader rows straight through the store's row writes, in one
    // transaction (a day's typing, written at once).
    QStringList addRows(const QString &sheetId, const QString &tag, int n)
    {
        QStringList ids;
        Repo::Tx tx(repo);
        for (int i = 0; i < n; ++i)
            ids << repo.upsert(QStringLiteral("reader_rows"), {},
                               {{QStringLiteral("sheet_id"), sheetId},
                                {QStringLiteral("reader_name"), QStringLiteral("%1-%2").arg(tag).arg(i)},
                                {QStringLiteral("home_amount"), 1000 + i},
                                {QStringLiteral("receipts"), i % 9}});
        tx.commit();
        repo.notify();
        return ids;
    }

    Reader someCashier()
    {
        const QList<Reader> all = repo.cashiers(true);
        if (!all.isEmpty())
            return all.first();
        const QString id =
            repo.saveReader({}, QStringLiteral("أمين الصندوق"), QStringLiteral("900"), PersonRole::cashier, true);
        for (const Reader &r : repo.cashiers(true))
            if (r.id == id)
                return r;
        return {};
    }

    // The producer's share of a round: a new day with rows and payments, and
    // the deletion of one of the victim's older rows.
    void producerRound(Branch &b)
    {
        use(b.producer);
        const Sheet s = repo.openSheet(Channel::cash, dayOf(1, b.round));
        b.producerSheet = s.id;
        addRows(s.id, QStringLiteral("P%1").arg(b.round), 150);
        const Reader cashier = someCashier();
        for (int i = 0; i < 20; ++i)
            repo.savePayment(s.id, {}, QStringLiteral("1234560%1").arg(b.round * 100 + i, 5, 10, QLatin1Char('0')),
                             AccountType::home, 5000 + i, cashier, QStringLiteral("مشترك %1").arg(i));
        if (b.round >= 2) {
            const QString gone = b.victimRows.at(b.round - 2).first();
            const Row r = repo.queryOne(QStringLiteral("SELECT * FROM reader_rows WHERE id = ?"), {gone});
            EXPECT_FALSE(r.isEmpty()) << "the producer never received the victim's row";
            if (!r.isEmpty())
                repo.deleteReaderRow(ReaderRow::fromMap(r));
        }
        b.expected.takeWaiting();
        syncOk("producer");
    }

    // The victim's share, written while its program is not running: a new
    // day of two upload passes, edits of the last round's rows and one
    // deletion. With `shared`, the new day is the one the producer has just
    // opened, a second later: the victim's run must move its rows onto the
    // producer's sheet and withdraw its own.
    void victimRound(Branch &b, bool shared = false)
    {
        openOffline(b.victim);
        if (shared)
            clock->advance(1000000);
        const QString day = shared ? dayOf(1, b.round) : dayOf(6, b.round);
        const Sheet s = repo.openSheet(Channel::cash, day);
        b.sharedDay = shared ? day : QString();
        EXPECT_NE(s.id, b.producerSheet) << "the victim already held the producer's sheet";
        b.victimRows.append(addRows(s.id, QStringLiteral("K%1").arg(b.round), 560));
        if (b.round >= 1) {
            const QStringList last = b.victimRows.at(b.round - 1);
            Repo::Tx tx(repo);
            for (int i = 1; i < 40; ++i)
                repo.upsert(QStringLiteral("reader_rows"), last.at(i), {{QStringLiteral("home_amount"), 7000 + i}});
            tx.commit();
            repo.notify();
            const Row r = repo.queryOne(QStringLiteral("SELECT * FROM reader_rows WHERE id = ?"), {last.last()});
            repo.deleteReaderRow(ReaderRow::fromMap(r));
        }
        b.expected.takeWaiting();
        if (shared) {
            b.expected.live[QStringLiteral("sheets")].remove(s.id);
            b.expected.deleted.insert(s.id);
            for (const QString &id : b.victimRows.last())
                b.expected.moved.insert(id, b.producerSheet);
        }
        leave();
    }

    struct Outcome
    {
        bool killed = false;
        bool afterUploadLine = false; // the kill came once the upload was reported done
        qint64 uploadMs = -1; // from the run's start to the end of its upload
        qint64 restMs = -1;   // from there to the end of the program
    };

    // Starts the victim's program and kills it `killMs` after the line
    // `mark` (never, for a negative delay).
    Outcome runVictim(const Branch &b, const QByteArray &mark, qint64 killMs)
    {
        QProcess child;
        child.setProcessEnvironment(childEnvironment(b.victim));
        child.setStandardErrorFile(b.victim.folder + QStringLiteral("/child.log"), QIODevice::Append);
        child.start(QCoreApplication::applicationFilePath(), {});
        Outcome out;
        if (!child.waitForStarted(10000)) {
            ADD_FAILURE() << "the child did not start";
            return out;
        }
        QByteArray seen;
        QElapsedTimer t;
        qint64 syncingAt = -1, uploadedAt = -1;
        const auto look = [&] {
            seen += child.readAllStandardOutput();
            if (syncingAt < 0 && seen.contains(kSyncingLine))
                syncingAt = t.elapsed();
            if (uploadedAt < 0 && seen.contains(kUploadedLine))
                uploadedAt = t.elapsed();
        };
        t.start();
        while (!seen.contains(mark) && child.state() == QProcess::Running && t.elapsed() < 60000) {
            child.waitForReadyRead(2);
            look();
        }
        if (killMs >= 0 && seen.contains(mark) && !child.waitForFinished(int(killMs))) {
            look();
            out.afterUploadLine = uploadedAt >= 0;
            child.kill();
            out.killed = true;
        }
        while (child.state() == QProcess::Running && t.elapsed() < 120000) {
            child.waitForReadyRead(2);
            look();
        }
        child.waitForFinished(1000);
        look();
        EXPECT_GE(syncingAt, 0) << "the child never began its run: " << seen.right(400).constData();
        if (uploadedAt >= 0) {
            out.uploadMs = uploadedAt - syncingAt;
            out.restMs = t.elapsed() - uploadedAt;
        }
        if (!out.killed) {
            const int code = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
            EXPECT_EQ(code, 0) << seen.right(400).constData();
        }
        return out;
    }

    // Rows expected and missing, and rows found beyond the expected ones, over
    // every check of the server and the victim.
    int lost = 0, extra = 0;
    void tally(const QMap<QString, QString> &expected, const QMap<QString, QString> &found)
    {
        for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
            lost += found.contains(it.key()) ? 0 : 1;
        for (auto it = found.constBegin(); it != found.constEnd(); ++it)
            extra += expected.contains(it.key()) ? 0 : 1;
    }

    // The rows a merge moved: on the sheet they belong to, and from now on
    // expected at the stamp the move gave them on the victim (the server must
    // hold the same).
    void settleMoved(Branch &b, const QString &run)
    {
        for (auto it = b.expected.moved.constBegin(); it != b.expected.moved.constEnd(); ++it) {
            if (!b.expected.live.value(QStringLiteral("reader_rows")).contains(it.key()))
                continue; // deleted since
            const Row r =
                repo.queryOne(QStringLiteral("SELECT sheet_id, updated_at FROM reader_rows WHERE id = ?"), {it.key()});
            if (r.isEmpty())
                continue; // counted as lost by the check
            EXPECT_EQ(r.value(QStringLiteral("sheet_id")).toString(), it.value())
                << run.toStdString() << ": row " << it.key().toStdString() << " not moved onto the kept sheet";
            b.expected.live[QStringLiteral("reader_rows")].insert(it.key(), r.value(QStringLiteral("updated_at")).toString());
        }
        b.expected.moved.clear();
        if (b.sharedDay.isEmpty())
            return;
        const QString condition =
            QStringLiteral("channel = 'cash' AND date = '%1' AND transfer_id IS NULL").arg(b.sharedDay);
        EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM sheets WHERE ") + condition), 1)
            << run.toStdString() << ": open sheets of the shared day on the victim";
        QString out;
        EXPECT_TRUE(testing_support::LocalBackend::instance().sql(
            QStringLiteral("SELECT count(*) FROM public.sheets WHERE branch_id = '%1' AND NOT deleted AND %2;")
                .arg(b.id, condition),
            &out))
            << out.toStdString();
        EXPECT_EQ(out.trimmed(), QStringLiteral("1")) << run.toStdString() << ": open sheets of the shared day on the server";
    }

    void checkAfterCompletion(Branch &b, const QString &run)
    {
        settleMoved(b, run);
        const QMap<QString, QMap<QString, QString>> server = serverRows(branchTables(), b.id);
        for (const QString &table : branchTables()) {
            QMap<QString, QString> serverLive;
            for (auto it = server.value(table).constBegin(); it != server.value(table).constEnd(); ++it) {
                if (it.value().startsWith(QLatin1String("deleted "))) {
                    EXPECT_TRUE(b.expected.deleted.contains(it.key()))
                        << run.toStdString() << " " << table.toStdString() << " " << it.key().toStdString()
                        << " withdrawn on the server, deleted nowhere";
                } else {
                    serverLive.insert(it.key(), it.value());
                }
            }
            tally(b.expected.live.value(table), serverLive);
            EXPECT_EQ(mismatch(b.expected.live.value(table), serverLive), std::string())
                << run.toStdString() << ", server " << table.toStdString();
            QMap<QString, QString> local;
            for (const Row &r : repo.rawRows(QStringLiteral("SELECT id, updated_at FROM %1").arg(table)))
                local.insert(r.value(QStringLiteral("id")).toString(),
                             r.value(QStringLiteral("updated_at")).toString());
            tally(b.expected.live.value(table), local);
            EXPECT_EQ(mismatch(b.expected.live.value(table), local), std::string())
                << run.toStdString() << ", victim " << table.toStdString();
        }
        for (const QString &id : b.expected.deleted) {
            for (const QString &table : branchTables()) {
                if (server.value(table).contains(id)) {
                    EXPECT_TRUE(server.value(table).value(id).startsWith(QLatin1String("deleted ")))
                        << run.toStdString() << " " << id.toStdString() << " still live on the server";
                }
            }
        }
    }
};

TEST_F(KilledSync, ARunKilledDuringUploadOrDownloadLosesNothingAndTheNextCompletes)
{
    constexpr int kBranches = 4;
    // Runs go on until this many were killed (a child may finish before
    // its kill, more often when the machine's load changes after the
    // uninterrupted run the kills are timed by), within a bound.
    // The benchmark build (bench_killed_sync) raises the count.
#ifdef VARNOD_KILLED_SYNCS
    constexpr int kKills = VARNOD_KILLED_SYNCS;
#else
    constexpr int kKills = 22;
#endif
    constexpr int kMaxAttempts = kKills * 3;
    QList<Branch> branches;
    for (int n = 0; n < kBranches; ++n)
        branches.append(makeBranch(n + 1));
    ASSERT_FALSE(HasFailure());

    // One uninterrupted run measures how long a round's upload and the rest
    // of its run take here.
    Outcome whole;
    {
        Branch &b = branches[0];
        at(8, 0);
        producerRound(b);
        victimRound(b);
        whole = runVictim(b, kUploadedLine, -1);
        ASSERT_FALSE(whole.killed);
        ASSERT_GE(whole.uploadMs, 0) << "the uninterrupted run never finished its upload";
        use(b.victim);
        checkAfterCompletion(b, QStringLiteral("uninterrupted"));
        ++b.round;
    }
    ASSERT_FALSE(HasFailure());

    std::mt19937 rng(20261215);
    std::uniform_real_distribution<double> fraction(0.02, 0.95);
    int killed = 0, duringUpload = 0, afterUpload = 0, attempt = 0, unsound = 0;
    int merges = 0, mergeKilledInPush = 0, mergeKilledInPull = 0;
    for (; killed < kKills && attempt < kMaxAttempts; ++attempt) {
        Branch &b = branches[(attempt + 1) % kBranches];
        // Every other kill aims at the upload, the others at the download
        // and the steps after it; each branch sees both.
        const bool upload = (attempt + attempt / kBranches) % 2 == 0;
        // Every third round both devices open the same day: the victim's run
        // then merges its sheet into the producer's.
        const bool shared = attempt % 3 == 2;
        const QByteArray mark = upload ? kSyncingLine : kUploadedLine;
        const qint64 killMs = qint64(fraction(rng) * double(upload ? whole.uploadMs : whole.restMs));
        const QString run = QStringLiteral("branch %1 round %2 kill %3 ms after %4")
                                .arg(b.id.left(8))
                                .arg(b.round)
                                .arg(killMs)
                                .arg(upload ? QStringLiteral("the start") : QStringLiteral("the upload")) +
                            (shared ? QStringLiteral(", merging") : QString());
        // An hour per round, across midnight when the rounds run long.
        at(9, 0);
        clock->advance(qint64(b.round) * 3600 * 1000000);
        producerRound(b);
        victimRound(b, shared);
        const Outcome o = runVictim(b, mark, killMs);
        killed += o.killed ? 1 : 0;
        if (shared) {
            ++merges;
            if (o.killed)
                (o.afterUploadLine ? mergeKilledInPull : mergeKilledInPush) += 1;
        }

        // What the killed program left behind.
        openOffline(b.victim);
        const Rows check = repo.rawRows(QStringLiteral("PRAGMA integrity_check"));
        if (check.size() != 1 || check.first().first().toString() != QLatin1String("ok"))
            ++unsound;
        ASSERT_EQ(check.size(), 1) << run.toStdString();
        EXPECT_EQ(check.first().first().toString(), QStringLiteral("ok")) << run.toStdString();
        EXPECT_TRUE(repo.rawRows(QStringLiteral("PRAGMA foreign_key_check")).isEmpty()) << run.toStdString();
        if (o.killed)
            (repo.pendingTotal() > 0 ? duringUpload : afterUpload) += 1;

        // The next start's run completes and leaves everything in place.
        use(b.victim);
        EXPECT_EQ(cloud.lastError(), QString()) << run.toStdString();
        // A merge made by that run's download leaves the moved rows and the
        // withdrawal of the emptied sheet for the next run, which the
        // program's debounce starts.
        if (shared && repo.pendingTotal() > 0)
            syncOk("the run after the merge");
        EXPECT_EQ(repo.pendingTotal(), 0) << run.toStdString();
        checkAfterCompletion(b, run);
        ++b.round;
        if (HasFailure())
            return;
    }
    std::printf("rows lost %d, rows extra or twice %d, stores failing integrity_check %d\n", lost, extra, unsound);
    std::printf("killed %d of %d runs (%d while rows waited for upload, %d after the upload); an uninterrupted run "
                "uploaded in %lld ms and took %lld ms more\n",
                killed, attempt, duringUpload, afterUpload, static_cast<long long>(whole.uploadMs),
                static_cast<long long>(whole.restMs));
    std::printf("merging rounds %d: killed %d during the upload, %d during the download and merge\n", merges,
                mergeKilledInPush, mergeKilledInPull);
    EXPECT_GE(killed, 20);
    EXPECT_GT(mergeKilledInPull, 0) << "no kill landed in a merging download";
    EXPECT_GT(duringUpload, 0) << "no kill landed in an upload";
    EXPECT_GT(afterUpload, 0) << "no kill landed after the upload";

    // The producers end with the same rows as their victims.
    for (Branch &b : branches) {
        use(b.victim);
        const Snapshot victim = snapshot();
        use(b.producer);
        EXPECT_EQ(cloud.lastError(), QString());
        const QStringList differ = differences(victim, snapshot());
        EXPECT_TRUE(differ.isEmpty()) << b.id.toStdString() << ": " << differ.mid(0, 6).join(QStringLiteral("; ")).toStdString();
    }
}

} // namespace
