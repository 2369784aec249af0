// The engine's runs of the branch over the store and the small fake backend,
// with a client of its own and no Cloud: passes of 500, pages of 1000 with
// the overlap, pages asked ahead and applied in server order, watermarks only
// after a whole pull, and every column of a row going up as stored.
#include "engine_fixture.h"

#include "data/store/repo_error.h"

#include <algorithm>
#include <exception>
#include <memory>

#include <SQLiteCpp/SQLiteCpp.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

namespace {

class SyncTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        backend->accounts = {branchAccount()};
    }
    // The branch's device, signed in; what it sent on the way is forgotten.
    void branch()
    {
        signIn(QStringLiteral("BR000001"), QStringLiteral("22222222"));
        Repo::instance().saveSettings({{QStringLiteral("branch_id"), QStringLiteral("b1")},
                                       {QStringLiteral("account_role"), QStringLiteral("branch")},
                                       {QStringLiteral("governorate"), QStringLiteral("بغداد")},
                                       {QStringLiteral("bill_years_closed"), Repo::instance().now().left(10)}});
        engine = std::make_unique<SyncEngine>(*client, SyncEngine::Hooks{[] { return live(); }, [] { return live(); }});
        backend->http.requests.clear();
    }
    static QCoro::Task<> live() { co_return; }
    // One run of the branch's plan: what stopped it, if anything, in
    // lastError (and the server's status in lastStatus).
    void sync()
    {
        lastError.clear();
        lastStatus = 0;
        engine->beginRun();
        try {
            testing_support::waitFor(engine->run(account_role::Role::branch));
        } catch (const BackendError &e) {
            lastStatus = e.status();
            lastError = QString::fromUtf8(e.what());
        } catch (const std::exception &e) {
            lastError = QString::fromUtf8(e.what());
        }
        if (lastError.isEmpty() && !engine->kept().isEmpty())
            lastError = engine->kept().join(QLatin1Char(','));
    }
    QString setting(const QString &key) { return Repo::instance().setting(key); }
    void save(const QMap<QString, QString> &values) { Repo::instance().saveSettings(values); }
    QString addSheet()
    {
        const QString id = Repo::instance().upsert(
            QStringLiteral("sheets"), {}, {{QStringLiteral("channel"), QStringLiteral("cash")}, {QStringLiteral("date"), QStringLiteral("2026-03-05")}});
        Repo::instance().notify();
        return id;
    }
    void addReaderRows(const QString &sheet, int n)
    {
        Repo::Tx tx(Repo::instance());
        for (int i = 0; i < n; ++i)
            Repo::instance().upsert(QStringLiteral("reader_rows"), {},
                                    {{QStringLiteral("sheet_id"), sheet},
                                     {QStringLiteral("reader_name"), QStringLiteral("قارئ %1").arg(i)},
                                     {QStringLiteral("home_amount"), 1000 + i}});
        tx.commit();
    }
    QList<int> postedSizes(const QString &table)
    {
        QList<int> sizes;
        for (const fake::Request &r : backend->http.to(QStringLiteral("/rest/v1/") + table, "POST"))
            sizes.append(int(QJsonDocument::fromJson(r.body).array().size()));
        return sizes;
    }
    void serverReader(int i, const QString &branch = QStringLiteral("b1"))
    {
        backend->put(QStringLiteral("readers"), QJsonObject{{QStringLiteral("id"), QStringLiteral("srv-%1").arg(i)},
                                                            {QStringLiteral("name"), QStringLiteral("ق%1").arg(i)},
                                                            {QStringLiteral("seal_no"), QString::number(i)},
                                                            {QStringLiteral("active"), 1},
                                                            {QStringLiteral("created_at"), QStringLiteral("2026-03-01T08:00:00.000")},
                                                            {QStringLiteral("updated_at"), QStringLiteral("2026-03-01T08:00:00.000")},
                                                            {QStringLiteral("branch_id"), branch}});
    }
    void serverReaders(int n)
    {
        for (int i = 0; i < n; ++i)
            serverReader(i);
    }

    QString lastError;
    int lastStatus = 0;
};

