// Cloud's runs against the small fake backend: what a run's outcome says,
// rows the server would not take kept waiting or refused, what holds a
// sign-out, and a session ending under a run. The engine's own mechanics
// (passes, pages, watermarks, the columns sent) are tested without Cloud in
// tests/sync_engine.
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

    // A management role, and a role this program does not know (which
    // reads as signed out), run nothing, and a change of theirs starts no run.
    for (const char *role : {"admin", "cashier"}) {
        SCOPED_TRACE(role);
        save({{QStringLiteral("account_role"), QString::fromLatin1(role)}});
        EXPECT_FALSE(Cloud::isSyncRole());
        notes.clear();
        backend->http.requests.clear();
        testing_support::waitFor(cloud.sync());
        cloud.debounce()->stop();
        cloud.changedHere();
        EXPECT_FALSE(cloud.debounce()->isActive());
        EXPECT_EQ(notes.count(), 0);
        EXPECT_TRUE(backend->http.requests.isEmpty());
    }
    EXPECT_EQ(Cloud::role(), account_role::Role::signedOut);
    EXPECT_FALSE(Cloud::isBranch());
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
