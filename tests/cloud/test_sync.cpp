// The synchronisation protocol against the small fake backend: passes of
// 500, pages of 1000 with the overlap, watermarks only after a whole pull,
// and rows the server would not take kept waiting.
#include "data/cloud/answer_verdict.h"
#include "cloud_fixture.h"
#include "wait_for.h"

#include <algorithm>

#include <SQLiteCpp/SQLiteCpp.h>

#include <QJsonDocument>
#include <QSignalSpy>

using namespace cloudtest;
using testing_support::waitUntil;

namespace {

class SyncTest : public CloudTest
{
protected:
    QString setting(const QString &key) { return Repo::instance().setting(key); }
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
    void branch()
    {
        start();
        signInAs(QStringLiteral("BR000001"), QStringLiteral("22222222"));
        backend->http.requests.clear();
    }
};

TEST_F(SyncTest, WaitingRowsGoUpInPassesOf500AndTheirEchoesChangeNothing)
{
    branch();
    const QString sheet = addSheet();
    addReaderRows(sheet, 1234);
    testing_support::waitFor(cloud.sync());
    EXPECT_TRUE(cloud.lastError().isEmpty()) << cloud.lastError().toStdString();
    EXPECT_EQ(postedSizes(QStringLiteral("reader_rows")), (QList<int>{500, 500, 234}));
    EXPECT_EQ(backend->count(QStringLiteral("reader_rows")), 1234);
    EXPECT_EQ(Repo::instance().pendingTotal(), 0);
    EXPECT_TRUE(cloud.lastSyncAt().isValid());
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
    testing_support::waitFor(cloud.sync());
    ASSERT_TRUE(cloud.lastError().isEmpty()) << cloud.lastError().toStdString();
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
    testing_support::waitFor(cloud.sync());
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
    const QDateTime before = cloud.lastSyncAt();
    clock->advance(60 * 1000000LL);
    testing_support::waitFor(cloud.sync());
    EXPECT_EQ(cloud.lastError(), QStringLiteral("لا يوجد اتصال بالخادم — تُرسل البيانات عند عودة الإنترنت"));
    EXPECT_EQ(cloud.lastSyncAt(), before);
    EXPECT_TRUE(setting(QStringLiteral("pull_readers")).isEmpty()) << "readers came down, but their mark waits";
    EXPECT_EQ(Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM readers")), 3);

    backend->intercept = nullptr;
    testing_support::waitFor(cloud.sync());
    EXPECT_TRUE(cloud.lastError().isEmpty());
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
    testing_support::waitFor(cloud.sync());
    EXPECT_FALSE(cloud.lastError().isEmpty()) << "a page the store refused is a failed run";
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
    testing_support::waitFor(cloud.sync());
    EXPECT_TRUE(cloud.lastError().isEmpty()) << cloud.lastError().toStdString();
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
    testing_support::waitFor(cloud.sync());
    EXPECT_FALSE(cloud.lastError().isEmpty()) << "a cut download is a failed run";
    EXPECT_TRUE(setting(QStringLiteral("pull_readers")).isEmpty()) << "no watermark before the table's last page";
    const qint64 kept = Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM readers"));
    EXPECT_GE(kept, 10000) << "the pages the store took before the cut stay";
    EXPECT_LE(kept, 11000);

    backend->intercept = nullptr;
    backend->http.requests.clear();
    testing_support::waitFor(cloud.sync());
    ASSERT_TRUE(cloud.lastError().isEmpty()) << cloud.lastError().toStdString();
    EXPECT_EQ(Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM readers")), 12500);
    EXPECT_EQ(setting(QStringLiteral("pull_readers")), rows.last().toObject().value(QStringLiteral("server_at")).toString());
    EXPECT_EQ(Repo::instance().pendingTotal(), 0) << "pulled rows wait for nothing";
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
    testing_support::waitFor(cloud.sync());
    QObject::disconnect(&Repo::instance(), &Repo::changed, &Repo::instance(), nullptr);
    ASSERT_TRUE(cloud.lastError().isEmpty()) << cloud.lastError().toStdString();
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
    testing_support::waitFor(cloud.sync());
    QObject::disconnect(&repo, &Repo::changed, &repo, nullptr);
    ASSERT_TRUE(cloud.lastError().isEmpty()) << cloud.lastError().toStdString();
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
    testing_support::waitFor(cloud.sync());
    EXPECT_FALSE(cloud.lastError().isEmpty()) << "a cut download is a failed run";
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
    testing_support::waitFor(cloud.sync());
    EXPECT_FALSE(cloud.lastError().isEmpty()) << "a page that cannot be read is a failed run";
    EXPECT_EQ(Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM readers")), 1000)
        << "the first page stays, none of the second";
    EXPECT_TRUE(setting(QStringLiteral("pull_readers")).isEmpty());

    backend->intercept = nullptr;
    testing_support::waitFor(cloud.sync());
    ASSERT_TRUE(cloud.lastError().isEmpty()) << cloud.lastError().toStdString();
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

// Every page names the device's branch: among another branch's rows of the
// same period, each row of its own comes down once and no other.
TEST_F(SyncTest, APageNamesTheBranchAndBringsEveryRowOfItOnce)
{
    branch();
    for (int i = 0; i < 4500; ++i)
        serverReader(i, i % 3 ? QStringLiteral("b2") : QStringLiteral("b1"));
    testing_support::waitFor(cloud.sync());
    ASSERT_TRUE(cloud.lastError().isEmpty()) << cloud.lastError().toStdString();
    const QList<fake::Request> pages = backend->http.to(QStringLiteral("/rest/v1/readers"), "GET");
    ASSERT_FALSE(pages.isEmpty());
    for (const fake::Request &r : pages)
        EXPECT_EQ(r.param(QStringLiteral("branch_id")), QStringLiteral("eq.b1"));
    EXPECT_EQ(pages.size(), 2) << "a full page of the branch's own rows, then the rest";
    EXPECT_EQ(Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM readers")), 1500);
    EXPECT_EQ(Repo::instance().sum(QStringLiteral("SELECT COUNT(DISTINCT id) FROM readers WHERE CAST(substr(id, 5) AS INTEGER) % 3 = 0")), 1500)
        << "every row of the branch, once, and none of another";
    for (const QString &table : {QStringLiteral("sheets"), QStringLiteral("reader_rows"), QStringLiteral("reserved_accounts")})
        for (const fake::Request &r : backend->http.to(QStringLiteral("/rest/v1/") + table, "GET"))
            EXPECT_EQ(r.param(QStringLiteral("branch_id")), QStringLiteral("eq.b1")) << table.toStdString();
}

// A page is counted ahead from its text: quotes after runs of backslashes
// and brackets inside names are text, so every page still counts its own
// rows, the next is asked from its last, and every row comes once.
TEST_F(SyncTest, TextThatLooksLikeQuotesAndBracketsCountsNoRowOfAPage)
{
    branch();
    const QStringList names{QStringLiteral("\"}],{["), QStringLiteral("\\"), QStringLiteral("\\\\\"]"),
                            QStringLiteral("\\\"}\\"), QStringLiteral("قارئ {\"ب\"} [\\]"), QStringLiteral("\"\"")};
    for (int i = 0; i < 2500; ++i) {
        serverReader(i);
        QJsonArray &rows = backend->tables[QStringLiteral("readers")];
        QJsonObject o = rows.last().toObject();
        o.insert(QStringLiteral("name"), QString::number(i) + names.at(i % names.size()));
        rows.replace(rows.size() - 1, o);
    }
    testing_support::waitFor(cloud.sync());
    ASSERT_TRUE(cloud.lastError().isEmpty()) << cloud.lastError().toStdString();
    EXPECT_EQ(backend->http.to(QStringLiteral("/rest/v1/readers"), "GET").size(), 3);
    auto &repo = Repo::instance();
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(DISTINCT id) FROM readers")), 2500);
    for (int i : {0, 1, 2, 3, 4, 5, 999, 1000, 2499})
        EXPECT_EQ(repo.rawRows(QStringLiteral("SELECT name FROM readers WHERE id = ?"), {QStringLiteral("srv-%1").arg(i)})
                      .value(0)
                      .value(QStringLiteral("name"))
                      .toString(),
                  QString::number(i) + names.at(i % names.size()));
}

TEST_F(SyncTest, ARefusedBranchUploadStopsTheRunAndKeepsTheRows)
{
    branch();
    const QString sheet = addSheet();
    addReaderRows(sheet, 3);
    backend->refuse = [](const QString &table, const QJsonObject &) -> std::optional<std::pair<int, QString>> {
        if (table == QLatin1String("reader_rows"))
            return std::make_pair(400, QStringLiteral("23514"));
        return std::nullopt;
    };
    testing_support::waitFor(cloud.sync());
    EXPECT_FALSE(cloud.lastError().isEmpty());
    EXPECT_EQ(Repo::instance().pendingTotal(), 3) << "the refused rows wait; the sheet before them went up";
    EXPECT_EQ(backend->count(QStringLiteral("sheets")), 1);
    EXPECT_TRUE(backend->http.to(QStringLiteral("/rest/v1/readers"), "GET").isEmpty()) << "no pull after a failed push";
    for (const QString &key : {QStringLiteral("pull_readers"), QStringLiteral("pull_sheets")})
        EXPECT_TRUE(setting(key).isEmpty()) << key.toStdString();
}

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
    testing_support::waitFor(cloud.sync());
    EXPECT_FALSE(cloud.lastError().isEmpty()) << "a refusal is never swallowed";
    EXPECT_EQ(posts, 2) << "the second pass left before the first was answered";
    auto &repo = Repo::instance();
    EXPECT_EQ(backend->count(QStringLiteral("reader_rows")), 500);
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM reader_rows WHERE synced = 0")), 500);
    for (const Row &r : repo.rawRows(QStringLiteral("SELECT id, synced FROM reader_rows"))) {
        const bool onServer = !backend->row(QStringLiteral("reader_rows"), r.value(QStringLiteral("id")).toString()).isEmpty();
        ASSERT_EQ(r.value(QStringLiteral("synced")).toInt() == 1, onServer) << r.value(QStringLiteral("id")).toString().toStdString();
    }

    backend->intercept = nullptr;
    testing_support::waitFor(cloud.sync());
    EXPECT_TRUE(cloud.lastError().isEmpty()) << cloud.lastError().toStdString();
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
    testing_support::waitFor(cloud.sync());
    EXPECT_TRUE(cloud.lastError().isEmpty()) << cloud.lastError().toStdString();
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
    testing_support::waitFor(cloud.sync());
    ASSERT_TRUE(cloud.lastError().isEmpty()) << cloud.lastError().toStdString();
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

TEST_F(SyncTest, AnUpdateOnlyRowMissingOnTheServerIsMarkedSentIntoTheRefusedLog)
{
    branch();
    backend->put(QStringLiteral("reader_days"), QJsonObject{{QStringLiteral("id"), QStringLiteral("day-known")},
                                                            {QStringLiteral("status"), QStringLiteral("cashbox")}});
    auto &repo = Repo::instance();
    for (const char *id : {"day-known", "day-missing"})
        repo.exec(QStringLiteral("INSERT INTO reader_days (id, reader_id, date, status, created_at, updated_at, synced) "
                                 "VALUES (?, 'r1', '2026-03-05', 'received', '2026-03-05T09:00:00.000', "
                                 "'2026-03-05T09:00:00.000', 0)"),
                  {QString::fromLatin1(id)});
    testing_support::waitFor(cloud.sync());
    EXPECT_EQ(backend->count(QStringLiteral("reader_days")), 1) << "an update-only push creates nothing";
    EXPECT_EQ(backend->row(QStringLiteral("reader_days"), QStringLiteral("day-known")).value(QStringLiteral("status")).toString(),
              QStringLiteral("received"));
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT synced FROM reader_days WHERE id = 'day-known'")), 1);
    // Not created and not tried again, but never silently: it is in the log.
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT synced FROM reader_days WHERE id = 'day-missing'")), 1);
    const QList<Repo::RefusedRow> log = repo.refusedRows();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log.first().table, QStringLiteral("reader_days"));
    EXPECT_EQ(log.first().rowId, QStringLiteral("day-missing"));
    EXPECT_EQ(log.first().message, QStringLiteral("لا يوجد هذا السجل على الخادم"));
    EXPECT_EQ(cloud.lastError(), QString());
    EXPECT_FALSE(setting(QStringLiteral("pull_reader_days")).isEmpty()) << "the rest of the run went on";
}

// A 2xx that is not the backend's own answer (a portal or proxy in its place:
// a page of HTML, an empty body) stores nothing that can be known: the rows
// of both push kinds wait, none is logged refused, and the next run with the
// backend back sends them.
TEST_F(SyncTest, AnAnswerThatIsNotTheBackendsLeavesEveryRowWaiting)
{
    struct Case
    {
        const char *name;
        QByteArray body;
    };
    branch();
    auto &repo = Repo::instance();
    const QString sheet = addSheet();
    int n = 0;
    for (const Case &c : {Case{"a portal's page", QByteArray("<html><body>Sign in to the Wi-Fi</body></html>")},
                          Case{"an empty body", QByteArray()}}) {
        SCOPED_TRACE(c.name);
        const QString day = QStringLiteral("day-%1").arg(++n);
        backend->put(QStringLiteral("reader_days"),
                     QJsonObject{{QStringLiteral("id"), day}, {QStringLiteral("status"), QStringLiteral("cashbox")}});
        repo.exec(QStringLiteral("INSERT INTO reader_days (id, reader_id, date, status, created_at, updated_at, synced) "
                                 "VALUES (?, 'r1', '2026-03-05', 'received', '2026-03-05T09:00:00.000', "
                                 "'2026-03-05T09:00:00.000', 0)"),
                  {day});
        addReaderRows(sheet, 2);
        const qint64 waiting = repo.pendingTotal();
        ASSERT_GE(waiting, 2);
        backend->intercept = [&c](const fake::Request &r) -> std::optional<fake::Response> {
            if ((r.method == "POST" || r.method == "PATCH") && r.path.startsWith(QStringLiteral("/rest/v1/")))
                return fake::Response{200, c.body, 0, {{"Content-Type", "text/html"}}};
            return std::nullopt;
        };
        testing_support::waitFor(cloud.sync());
        EXPECT_FALSE(cloud.lastError().isEmpty()) << "the run did not reach the backend";
        EXPECT_EQ(repo.pendingTotal(), waiting) << "nothing was marked sent";
        EXPECT_EQ(repo.sum(QStringLiteral("SELECT synced FROM reader_days WHERE id = ?"), {day}), 0);
        EXPECT_TRUE(repo.refusedRows().isEmpty());

        backend->intercept = nullptr;
        testing_support::waitFor(cloud.sync());
        EXPECT_EQ(cloud.lastError(), QString());
        EXPECT_EQ(repo.pendingTotal(), 0);
        EXPECT_EQ(backend->count(QStringLiteral("reader_rows")), 2 * n);
        EXPECT_EQ(backend->row(QStringLiteral("reader_days"), day).value(QStringLiteral("status")).toString(),
                  QStringLiteral("received"));
    }
}

// Reservations wait outside the counted tables, but the wipe of a sign-out
// would take the unsent ones: they hold the sign-out back, and what keeps
// them waiting is reported like any other table's.
TEST_F(SyncTest, UnsentReservationsHoldTheSignOutAndTheirRefusalsAreReported)
{
    branch();
    auto &repo = Repo::instance();
    repo.upsert(QStringLiteral("reserved_accounts"), {},
                {{QStringLiteral("account_no"), QStringLiteral("123456000017")},
                 {QStringLiteral("reserved_on"), QStringLiteral("2026-03-05")}});
    repo.notify();
    std::pair<int, QString> refusal{503, QString()};
    backend->refuse = [&refusal](const QString &table, const QJsonObject &) -> std::optional<std::pair<int, QString>> {
        if (table == QLatin1String("reserved_accounts"))
            return refusal;
        return std::nullopt;
    };
    testing_support::waitFor(cloud.sync());
    const QString fault = QStringLiteral("تعذّر على الخادم إكمال الطلب — أعد المحاولة بعد قليل");
    EXPECT_EQ(cloud.lastError(), QStringLiteral("لم يقبل الخادم 1 من السجلات — تبقى بانتظار الإرسال («") + fault
                                     + QStringLiteral("»)"));
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM reserved_accounts WHERE synced = 0")), 1);
    // The server answered: the refusal says what it answered, in Arabic, not the internet.
    EXPECT_EQ(failureOf(cloud.signOut()).value_or(QString()),
              QStringLiteral("توجد بيانات لم يقبلها الخادم بعد («") + fault
                  + QStringLiteral("») — أعد المحاولة بعد قليل، وإن تكرّر فراجع الدائرة"));
    EXPECT_TRUE(Cloud::isBranch());
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM reserved_accounts")), 1);

    // Refused for good: logged, no longer waiting, and the sign-out goes.
    refusal = {400, QStringLiteral("22023")};
    testing_support::waitFor(cloud.sync());
    EXPECT_EQ(cloud.lastError(), QString());
    ASSERT_EQ(repo.refusedRows().size(), 1);
    EXPECT_EQ(repo.refusedRows().first().table, QStringLiteral("reserved_accounts"));
    EXPECT_FALSE(failureOf(cloud.signOut()));
    EXPECT_FALSE(Cloud::isBranch());
}

TEST_F(SyncTest, DeletionsGoUpAsWithdrawnRows)
{
    branch();
    const QString sheet = addSheet();
    testing_support::waitFor(cloud.sync());
    ASSERT_EQ(backend->count(QStringLiteral("sheets")), 1);
    Repo::instance().remove(QStringLiteral("sheets"), sheet);
    Repo::instance().notify();
    testing_support::waitFor(cloud.sync());
    EXPECT_TRUE(backend->row(QStringLiteral("sheets"), sheet).value(QStringLiteral("deleted")).toBool());
    EXPECT_EQ(Repo::instance().pendingTotal(), 0);
}

TEST_F(SyncTest, RequestsDuringARunOfflineOrForManagementDoNothing)
{
    branch();
    QSignalSpy notes(&cloud, &Cloud::changed);
    backend->intercept = [](const fake::Request &r) -> std::optional<fake::Response> {
        if (r.method != "GET")
            return std::nullopt;
        fake::Response slow = fake::Response::json(200, "[]");
        slow.delayMs = 100;
        return slow;
    };
    cloud.sync();
    ASSERT_TRUE(cloud.syncing());
    const int during = notes.count();
    const int sent = backend->http.requests.size();
    testing_support::waitFor(cloud.sync());
    EXPECT_EQ(notes.count(), during);
    EXPECT_GE(backend->http.requests.size(), sent);
    settle();

    save({{QStringLiteral("account_role"), QStringLiteral("admin")}});
    notes.clear();
    backend->http.requests.clear();
    testing_support::waitFor(cloud.sync());
    EXPECT_EQ(notes.count(), 0);
    EXPECT_TRUE(backend->http.requests.isEmpty());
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
    testing_support::waitFor(cloud.sync());
    ASSERT_TRUE(cloud.lastError().isEmpty()) << cloud.lastError().toStdString();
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
    testing_support::waitFor(cloud.sync());
    EXPECT_EQ(sent.value(QStringLiteral("codes")).toString(), QStringLiteral("5"));
    EXPECT_EQ(setting(QStringLiteral("hidden_costs_dirty")), QStringLiteral("0"));
    EXPECT_EQ(backend->http.to(QStringLiteral("/rest/v1/rpc/close_bill_years")).size(), 1) << "once a day";
}

TEST_F(SyncTest, NoSessionStopsTheRunWithItsOwnText)
{
    start();
    save({{QStringLiteral("account_role"), QStringLiteral("branch")}});
    testing_support::waitFor(cloud.sync());
    EXPECT_EQ(cloud.lastError(), QStringLiteral("انتهت جلسة الدخول — سجّل الدخول من جديد"));
    EXPECT_FALSE(cloud.syncing());
}

} // namespace

namespace {

class ReaderSyncTest : public SyncTest
{
protected:
    void addBill(const QString &id, const QString &account, qint64 amount)
    {
        Repo::instance().exec(QStringLiteral("INSERT INTO bills (id, reader_id, account_no, amount, taken_at, half, "
                                             "created_at, updated_at) VALUES (?, 'r1', ?, ?, '2026-03-05T06:00:00.000000Z', "
                                             "'2026-03-1', '2026-03-05T09:00:00.000', '2026-03-05T09:00:00.000')"),
                              {id, account, amount});
        Repo::instance().exec(QStringLiteral("INSERT INTO bill_edits (id, bill_id, field, old_value, new_value, created_at, "
                                             "updated_at) VALUES (?, ?, 'amount', '1', '2', 'x', 'x')"),
                              {id + QStringLiteral("-e"), id});
    }
};

TEST_F(ReaderSyncTest, ForgivingPushRefusesDuplicateBillsLogsPermanentRefusalsAndKeepsTemporaryOnesWaiting)
{
    start();
    signInAs(QStringLiteral("RD000001"), QStringLiteral("44444444"));
    addBill(QStringLiteral("bill-ok"), QStringLiteral("111111111111"), 5000);
    addBill(QStringLiteral("bill-dup"), QStringLiteral("222222222222"), 7000);
    addBill(QStringLiteral("bill-bad"), QStringLiteral("333333333333"), 9000);
    // Refusals other than the two of the bills: (account, status, code,
    // whether sending again could help).
    struct Other
    {
        const char *account;
        int status;
        const char *code;
        bool temporary;
    };
    const Other others[] = {
        {"444444444444", 403, "42501", false}, {"555555555555", 400, "22023", false},
        {"666666666666", 503, "", true},       {"777777777777", 429, "", true},
        {"888888888888", 408, "", true},       {"999999999999", 500, "XX000", true},
        // A table or route that is not there answers every row alike.
        {"101010101010", 404, "PGRST205", true},
    };
    int n = 0;
    for (const Other &o : others)
        addBill(QStringLiteral("bill-other-%1").arg(n++), QString::fromLatin1(o.account), 1000);
    backend->refuse = [&others](const QString &table, const QJsonObject &row) -> std::optional<std::pair<int, QString>> {
        if (table != QLatin1String("bills"))
            return std::nullopt;
        const QString account = row.value(QStringLiteral("account_no")).toString();
        if (account == QLatin1String("222222222222"))
            return std::make_pair(409, QStringLiteral("23505"));
        if (account == QLatin1String("333333333333"))
            return std::make_pair(400, QStringLiteral("23514"));
        for (const Other &o : others)
            if (account == QLatin1String(o.account))
                return std::make_pair(o.status, QString::fromLatin1(o.code));
        return std::nullopt;
    };
    testing_support::waitFor(cloud.sync());
    auto &repo = Repo::instance();
    EXPECT_FALSE(backend->row(QStringLiteral("bills"), QStringLiteral("bill-ok")).isEmpty());
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT synced FROM bills WHERE id = 'bill-ok'")), 1);
    // Duplicates and bad data leave the device, edits and all, into the log.
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM bills WHERE id IN ('bill-dup', 'bill-bad')")), 0);
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM bill_edits WHERE bill_id IN ('bill-dup', 'bill-bad')")), 0);
    const QList<models::RefusedBill> log = bills::readRefusedLog(setting(QStringLiteral("refused_log")));
    ASSERT_EQ(log.size(), 2);
    QMap<QString, QString> reasons;
    for (const auto &e : log)
        reasons.insert(e.accountNo, e.reason);
    EXPECT_EQ(reasons.value(QStringLiteral("222222222222")), QStringLiteral("مكررة — استلمها قارئ آخر في هذا النصف من الشهر"));
    EXPECT_EQ(reasons.value(QStringLiteral("333333333333")), QStringLiteral("رفضها الخادم — بيانات القائمة غير صحيحة"));
    // A permanent refusal stops the bill waiting into the refused rows with
    // the server's words; a temporary one keeps it waiting, and the user is
    // told.
    QMap<QString, QString> logged;
    for (const Repo::RefusedRow &r : repo.refusedRows())
        logged.insert(r.rowId, r.message);
    n = 0;
    int temporary = 0;
    for (const Other &o : others) {
        const QString id = QStringLiteral("bill-other-%1").arg(n++);
        SCOPED_TRACE(id.toStdString());
        EXPECT_EQ(repo.sum(QStringLiteral("SELECT synced FROM bills WHERE id = ?"), {id}), o.temporary ? 0 : 1);
        EXPECT_EQ(logged.contains(id), !o.temporary);
        if (!o.temporary) {
            // The Arabic of the verdict: the code and the server's English
            // go to the log.
            EXPECT_EQ(logged.value(id), answer_texts::rowRefused);
        }
        temporary += o.temporary ? 1 : 0;
    }
    EXPECT_EQ(logged.size(), 2);
    EXPECT_TRUE(cloud.lastError().startsWith(
        QStringLiteral("لم يقبل الخادم %1 من السجلات — تبقى بانتظار الإرسال («").arg(temporary)))
        << cloud.lastError().toStdString();
    EXPECT_FALSE(setting(QStringLiteral("pull_bills")).isEmpty()) << "the run went on past the refusals";

    // With the server taking them again the next run ends clean.
    backend->refuse = nullptr;
    testing_support::waitFor(cloud.sync());
    EXPECT_TRUE(cloud.lastError().isEmpty()) << cloud.lastError().toStdString();
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM bills WHERE synced = 0")), 0);
}

TEST_F(ReaderSyncTest, AOnlyDuplicateRefusalEndsTheRunWithoutError)
{
    start();
    signInAs(QStringLiteral("RD000001"), QStringLiteral("44444444"));
    addBill(QStringLiteral("bill-dup"), QStringLiteral("222222222222"), 7000);
    backend->refuse = [](const QString &table, const QJsonObject &) -> std::optional<std::pair<int, QString>> {
        if (table == QLatin1String("bills"))
            return std::make_pair(409, QStringLiteral("23505"));
        return std::nullopt;
    };
    testing_support::waitFor(cloud.sync());
    EXPECT_TRUE(cloud.lastError().isEmpty()) << cloud.lastError().toStdString();
    EXPECT_TRUE(cloud.lastSyncAt().isValid());
    EXPECT_EQ(bills::readRefusedLog(setting(QStringLiteral("refused_log"))).size(), 1);
}

} // namespace

namespace {

// What a device holds when its session ends, by the road it takes up: the
// reader's bills (a forgiving upload, row by row once refused), the
// auditor's ticks and the branch's received days (updates only), the
// branch's reservations (one by one after the run's pull), its withdrawals
// and its own rows (an upload that stops at a refusal).
enum class Held { readerBills, auditorTicks, branchDays, branchReservation, branchDeletion, branchReaders };
// How the session behind the run ended: the auth service refuses its
// renewal (a new code, a sign-out elsewhere), the account is disabled with
// its session still known or already gone, or nothing ended (a refusal of
// the row itself).
enum class Ending { renewalRefused, disabled, disabledSessionGone, live };

struct EndingCase
{
    Held held;
    Ending ending;
};

std::string caseName(const testing::TestParamInfo<EndingCase> &info)
{
    static const char *held[] = {"ReaderBills", "AuditorTicks", "BranchDays", "BranchReservation", "BranchDeletion",
                                 "BranchReaders"};
    static const char *ending[] = {"RenewalRefused", "Disabled", "DisabledSessionGone", "Live"};
    return std::string(held[int(info.param.held)]) + ending[int(info.param.ending)];
}

class SessionEnding : public SyncTest, public testing::WithParamInterface<EndingCase>
{
protected:
    struct Who
    {
        QString id, username, code;
    };
    Who who() const
    {
        switch (GetParam().held) {
        case Held::readerBills:
            return {QStringLiteral("u-rd1"), QStringLiteral("RD000001"), QStringLiteral("44444444")};
        case Held::auditorTicks:
            return {QStringLiteral("u-au1"), QStringLiteral("AU000001"), QStringLiteral("55555555")};
        default:
            return {QStringLiteral("u-br1"), QStringLiteral("BR000001"), QStringLiteral("22222222")};
        }
    }
    // The waiting row's table and id, stored and waiting.
    std::pair<QString, QString> arrange()
    {
        auto &repo = Repo::instance();
        const QString stamp = QStringLiteral("2026-03-05T09:00:00.000");
        const auto bill = [&](const char *status) -> std::pair<QString, QString> {
            repo.exec(QStringLiteral("INSERT INTO bills (id, reader_id, account_no, amount, taken_at, half, status, "
                                     "created_at, updated_at) VALUES ('bill-1', 'r1', '123456789012', 5000, "
                                     "'2026-03-05T06:00:00.000000Z', '2026-03-1', ?, ?, ?)"),
                      {QString::fromLatin1(status), stamp, stamp});
            return {QStringLiteral("bills"), QStringLiteral("bill-1")};
        };
        switch (GetParam().held) {
        case Held::readerBills:
            return bill("new");
        case Held::auditorTicks:
            // The reader's sent bill, ticked here.
            backend->put(QStringLiteral("bills"), QJsonObject{{QStringLiteral("id"), QStringLiteral("bill-1")},
                                                              {QStringLiteral("status"), QStringLiteral("new")}});
            return bill("checked");
        case Held::branchDays:
            backend->put(QStringLiteral("reader_days"), QJsonObject{{QStringLiteral("id"), QStringLiteral("day-1")},
                                                                    {QStringLiteral("status"), QStringLiteral("cashbox")}});
            repo.exec(QStringLiteral("INSERT INTO reader_days (id, reader_id, date, status, created_at, updated_at, synced) "
                                     "VALUES ('day-1', 'r1', '2026-03-05', 'received', ?, ?, 0)"),
                      {stamp, stamp});
            return {QStringLiteral("reader_days"), QStringLiteral("day-1")};
        case Held::branchReservation: {
            const QString id = repo.upsert(QStringLiteral("reserved_accounts"), {},
                                           {{QStringLiteral("account_no"), QStringLiteral("123456000017")},
                                            {QStringLiteral("reserved_on"), QStringLiteral("2026-03-05")}});
            repo.notify();
            return {QStringLiteral("reserved_accounts"), id};
        }
        case Held::branchDeletion: {
            const QString sheet = addSheet();
            testing_support::waitFor(cloud.sync());
            EXPECT_EQ(backend->count(QStringLiteral("sheets")), 1);
            repo.remove(QStringLiteral("sheets"), sheet);
            repo.notify();
            return {QStringLiteral("tombstones"), sheet};
        }
        case Held::branchReaders: {
            const QString id =
                repo.saveReader({}, QStringLiteral("سالم كاظم"), QStringLiteral("41"), models::PersonRole::reader, true);
            return {QStringLiteral("readers"), id};
        }
        }
        return {};
    }
    qint64 waiting(const std::pair<QString, QString> &row)
    {
        const QString key = row.first == QLatin1String("tombstones") ? QStringLiteral("row_id") : QStringLiteral("id");
        return Repo::instance().sum(
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND synced = 0").arg(row.first, key), {row.second});
    }
    fake::Backend::Account *account(const QString &id)
    {
        for (auto &a : backend->accounts)
            if (a.id == id)
                return &a;
        return nullptr;
    }
};

TEST_P(SessionEnding, ARowIsRefusedOnlyWhenALiveSessionsWriteOfItIsRefused)
{
    const EndingCase c = GetParam();
    backend->accounts.append({QStringLiteral("u-au1"), QStringLiteral("AU000001"), QStringLiteral("55555555"),
                              QStringLiteral("auditor"), QStringLiteral("b1"), QStringLiteral("بغداد"), {}});
    start();
    const Who me = who();
    signInAs(me.username, me.code);
    const auto row = arrange();
    ASSERT_EQ(waiting(row), 1);

    bool sessionGone = false;
    switch (c.ending) {
    case Ending::renewalRefused:
        backend->endSessions(me.id);
        break;
    case Ending::disabledSessionGone:
        sessionGone = true;
        [[fallthrough]];
    case Ending::disabled:
        // A disabled account has no role: its writes meet the row rules
        // (403 42501), its updates reach nothing, its reads find nothing;
        // its own row still says it is stopped.
        account(me.id)->disabled = true;
        backend->intercept = [&sessionGone](const fake::Request &r) -> std::optional<fake::Response> {
            if (r.path == QLatin1String("/auth/v1/user") && sessionGone)
                return fake::Response::json(403, R"({"error_code":"session_not_found","msg":"no session"})");
            if (!r.path.startsWith(QLatin1String("/rest/v1/")) || r.path.startsWith(QLatin1String("/rest/v1/rpc/"))
                || r.path == QLatin1String("/rest/v1/accounts"))
                return std::nullopt;
            if (r.method == "POST")
                return fake::Response::json(
                    403, R"({"code":"42501","message":"new row violates row-level security policy"})");
            return fake::Response::json(200, "[]");
        };
        break;
    case Ending::live:
        // The row itself is refused: a rule of its table, or no such row.
        backend->refuse = [](const QString &, const QJsonObject &) -> std::optional<std::pair<int, QString>> {
            return std::make_pair(403, QStringLiteral("42501"));
        };
        if (c.held == Held::auditorTicks)
            backend->tables.remove(QStringLiteral("bills"));
        if (c.held == Held::branchDays)
            backend->tables.remove(QStringLiteral("reader_days"));
        if (c.held == Held::branchDeletion)
            backend->tables.remove(QStringLiteral("sheets"));
        break;
    }
    testing_support::waitFor(cloud.sync());
    settle();
    auto &repo = Repo::instance();

    if (c.ending == Ending::live) {
        // Refused for the row: marked sent into the log (a withdrawal of a
        // row the server never had is simply done), except in the branch's
        // own upload, which stops and waits.
        const bool leaves = c.held != Held::branchReaders;
        EXPECT_EQ(waiting(row), leaves ? 0 : 1);
        EXPECT_EQ(repo.refusedRows().size(), leaves && c.held != Held::branchDeletion ? 1 : 0);
        EXPECT_TRUE(cloud.hasSession());
        EXPECT_EQ(cloud.sessionLostWhy(), QString());
        return;
    }

    EXPECT_EQ(waiting(row), 1) << "the row waits";
    EXPECT_TRUE(repo.refusedRows().isEmpty()) << repo.refusedRows().value(0).message.toStdString();
    EXPECT_TRUE(bills::readRefusedLog(setting(QStringLiteral("refused_log"))).isEmpty());
    EXPECT_FALSE(cloud.hasSession());
    EXPECT_TRUE(cloud.sessionLost());
    EXPECT_EQ(cloud.lastError(), QStringLiteral("انتهت جلسة الدخول — سجّل الدخول من جديد"));
    const QString why = cloud.sessionLostWhy();
    if (c.ending == Ending::renewalRefused)
        EXPECT_TRUE(why.startsWith(QStringLiteral("انتهت جلسة الدخول على هذا الجهاز"))) << why.toStdString();
    else
        EXPECT_TRUE(why.startsWith(QStringLiteral("هذا الحساب موقوف — راجع الدائرة"))) << why.toStdString();
    EXPECT_FALSE(secure->entries.contains(QStringLiteral("varnod_session"))) << "no ended session is kept";

    // A stopped account's next sign-in is refused and changes nothing; once
    // it is enabled again the same sign-in sends what waited.
    if (c.ending != Ending::renewalRefused) {
        EXPECT_EQ(failureOf(cloud.signInAgain(me.code)).value_or(QString()),
                  QStringLiteral("هذا الحساب موقوف — راجع الدائرة"));
        EXPECT_EQ(waiting(row), 1);
        EXPECT_TRUE(cloud.sessionLostWhy().startsWith(QStringLiteral("هذا الحساب موقوف")));
        account(me.id)->disabled = false;
        backend->intercept = nullptr;
    }
    const auto failure = failureOf(cloud.signInAgain(me.code));
    ASSERT_FALSE(failure) << failure->toStdString();
    settle();
    EXPECT_TRUE(cloud.lastError().isEmpty()) << cloud.lastError().toStdString();
    EXPECT_EQ(waiting(row), 0) << "sent after the next sign-in";
    EXPECT_TRUE(repo.refusedRows().isEmpty());
    EXPECT_EQ(cloud.sessionLostWhy(), QString());
}

std::vector<EndingCase> endingCases()
{
    std::vector<EndingCase> out;
    for (Held h : {Held::readerBills, Held::auditorTicks, Held::branchDays, Held::branchReservation,
                   Held::branchDeletion, Held::branchReaders})
        for (Ending e : {Ending::renewalRefused, Ending::disabled, Ending::disabledSessionGone, Ending::live})
            out.push_back({h, e});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Rows, SessionEnding, testing::ValuesIn(endingCases()), caseName);

} // namespace