TEST_F(SyncTest, WaitingRowsGoUpInPassesOf500AndTheirEchoesChangeNothing)
{
    branch();
    const QString sheet = addSheet();
    addReaderRows(sheet, 1234);
    sync();
    EXPECT_TRUE(lastError.isEmpty()) << lastError.toStdString();
    EXPECT_EQ(postedSizes(QStringLiteral("reader_rows")), (QList<int>{500, 500, 234}));
    EXPECT_EQ(backend->count(QStringLiteral("reader_rows")), 1234);
    EXPECT_EQ(Repo::instance().pendingTotal(), 0);
    // Every pushed row carries the device's branch.
    const QJsonObject up = backend->tables.value(QStringLiteral("reader_rows")).first().toObject();
    EXPECT_EQ(up.value(QStringLiteral("branch_id")).toString(), QStringLiteral("b1"));
    EXPECT_FALSE(up.contains(QStringLiteral("synced")));

    // The pull brought the same rows back; none of them changed locally.
    QSignalSpy notes(&Repo::instance(), &Repo::changed);
    EXPECT_FALSE(Repo::instance().applyRemote(QStringLiteral("reader_rows"), Rows{}));
    EXPECT_EQ(Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM reader_rows WHERE synced = 1")), 1234);
    EXPECT_FALSE(setting(QStringLiteral("pull_reader_rows")).isEmpty());
}

TEST_F(SyncTest, AThousandChangedRowsNeedASecondEmptyPageAndTheNextRunOverlaps)
{
    branch();
    serverReaders(1000);
    sync();
    ASSERT_TRUE(lastError.isEmpty()) << lastError.toStdString();
    const QList<fake::Request> pages = backend->http.to(QStringLiteral("/rest/v1/readers"), "GET");
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].param(QStringLiteral("server_at")).isEmpty()) << "a first pull has no filter";
    EXPECT_EQ(pages[0].param(QStringLiteral("limit")), QStringLiteral("1000"));
    EXPECT_EQ(pages[0].param(QStringLiteral("order")), QStringLiteral("server_at.asc"));
    const QString last = backend->tables.value(QStringLiteral("readers")).last().toObject().value(QStringLiteral("server_at")).toString();
    EXPECT_EQ(pages[1].param(QStringLiteral("server_at")), QStringLiteral("gt.") + last);
    EXPECT_EQ(setting(QStringLiteral("pull_readers")), last);
    EXPECT_EQ(Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM readers")), 1000);

    backend->http.requests.clear();
    sync();
    const QList<fake::Request> again = backend->http.to(QStringLiteral("/rest/v1/readers"), "GET");
    ASSERT_GE(again.size(), 1);
    const QDateTime from = QDateTime::fromString(again[0].param(QStringLiteral("server_at")).mid(3), Qt::ISODateWithMs);
    EXPECT_EQ(from.secsTo(QDateTime::fromString(last, Qt::ISODateWithMs)), 120);
}

TEST_F(SyncTest, AFailedTableSavesNoWatermarkOfTheRun)
{
    branch();
    serverReaders(3);
    backend->intercept = [](const fake::Request &r) -> std::optional<fake::Response> {
        if (r.method == "GET" && r.path == QLatin1String("/rest/v1/sheets"))
            return fake::Response::json(503, R"({"message":"down"})");
        return std::nullopt;
    };
    clock->advance(60 * 1000000LL);
    sync();
    EXPECT_EQ(lastStatus, 503) << "the server's failure ends the run";
    EXPECT_TRUE(setting(QStringLiteral("pull_readers")).isEmpty()) << "readers came down, but their mark waits";
    EXPECT_EQ(Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM readers")), 3);

    backend->intercept = nullptr;
    sync();
    EXPECT_TRUE(lastError.isEmpty());
    EXPECT_FALSE(setting(QStringLiteral("pull_readers")).isEmpty());
}

// The next page is fetched while the current one is applied; pages still go
// into the store in server order, and a page the store cannot take stops the
// table where it stands: the pages before it stay, the watermark waits.
TEST_F(SyncTest, PagesFetchedAheadAreAppliedInOrderAndAFailedPageStopsTheTable)
{
    branch();
    serverReaders(2500);
    QJsonArray &rows = backend->tables[QStringLiteral("readers")];
    QJsonObject broken = rows[1500].toObject();
    const QString brokenId = broken.take(QStringLiteral("id")).toString();
    rows[1500] = broken;
    sync();
    EXPECT_FALSE(lastError.isEmpty()) << "a page the store refused is a failed run";
    EXPECT_TRUE(setting(QStringLiteral("pull_readers")).isEmpty()) << "no watermark before the table's last page";
    EXPECT_EQ(Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM readers")), 1000) << "the first page stays";
    const QList<fake::Request> pages = backend->http.to(QStringLiteral("/rest/v1/readers"), "GET");
    ASSERT_GE(pages.size(), 2);
    EXPECT_LE(pages.size(), 3) << "never more than two pages ahead of the one applied";
    EXPECT_EQ(pages[1].param(QStringLiteral("server_at")),
              QStringLiteral("gt.") + rows[999].toObject().value(QStringLiteral("server_at")).toString());

    broken.insert(QStringLiteral("id"), brokenId);
    rows[1500] = broken;
    backend->http.requests.clear();
    sync();
    EXPECT_TRUE(lastError.isEmpty()) << lastError.toStdString();
    EXPECT_EQ(Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM readers")), 2500);
    EXPECT_EQ(setting(QStringLiteral("pull_readers")), rows.last().toObject().value(QStringLiteral("server_at")).toString());
}

// A first download of many pages whose connection is cut after the store
// took some of them, then run again: every row comes down exactly once, the
// pages before the cut stay, and the watermark waits for the table's end.
TEST_F(SyncTest, ADownloadCutAfterManyPagesResumesWithEveryRowOnce)
{
    branch();
    // Appended straight to the server's table (new ids, in stamp order).
    QJsonArray &rows = backend->tables[QStringLiteral("readers")];
    for (int i = 0; i < 12500; ++i)
        rows.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("srv-%1").arg(i)},
                                {QStringLiteral("name"), QStringLiteral("ق%1").arg(i)},
                                {QStringLiteral("seal_no"), QString::number(i)},
                                {QStringLiteral("active"), 1},
                                {QStringLiteral("created_at"), QStringLiteral("2026-03-01T08:00:00.000")},
                                {QStringLiteral("updated_at"), QStringLiteral("2026-03-01T08:00:00.000")},
                                {QStringLiteral("branch_id"), QStringLiteral("b1")},
                                {QStringLiteral("deleted"), false},
                                {QStringLiteral("server_at"), backend->stamp()}});
    const QString cutAfter = rows[10999].toObject().value(QStringLiteral("server_at")).toString();
    backend->intercept = [&](const fake::Request &r) -> std::optional<fake::Response> {
        if (r.method == "GET" && r.path == QLatin1String("/rest/v1/readers") &&
            r.param(QStringLiteral("server_at")) == QStringLiteral("gt.") + cutAfter)
            return fake::Response::json(503, R"({"message":"down"})");
        return std::nullopt;
    };
    sync();
    EXPECT_FALSE(lastError.isEmpty()) << "a cut download is a failed run";
    EXPECT_TRUE(setting(QStringLiteral("pull_readers")).isEmpty()) << "no watermark before the table's last page";
    const qint64 kept = Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM readers"));
    EXPECT_GE(kept, 10000) << "the pages the store took before the cut stay";
    EXPECT_LE(kept, 11000);

    backend->intercept = nullptr;
    backend->http.requests.clear();
    sync();
    ASSERT_TRUE(lastError.isEmpty()) << lastError.toStdString();
    EXPECT_EQ(Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM readers")), 12500);
    EXPECT_EQ(setting(QStringLiteral("pull_readers")), rows.last().toObject().value(QStringLiteral("server_at")).toString());
    EXPECT_EQ(Repo::instance().pendingTotal(), 0) << "pulled rows wait for nothing";
}

// More rows stamped inside the overlap than one run's pages (a branch's whole
// book uploaded in a minute): each run that stops at its cap is followed by
// one that goes on from its last row, so the download ends with every row
// asked for once, and only the pull after it asks for the overlap again.
TEST_F(SyncTest, ADownloadCutAtItsPagesGoesOnFromItsLastRow)
{
    branch();
    engine->setPagesPerPull(3);
    QJsonArray &rows = backend->tables[QStringLiteral("readers")];
    for (int i = 0; i < 12500; ++i) // 1 ms apart: all within 13 s
        rows.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("srv-%1").arg(i)},
                                {QStringLiteral("name"), QStringLiteral("ق%1").arg(i)},
                                {QStringLiteral("seal_no"), QString::number(i)},
                                {QStringLiteral("active"), 1},
                                {QStringLiteral("created_at"), QStringLiteral("2026-03-01T08:00:00.000")},
                                {QStringLiteral("updated_at"), QStringLiteral("2026-03-01T08:00:00.000")},
                                {QStringLiteral("branch_id"), QStringLiteral("b1")},
                                {QStringLiteral("deleted"), false},
                                {QStringLiteral("server_at"), backend->stamp()}});
    backend->http.requests.clear();
    int runs = 0;
    do {
        sync();
        ASSERT_TRUE(lastError.isEmpty()) << lastError.toStdString();
        ++runs;
    } while (engine->pullCut() && runs < 12);
    EXPECT_FALSE(engine->pullCut()) << "still cut after " << runs << " runs";
    EXPECT_EQ(runs, 5); // 3, 3, 3, 3 and the last page of 500
    EXPECT_EQ(backend->http.to(QStringLiteral("/rest/v1/readers"), "GET").size(), 13) << "a page asked twice";
    EXPECT_EQ(Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM readers")), 12500);
    EXPECT_EQ(setting(QStringLiteral("pull_readers")), rows.last().toObject().value(QStringLiteral("server_at")).toString());
    // The pull after the completed download asks for the overlap again (a
    // row of it may commit late), within the cap of pages.
    backend->http.requests.clear();
    sync();
    const QList<fake::Request> again = backend->http.to(QStringLiteral("/rest/v1/readers"), "GET");
    ASSERT_FALSE(again.isEmpty());
    EXPECT_LE(again.size(), 3);
    EXPECT_NE(again.first().param(QStringLiteral("server_at")), QStringLiteral("gt.") + setting(QStringLiteral("pull_readers")))
        << "the overlap before the watermark is asked for again";
}

// Pages of the pull are asked ahead and read on a worker, yet the store
// takes them one after the other in server order, each once, however late
// the server answers some of them.
TEST_F(SyncTest, PagesReadAheadGoIntoTheStoreInServerOrder)
{
    branch();
    serverReaders(4500);
    // Every other page is answered late, so the pages read on the worker and
    // those on the wire end in every order against the store's work.
    int asked = 0;
    const auto answer = backend->http.handler;
    backend->http.handler = [&asked, answer](const fake::Request &r) {
        fake::Response res = answer(r);
        if (r.method == "GET" && r.path == QLatin1String("/rest/v1/readers") && ++asked % 2 == 0)
            res.delayMs = 60;
        return res;
    };
    QList<QPair<qint64, QString>> seen; // rows and the newest stamp after each change of readers
    QObject::connect(&Repo::instance(), &Repo::changed, &Repo::instance(), [&seen] {
        const Row r = Repo::instance().queryOne(QStringLiteral("SELECT COUNT(*) AS n, MAX(server_at) AS at FROM readers"));
        if (seen.isEmpty() || seen.last().first != r.value(QStringLiteral("n")).toLongLong())
            seen.append({r.value(QStringLiteral("n")).toLongLong(), r.value(QStringLiteral("at")).toString()});
    });
    sync();
    QObject::disconnect(&Repo::instance(), &Repo::changed, &Repo::instance(), nullptr);
    ASSERT_TRUE(lastError.isEmpty()) << lastError.toStdString();
    const QJsonArray &rows = backend->tables[QStringLiteral("readers")];
    QList<QPair<qint64, QString>> expected;
    for (int n : {1000, 2000, 3000, 4000, 4500})
        expected.append({n, rows[n - 1].toObject().value(QStringLiteral("server_at")).toString()});
    EXPECT_EQ(seen, expected) << "each page whole, in server order";
    EXPECT_EQ(setting(QStringLiteral("pull_readers")), rows.last().toObject().value(QStringLiteral("server_at")).toString());
}

// Pulled pages commit without waiting for the disk, so everything else must:
// a clerk's save made between two pages commits on its own and waits for the
// disk, the watermark's commit comes after the last page and waits for it
// too, and a pull, whole or cut, leaves the store's cache and checkpoints as
// they were.
TEST_F(SyncTest, BetweenPulledPagesEveryOtherWriteIsDurableAndTheWatermarkComesLast)
{
    branch();
    serverReaders(3500);
    Repo &repo = Repo::instance();
    const auto pragma = [&repo](const char *name) { return repo.sum(QStringLiteral("PRAGMA ") + QLatin1String(name)); };
    const qint64 cache = pragma("cache_size"), checkpoint = pragma("wal_autocheckpoint");
    struct Heard
    {
        qint64 rows, synchronous;
        QString watermark;
    };
    QList<Heard> heard;
    QString saved;
    qint64 afterSave = 0;
    bool saving = false;
    QObject::connect(&repo, &Repo::changed, &repo, [&] {
        if (saving)
            return;
        const qint64 rows = repo.sum(QStringLiteral("SELECT COUNT(*) FROM readers"));
        if (rows == 1000 && saved.isEmpty()) {
            saving = true;
            saved = addSheet(); // the clerk saves between the first and second page
            saving = false;
            afterSave = pragma("synchronous");
        }
        heard.append({rows, pragma("synchronous"), setting(QStringLiteral("pull_readers"))});
    });
    sync();
    QObject::disconnect(&repo, &Repo::changed, &repo, nullptr);
    ASSERT_TRUE(lastError.isEmpty()) << lastError.toStdString();
    ASSERT_FALSE(saved.isEmpty());

    const QString last = backend->tables[QStringLiteral("readers")].last().toObject().value(QStringLiteral("server_at")).toString();
    QList<qint64> pages;
    EXPECT_EQ(afterSave, 2) << "the clerk's save waits for the disk";
    for (const Heard &h : heard) {
        if (!h.watermark.isEmpty()) {
            EXPECT_EQ(h.rows, 3500) << "the watermark is saved only with every row of the table in";
            EXPECT_EQ(h.synchronous, 2) << "the watermark's commit waits for the disk";
        }
        if (pages.isEmpty() || pages.last() != h.rows)
            pages.append(h.rows);
    }
    EXPECT_EQ(pages.mid(0, 4), (QList<qint64>{1000, 2000, 3000, 3500}));
    EXPECT_EQ(setting(QStringLiteral("pull_readers")), last);
    // The save between the pages was committed on its own, on the file.
    SQLite::Database other(repo.dbPath().toStdString(), SQLite::OPEN_READONLY);
    EXPECT_EQ(other.execAndGet(("SELECT COUNT(*) FROM sheets WHERE id = '" + saved.toStdString() + "'").c_str()).getInt(), 1);
    EXPECT_EQ(pragma("synchronous"), 2);
    EXPECT_EQ(pragma("cache_size"), cache);
    EXPECT_EQ(pragma("wal_autocheckpoint"), checkpoint);

    // A pull cut after its first page puts them back too.
    for (int i = 3500; i < 6000; ++i)
        serverReader(i);
    int asked = 0;
    backend->intercept = [&](const fake::Request &r) -> std::optional<fake::Response> {
        if (r.method == "GET" && r.path == QLatin1String("/rest/v1/readers") && ++asked == 2)
            return fake::Response::json(503, R"({"message":"down"})");
        return std::nullopt;
    };
    sync();
    EXPECT_FALSE(lastError.isEmpty()) << "a cut download is a failed run";
    EXPECT_EQ(setting(QStringLiteral("pull_readers")), last) << "the watermark stays where the last whole pull left it";
    EXPECT_EQ(pragma("synchronous"), 2);
    EXPECT_EQ(pragma("cache_size"), cache);
    EXPECT_EQ(pragma("wal_autocheckpoint"), checkpoint);
}

// A page whose text cannot be read as rows fails the run before any of its
// rows reach the store: the pages before it stay, the watermark waits, and
// the next run brings every row once.
enum class Unreadable { cutShort, notJson, brokenRowInside };

class UnreadablePage : public SyncTest, public testing::WithParamInterface<Unreadable>
{
protected:
    static QByteArray spoil(Unreadable how, QByteArray body)
    {
        switch (how) {
        case Unreadable::cutShort:
            return body.left(body.size() / 2);
        case Unreadable::notJson:
            return QByteArrayLiteral("<html>busy</html>");
        case Unreadable::brokenRowInside:
            // The brackets still balance: the page is counted ahead, then
            // fails only when its rows are read.
            return body.replace(body.lastIndexOf("\"name\""), 6, "\"name\",");
        }
        return body;
    }
};

TEST_P(UnreadablePage, AddsNoneOfItsRowsAndMovesNoWatermark)
{
    branch();
    serverReaders(2500);
    const QJsonArray &rows = backend->tables[QStringLiteral("readers")];
    const QString secondPage = QStringLiteral("gt.") + rows[999].toObject().value(QStringLiteral("server_at")).toString();
    backend->intercept = [&](const fake::Request &r) -> std::optional<fake::Response> {
        if (r.method != "GET" || r.path != QLatin1String("/rest/v1/readers")
            || r.param(QStringLiteral("server_at")) != secondPage)
            return std::nullopt;
        QJsonArray page;
        for (int i = 1000; i < 2000; ++i)
            page.append(rows[i]);
        return fake::Response::json(200, spoil(GetParam(), QJsonDocument(page).toJson(QJsonDocument::Compact)));
    };
    sync();
    EXPECT_FALSE(lastError.isEmpty()) << "a page that cannot be read is a failed run";
    EXPECT_EQ(Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM readers")), 1000)
        << "the first page stays, none of the second";
    EXPECT_TRUE(setting(QStringLiteral("pull_readers")).isEmpty());

    backend->intercept = nullptr;
    sync();
    ASSERT_TRUE(lastError.isEmpty()) << lastError.toStdString();
    EXPECT_EQ(Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM readers")), 2500);
    EXPECT_EQ(setting(QStringLiteral("pull_readers")), rows.last().toObject().value(QStringLiteral("server_at")).toString());
}

std::string unreadableName(const testing::TestParamInfo<Unreadable> &info)
{
    static const char *names[] = {"CutShort", "NotJson", "BrokenRowInside"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Pull, UnreadablePage,
                         testing::Values(Unreadable::cutShort, Unreadable::notJson, Unreadable::brokenRowInside),
                         unreadableName);

// Two passes are on their way at once; each is marked only after its own
// answer. The first refused late, the second stored: exactly the stored rows
// stop waiting, and the refusal still fails the run.
TEST_F(SyncTest, PassesOverlapAndOnlyTheStoredPassIsMarked)
{
    branch();
    const QString sheet = addSheet();
    addReaderRows(sheet, 1000);
    int posts = 0;
    backend->intercept = [&posts](const fake::Request &r) -> std::optional<fake::Response> {
        if (r.method != "POST" || r.path != QLatin1String("/rest/v1/reader_rows") || ++posts != 1)
            return std::nullopt;
        fake::Response late = fake::Response::json(400, R"({"code":"23514","message":"refused"})");
        late.delayMs = 300;
        return late;
    };
    sync();
    EXPECT_FALSE(lastError.isEmpty()) << "a refusal is never swallowed";
    EXPECT_EQ(posts, 2) << "the second pass left before the first was answered";
    auto &repo = Repo::instance();
    EXPECT_EQ(backend->count(QStringLiteral("reader_rows")), 500);
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM reader_rows WHERE synced = 0")), 500);
    for (const Row &r : repo.rawRows(QStringLiteral("SELECT id, synced FROM reader_rows"))) {
        const bool onServer = !backend->row(QStringLiteral("reader_rows"), r.value(QStringLiteral("id")).toString()).isEmpty();
        ASSERT_EQ(r.value(QStringLiteral("synced")).toInt() == 1, onServer) << r.value(QStringLiteral("id")).toString().toStdString();
    }

    backend->intercept = nullptr;
    sync();
    EXPECT_TRUE(lastError.isEmpty()) << lastError.toStdString();
    EXPECT_EQ(backend->count(QStringLiteral("reader_rows")), 1000);
    EXPECT_EQ(repo.pendingTotal(), 0);
}

// A row edited while its pass is on the wire keeps waiting and goes up again
// in the same run, in its new version.
TEST_F(SyncTest, ARowEditedWhileOnTheWireGoesUpAgainInTheSameRun)
{
    branch();
    const QString sheet = addSheet();
    addReaderRows(sheet, 600);
    auto &repo = Repo::instance();
    QString edited;
    backend->intercept = [&](const fake::Request &r) -> std::optional<fake::Response> {
        if (edited.isEmpty() && r.method == "POST" && r.path == QLatin1String("/rest/v1/reader_rows")) {
            edited = QJsonDocument::fromJson(r.body).array().first().toObject().value(QStringLiteral("id")).toString();
            clock->advance(1000);
            repo.upsert(QStringLiteral("reader_rows"), edited, {{QStringLiteral("home_amount"), 777}});
        }
        return std::nullopt;
    };
    sync();
    EXPECT_TRUE(lastError.isEmpty()) << lastError.toStdString();
    // The two passes of the first sweep may reach the server in either order.
    QList<int> sizes = postedSizes(QStringLiteral("reader_rows"));
    ASSERT_EQ(sizes.size(), 3);
    EXPECT_EQ(sizes.takeLast(), 1);
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (QList<int>{100, 500}));
    EXPECT_EQ(backend->row(QStringLiteral("reader_rows"), edited).value(QStringLiteral("home_amount")).toInteger(), 777);
    EXPECT_EQ(repo.pendingTotal(), 0);
}

// The upload's JSON is written by the store's engine: every column as the
// row holds it (texts with quotes, escapes and Arabic, nulls, large whole
// numbers), the version as base_at, the device's branch, never `synced`.
TEST_F(SyncTest, AnUploadedRowCarriesEveryColumnAsStored)
{
    branch();
    const QString sheet = addSheet();
    auto &repo = Repo::instance();
    const QString id = repo.upsert(QStringLiteral("reader_rows"), {},
                                   {{QStringLiteral("sheet_id"), sheet},
                                    {QStringLiteral("reader_name"), QStringLiteral("قارئ \"الحي\" \\ سطر\nثانٍ\t😀")},
                                    {QStringLiteral("home_amount"), Q_INT64_C(900000000000123)}});
    repo.exec(QStringLiteral("UPDATE reader_rows SET reader_id = NULL, server_at = '2026-03-04T10:00:00.000001Z' WHERE id = ?"), {id});
    sync();
    ASSERT_TRUE(lastError.isEmpty()) << lastError.toStdString();
    QJsonObject sent;
    for (const fake::Request &r : backend->http.to(QStringLiteral("/rest/v1/reader_rows"), "POST"))
        for (const QJsonValue &v : QJsonDocument::fromJson(r.body).array())
            if (v.toObject().value(QStringLiteral("id")).toString() == id)
                sent = v.toObject();
    ASSERT_FALSE(sent.isEmpty());
    const Row local = repo.rawRows(QStringLiteral("SELECT * FROM reader_rows WHERE id = ?"), {id}).value(0);
    EXPECT_FALSE(sent.contains(QStringLiteral("synced")));
    EXPECT_FALSE(sent.contains(QStringLiteral("server_at")));
    EXPECT_EQ(sent.value(QStringLiteral("branch_id")).toString(), QStringLiteral("b1"));
    EXPECT_EQ(sent.value(QStringLiteral("base_at")).toString(), QStringLiteral("2026-03-04T10:00:00.000001Z"));
    EXPECT_TRUE(sent.value(QStringLiteral("reader_id")).isNull());
    EXPECT_EQ(sent.value(QStringLiteral("home_amount")).toInteger(), Q_INT64_C(900000000000123));
    for (auto it = local.constBegin(); it != local.constEnd(); ++it) {
        if (it.key() == QLatin1String("synced") || it.key() == QLatin1String("server_at"))
            continue;
        ASSERT_TRUE(sent.contains(it.key())) << it.key().toStdString();
        EXPECT_EQ(sent.value(it.key()).toVariant().toString(), it.value().toString()) << it.key().toStdString();
    }
}

TEST_F(SyncTest, DeletionsGoUpAsWithdrawnRows)
{
    branch();
    const QString sheet = addSheet();
    sync();
    ASSERT_EQ(backend->count(QStringLiteral("sheets")), 1);
    Repo::instance().remove(QStringLiteral("sheets"), sheet);
    Repo::instance().notify();
    sync();
    EXPECT_TRUE(backend->row(QStringLiteral("sheets"), sheet).value(QStringLiteral("deleted")).toBool());
    EXPECT_EQ(Repo::instance().pendingTotal(), 0);
}

TEST_F(SyncTest, TheBranchRefreshTakesServerValuesUnlessALocalChoiceWaits)
{
    branch();
    backend->put(QStringLiteral("branches"), QJsonObject{{QStringLiteral("id"), QStringLiteral("b1")},
                                                         {QStringLiteral("name"), QStringLiteral("فرع الكرادة")},
                                                         {QStringLiteral("governorate"), QStringLiteral("بغداد")},
                                                         {QStringLiteral("hidden_costs"), QStringLiteral("3,12")},
                                                         {QStringLiteral("booking_required"), true},
                                                         {QStringLiteral("monthly_cycle"), 1500000.6}});
    backend->put(QStringLiteral("app_settings"), QJsonObject{{QStringLiteral("id"), 1},
                                                             {QStringLiteral("pct_good"), 85},
                                                             {QStringLiteral("pct_min"), 65},
                                                             {QStringLiteral("warn_days"), 2},
                                                             {QStringLiteral("keep_bill_details"), false},
                                                             {QStringLiteral("slot_rules"), QJsonObject{{QStringLiteral("spares"), 2}}}});
    save({{QStringLiteral("bill_years_closed"), QStringLiteral("2026-03-04")}});
    sync();
    ASSERT_TRUE(lastError.isEmpty()) << lastError.toStdString();
    EXPECT_EQ(setting(QStringLiteral("branch_name")), QStringLiteral("فرع الكرادة"));
    EXPECT_EQ(setting(QStringLiteral("hidden_costs")), QStringLiteral("3,12"));
    EXPECT_EQ(setting(QStringLiteral("booking_required")), QStringLiteral("1"));
    EXPECT_EQ(setting(QStringLiteral("monthly_cycle")), QStringLiteral("1500001"));
    EXPECT_EQ(setting(QStringLiteral("pct_good")), QStringLiteral("85"));
    EXPECT_EQ(setting(QStringLiteral("warn_days")), QStringLiteral("2"));
    EXPECT_EQ(setting(QStringLiteral("slot_rules")), QStringLiteral("{\"spares\":2}"));
    EXPECT_EQ(setting(QStringLiteral("bill_years_closed")), QStringLiteral("2026-03-05"));
    EXPECT_EQ(backend->http.to(QStringLiteral("/rest/v1/rpc/close_bill_years")).size(), 1);

    // A local choice not yet sent wins, goes up, and is then clean.
    save({{QStringLiteral("hidden_costs"), QStringLiteral("5")}, {QStringLiteral("hidden_costs_dirty"), QStringLiteral("1")}});
    QJsonObject sent;
    backend->rpcs[QStringLiteral("set_hidden_costs")] = [&](const QJsonObject &a) {
        sent = a;
        return QJsonValue();
    };
    sync();
    EXPECT_EQ(sent.value(QStringLiteral("codes")).toString(), QStringLiteral("5"));
    EXPECT_EQ(setting(QStringLiteral("hidden_costs_dirty")), QStringLiteral("0"));
    EXPECT_EQ(backend->http.to(QStringLiteral("/rest/v1/rpc/close_bill_years")).size(), 1) << "once a day";
}

} // namespace
