// The whole path against the local stand-in of the hosted backend: first
// administrator, a branch account made through the accounts function, two
// devices of that branch exchanging rows, deletions and a conflict.
#include "cloud_fixture.h"
#include "wait_for.h"

#include "backend_fixture.h"
#include "devices.h"

#include "data/cloud/answer_verdict.h"
#include "data/cloud/sync_engine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace cloudtest;
using testing_support::LocalBackend;

namespace {

// The kill test's child prints this line when its sync begins.
constexpr char kSyncStarts[] = "varnod-kill: sync starts";

// One device: its own support folder and its own secure store entries.
struct Device
{
    QString folder;
    QHash<QString, QString> secrets;
};

class StandinTest : public CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        if (!LocalBackend::instance().ok())
            GTEST_SKIP() << "local backend unavailable: " << LocalBackend::instance().error().toStdString();
    }

    BackendConfig standin() const { return e2e::standinConfig(); }

    // Puts the process into `next`'s shoes: its database, its secure store,
    // a freshly started client.
    void use(Device &next)
    {
        settle();
        if (m_current)
            m_current->secrets = secure->entries;
        cloud.resetForTests();
        Repo::instance().resetForTests();
        QDir().mkpath(next.folder);
        platform::setSupportDir(next.folder);
        openRepo(QDir(next.folder).filePath(QStringLiteral("varnod.db")));
        secure->entries = next.secrets;
        m_current = &next;
        cloud.init(standin());
        settle();
    }

    void syncOk()
    {
        testing_support::waitFor(cloud.sync());
        ASSERT_TRUE(cloud.lastError().isEmpty()) << cloud.lastError().toStdString();
    }

    qint64 count(const QString &sql) { return Repo::instance().sum(sql); }
    void tick() { clock->advance(2 * 1000000LL); }

    // The first administrator of the throw-away backend, made once.
    Credentials admin()
    {
        static Credentials made;
        if (made.username.isEmpty()) {
            const std::optional<bool> has = resultOf(cloud.hasAdmin());
            EXPECT_EQ(has, std::optional<bool>(false));
            made = resultOf(cloud.management().makeAdmin());
            EXPECT_FALSE(made.username.isEmpty());
        }
        return made;
    }

    // A new branch account, made by the administrator on a device of its own.
    Credentials newBranch(const QString &name)
    {
        Device desk{path(QStringLiteral("admin-") + name), {}};
        use(desk);
        const Credentials a = admin();
        signInAs(a.username, a.code);
        QJsonObject create;
        create.insert(QStringLiteral("action"), QStringLiteral("create_branch"));
        create.insert(QStringLiteral("name"), name);
        const QJsonObject made = resultOf(cloud.management().accountsCall(create));
        EXPECT_FALSE(failureOf(cloud.signOut()));
        m_current = nullptr;
        return Credentials{made.value(QStringLiteral("username")).toString(), made.value(QStringLiteral("code")).toString()};
    }

    Device *m_current = nullptr;
};

TEST_F(StandinTest, TwoDevicesOfABranchShareRowsDeletionsAndTheNewerEdit)
{
    Device office{path(QStringLiteral("office")), {}};
    Device second{path(QStringLiteral("second")), {}};

    // A new system: the first administrator makes a branch account.
    const Credentials made = newBranch(QStringLiteral("فرع التجربة"));
    const QString branchUser = made.username;
    const QString branchCode = made.code;
    ASSERT_FALSE(branchUser.isEmpty());
    EXPECT_EQ(resultOf(cloud.hasAdmin()), std::optional<bool>(true));

    // The office writes its day.
    use(office);
    signInAs(branchUser, branchCode);
    ASSERT_TRUE(Cloud::isBranch());
    ASSERT_FALSE(Repo::instance().setting(QStringLiteral("branch_id")).isEmpty());
    auto &repo = Repo::instance();
    const QString reader = repo.saveReader({}, QStringLiteral("حسن"), QStringLiteral("12"), models::PersonRole::reader, true);
    const models::Sheet sheet = repo.openSheet(models::Channel::cash, QStringLiteral("2026-03-05"));
    const QString row = repo.upsert(QStringLiteral("reader_rows"), {},
                                    {{QStringLiteral("sheet_id"), sheet.id},
                                     {QStringLiteral("reader_id"), reader},
                                     {QStringLiteral("reader_name"), QStringLiteral("حسن")},
                                     {QStringLiteral("home_amount"), 250000}});
    const QString payment = repo.upsert(QStringLiteral("payments"), {},
                                        {{QStringLiteral("sheet_id"), sheet.id},
                                         {QStringLiteral("account_no"), QStringLiteral("123456789012")},
                                         {QStringLiteral("account_type"), QStringLiteral("home")},
                                         {QStringLiteral("amount"), 30000}});
    repo.upsert(QStringLiteral("costs"), {},
                {{QStringLiteral("date"), QStringLiteral("2026-03-05")}, {QStringLiteral("type"), 1},
                 {QStringLiteral("amount"), 15000}, {QStringLiteral("account_no"), QStringLiteral("123456789012")}});
    repo.notify();
    syncOk();
    EXPECT_EQ(repo.pendingTotal(), 0);

    // A second device of the same branch gets all of it.
    use(second);
    signInAs(branchUser, branchCode);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readers WHERE name = 'حسن'")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM sheets")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT home_amount FROM reader_rows")), 250000);
    EXPECT_EQ(count(QStringLiteral("SELECT amount FROM payments")), 30000);
    EXPECT_EQ(count(QStringLiteral("SELECT amount FROM costs")), 15000);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reader_rows WHERE synced = 0")), 0);

    // A deletion here reaches the office.
    tick();
    Repo::instance().remove(QStringLiteral("payments"), payment);
    Repo::instance().notify();
    syncOk();
    use(office);
    syncOk();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM payments")), 0);

    // The second device edits the row and sends it; later the office edits
    // the same row before it has seen that edit. Its pull keeps the newer
    // local edit, and then everybody ends with it.
    use(second);
    tick();
    Repo::instance().upsert(QStringLiteral("reader_rows"), row, {{QStringLiteral("home_amount"), 260000}});
    syncOk();
    use(office);
    tick();
    Repo::instance().upsert(QStringLiteral("reader_rows"), row, {{QStringLiteral("home_amount"), 270000}});
    testing_support::waitFor(cloud.pull({QStringLiteral("reader_rows")}));
    EXPECT_EQ(count(QStringLiteral("SELECT home_amount FROM reader_rows")), 270000);
    EXPECT_EQ(count(QStringLiteral("SELECT synced FROM reader_rows")), 0);
    syncOk();
    use(second);
    syncOk();
    EXPECT_EQ(count(QStringLiteral("SELECT home_amount FROM reader_rows")), 270000);

    // Signing out here empties the device for the next account.
    ASSERT_FALSE(failureOf(cloud.signOut()));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reader_rows")), 0);
    EXPECT_TRUE(Repo::instance().setting(QStringLiteral("account_role")).isEmpty());
}

} // namespace

namespace {

// The child of the kill test: one synchronisation of the database it is
// told, with the session it is handed, until it is killed.
// No Secret Service on the desktop: the session lasts for the run, and after
// a restart the branch signs in again over its books, whose waiting rows then
// reach the real backend.
TEST_F(StandinTest, ALostSessionSignsInAgainOverItsBooksAndTheRowsGoUp)
{
    Device office{path(QStringLiteral("office")), {}};
    const Credentials made = newBranch(QStringLiteral("فرع الجلسة"));
    use(office);
    secure->failing = true;
    signInAs(made.username, made.code);
    EXPECT_TRUE(cloud.sessionStoreFailed());
    syncOk();
    auto &repo = Repo::instance();
    repo.saveReader({}, QStringLiteral("مهدي الجلسة"), QStringLiteral("12"), models::PersonRole::reader, true);

    use(office); // the next start
    ASSERT_TRUE(cloud.sessionLost());
    const std::optional<QString> refused = failureOf(cloud.signOut());
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->contains(QStringLiteral("انتهت جلسة الدخول"))) << refused->toStdString();
    EXPECT_TRUE(Cloud::isBranch());

    EXPECT_FALSE(failureOf(cloud.signInAgain(made.code)));
    settle();
    EXPECT_TRUE(cloud.lastError().isEmpty()) << cloud.lastError().toStdString();
    EXPECT_EQ(repo.pendingTotal(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM readers WHERE name = 'مهدي الجلسة'")), 1);
    QString onServer;
    ASSERT_TRUE(LocalBackend::instance().sql(QStringLiteral("SELECT count(*) FROM public.readers WHERE name = 'مهدي الجلسة';"),
                                             &onServer));
    EXPECT_EQ(onServer.trimmed(), QStringLiteral("1"));
    EXPECT_FALSE(failureOf(cloud.signOut()));
    secure->failing = false;
}

TEST_F(CloudTest, KillChildRun)
{
    const QString db = qEnvironmentVariable("VARNOD_KILL_DB");
    if (db.isEmpty())
        GTEST_SKIP() << "runs only as the kill test's child";
    Repo::instance().resetForTests();
    openRepo(db);
    QFile keep(qEnvironmentVariable("VARNOD_KILL_SECRETS"));
    ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
    const QJsonObject secrets = QJsonDocument::fromJson(keep.readAll()).object();
    for (auto it = secrets.constBegin(); it != secrets.constEnd(); ++it)
        secure->entries.insert(it.key(), it.value().toString());
    BackendConfig c;
    c.url = qEnvironmentVariable("VARNOD_KILL_URL");
    c.key = qEnvironmentVariable("VARNOD_KILL_KEY");
    c.signInDomain = qEnvironmentVariable("VARNOD_KILL_DOMAIN");
    cloud.init(c);
    settle();
    // Tells the parent the sync starts now, so its kill lands inside the sync
    // however long start-up took on a busy machine.
    std::printf("%s\n", kSyncStarts);
    std::fflush(stdout);
    testing_support::waitFor(cloud.sync());
}

TEST_F(StandinTest, SyncsKilledAtRandomLoseNothingAndDuplicateNothing)
{
    const Credentials made = newBranch(QStringLiteral("فرع الانقطاع"));
    ASSERT_FALSE(made.username.isEmpty());
    Device device{path(QStringLiteral("killed")), {}};
    use(device);
    signInAs(made.username, made.code);
    const QString branchId = Repo::instance().setting(QStringLiteral("branch_id"));
    const QString db = Repo::instance().dbPath();

    auto addRows = [&](int n) {
        auto &repo = Repo::instance();
        const models::Sheet sheet = repo.openSheet(models::Channel::cash, QStringLiteral("2026-03-05"));
        Repo::Tx tx(repo);
        for (int i = 0; i < n; ++i)
            repo.upsert(QStringLiteral("reader_rows"), {},
                        {{QStringLiteral("sheet_id"), sheet.id},
                         {QStringLiteral("reader_name"), QStringLiteral("قارئ %1").arg(i)},
                         {QStringLiteral("home_amount"), 1000 + i}});
        tx.commit();
    };
    addRows(1500);

    QJsonObject secrets;
    for (auto it = secure->entries.constBegin(); it != secure->entries.constEnd(); ++it)
        secrets.insert(it.key(), it.value());
    QFile keep(path(QStringLiteral("secrets.json")));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write(QJsonDocument(secrets).toJson());
    keep.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VARNOD_KILL_DB"), db);
    env.insert(QStringLiteral("VARNOD_KILL_SECRETS"), keep.fileName());
    env.insert(QStringLiteral("VARNOD_KILL_URL"), standin().url);
    env.insert(QStringLiteral("VARNOD_KILL_KEY"), standin().key);
    env.insert(QStringLiteral("VARNOD_KILL_DOMAIN"), standin().signInDomain);
    // A killed child never removes its own temporary folders: they go under
    // this test's folder, which goes with it.
    const QString childTmp = path(QStringLiteral("child-tmp"));
    QDir().mkpath(childTmp);
    env.insert(QStringLiteral("TMPDIR"), childTmp);

    // Each kill falls at a random point of the sync, measured from the
    // child's own "sync starts" line. The span to draw from is the length of
    // the last sync that ran to its end (a first guess until one has), so a
    // slow or loaded machine stretches the delays instead of letting the
    // child finish first; a run that finishes anyway only teaches the span.
    std::mt19937 random(20261215);
    std::uniform_real_distribution<double> share(0.02, 0.95);
    qint64 spanMs = 900;
    int killed = 0;
    int run = 0;
    for (; run < 80 && killed < 20; ++run) {
        settle();
        cloud.resetForTests();
        Repo::instance().resetForTests();
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({QStringLiteral("--gtest_filter=CloudTest.KillChildRun")});
        child.start();
        ASSERT_TRUE(child.waitForStarted());
        QElapsedTimer wait;
        wait.start();
        QByteArray said;
        while (!said.contains(kSyncStarts) && child.state() == QProcess::Running && wait.elapsed() < 60000) {
            child.waitForReadyRead(100);
            said += child.readAllStandardOutput();
        }
        QElapsedTimer syncing;
        syncing.start();
        const bool started = said.contains(kSyncStarts);
        const int after = int(std::max<qint64>(1, qint64(share(random) * double(spanMs))));
        if (started && !child.waitForFinished(after)) {
            child.kill();
            child.waitForFinished();
            ++killed;
        } else {
            if (!child.waitForFinished(120000)) {
                child.kill();
                child.waitForFinished();
            }
            if (started)
                spanMs = std::max<qint64>(20, syncing.elapsed());
        }
        ASSERT_TRUE(started || child.exitCode() == 0) << "run " << run << " failed before its sync: "
                                                      << child.readAllStandardError().toStdString();
        openRepo(db);
        EXPECT_EQ(Repo::instance().rawRows(QStringLiteral("PRAGMA integrity_check")).value(0).values().value(0).toString(),
                  QStringLiteral("ok"))
            << "run " << run;
        // More work for the next run, pushed and pulled.
        addRows(50);
    }
    EXPECT_EQ(killed, 20) << "twenty runs must have been cut short";

    cloud.init(standin());
    settle();
    syncOk();
    EXPECT_EQ(Repo::instance().pendingTotal(), 0);
    const qint64 local = count(QStringLiteral("SELECT COUNT(*) FROM reader_rows"));
    EXPECT_EQ(local, 1500 + run * 50);
    QString out;
    ASSERT_TRUE(LocalBackend::instance().sql(
        QStringLiteral("select count(*), count(distinct id) from public.reader_rows where branch_id = '%1' and not deleted")
            .arg(branchId),
        &out));
    EXPECT_EQ(out.trimmed(), QStringLiteral("%1|%1").arg(local));
}

} // namespace

namespace {

TEST_F(StandinTest, ASecondReadersBillOfTheSameHalfIsRefusedIntoTheLog)
{
    // A branch with two meter readers, each with an account.
    const Credentials made = newBranch(QStringLiteral("فرع القراء"));
    Device office{path(QStringLiteral("readers-office")), {}};
    use(office);
    signInAs(made.username, made.code);
    auto &repo = Repo::instance();
    const QString first = repo.saveReader({}, QStringLiteral("كريم"), QStringLiteral("31"), models::PersonRole::reader, true);
    const QString second = repo.saveReader({}, QStringLiteral("سعد"), QStringLiteral("32"), models::PersonRole::reader, true);
    syncOk();
    auto account = [&](const QString &readerId) {
        QJsonObject body;
        body.insert(QStringLiteral("action"), QStringLiteral("create_reader"));
        body.insert(QStringLiteral("reader_id"), readerId);
        const QJsonObject o = resultOf(cloud.management().accountsCall(body));
        return Credentials{o.value(QStringLiteral("username")).toString(), o.value(QStringLiteral("code")).toString()};
    };
    const Credentials one = account(first);
    const Credentials two = account(second);
    ASSERT_FALSE(one.username.isEmpty());
    ASSERT_FALSE(two.username.isEmpty());

    const QDateTime now = QDateTime::currentDateTime();
    const QString half = QStringLiteral("%1-%2-%3").arg(now.date().year()).arg(now.date().month(), 2, 10, QLatin1Char('0'))
                             .arg(now.date().day() <= 15 ? 1 : 2);
    auto addBill = [&](const QString &readerId, const QString &accountNo) {
        Repo::instance().exec(QStringLiteral("INSERT INTO bills (id, reader_id, account_no, amount, taken_at, half, created_at, "
                                             "updated_at) VALUES (?, ?, ?, 5000, ?, ?, ?, ?)"),
                              {Repo::newId(), readerId, accountNo, Repo::utc(now), half, Repo::instance().now(),
                               Repo::instance().now()});
    };

    Device phone1{path(QStringLiteral("reader-one")), {}};
    use(phone1);
    signInAs(one.username, one.code);
    ASSERT_TRUE(Cloud::isReader());
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("reader_name")), QStringLiteral("كريم"));
    addBill(first, QStringLiteral("123456789012"));
    syncOk();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills WHERE synced = 1")), 1);

    Device phone2{path(QStringLiteral("reader-two")), {}};
    use(phone2);
    signInAs(two.username, two.code);
    EXPECT_TRUE(resultOf(cloud.billTaken(QStringLiteral("123456789012"))));
    EXPECT_FALSE(resultOf(cloud.billTaken(QStringLiteral("123456789099"))));
    addBill(second, QStringLiteral("123456789012"));
    addBill(second, QStringLiteral("123456789099"));
    syncOk();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills WHERE account_no = '123456789099' AND synced = 1")), 1);
    const QList<models::RefusedBill> log = bills::readRefusedLog(Repo::instance().setting(QStringLiteral("refused_log")));
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].accountNo, QStringLiteral("123456789012"));
    EXPECT_EQ(log[0].reason, QStringLiteral("مكررة — استلمها قارئ آخر في هذا النصف من الشهر"));
}

// The session's lifetime is counted on the device's clock from the answer,
// so a clock hours off the server's renews at most once in a run: a PC on
// UTC with its wall clock on Baghdad time runs three hours ahead.
TEST_F(StandinTest, AClockHoursOffRenewsTheSessionAtMostOnceInARun)
{
    const Credentials made = newBranch(QStringLiteral("فرع الساعة"));
    const qint64 realNow = QDateTime::currentMSecsSinceEpoch() * 1000;
    const qint64 hours3 = 3LL * 3600 * 1000000;
    for (const qint64 offset : {hours3, -hours3}) {
        SCOPED_TRACE(offset > 0 ? "three hours ahead" : "three hours behind");
        Device d{path(offset > 0 ? QStringLiteral("ahead") : QStringLiteral("behind")), {}};
        clock->set(realNow + offset);
        use(d);
        signInAs(made.username, made.code);
        ASSERT_TRUE(Cloud::isBranch());
        int renewals = 0;
        const auto counter = QObject::connect(cloud.client(), &BackendClient::refreshEnded, [&] { ++renewals; });
        syncOk();
        syncOk();
        QObject::disconnect(counter);
        EXPECT_LE(renewals, 1);
        EXPECT_TRUE(cloud.hasSession());
    }
}

// Asked of a system that already has its administrator, the bootstrap is
// refused at once with the backend's words, even while another transaction
// that wrote to the accounts stays open (a session idle in a transaction).
TEST_F(StandinTest, ABootstrapOnceAnAdministratorExistsIsRefusedAtOnce)
{
    Device desk{path(QStringLiteral("second-bootstrap")), {}};
    use(desk);
    ASSERT_FALSE(admin().username.isEmpty());

    QProcess holder;
    holder.start(QStringLiteral("psql"),
                 {QStringLiteral("-X"), QStringLiteral("-q"), LocalBackend::instance().serviceConnection(),
                  QStringLiteral("-c"),
                  QStringLiteral("BEGIN; LOCK TABLE public.accounts IN ROW EXCLUSIVE MODE; SELECT pg_sleep(60); COMMIT;")});
    ASSERT_TRUE(holder.waitForStarted(5000));
    const auto held = [] {
        QString out;
        LocalBackend::instance().sql(QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = l.relation "
                                                    "WHERE c.relname = 'accounts' AND l.mode = 'RowExclusiveLock' "
                                                    "AND l.granted AND l.pid <> pg_backend_pid();"),
                                     &out);
        return out.trimmed() == QLatin1String("1");
    };
    QElapsedTimer waited;
    waited.start();
    while (!held() && waited.elapsed() < 10000)
        QThread::msleep(50);
    ASSERT_TRUE(held()) << "the other transaction never took its lock";

    QElapsedTimer t;
    t.start();
    const std::optional<QString> failure =
        failureOf([](Cloud &c) -> QCoro::Task<> { co_await c.management().makeAdmin(); }(cloud));
    const qint64 ms = t.elapsed();
    holder.kill();
    holder.waitForFinished(5000);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, QStringLiteral("النظام مهيّأ مسبقاً — يوجد حساب أدمن"));
    EXPECT_LT(ms, 5000) << "the refusal waited for the other transaction";
    const std::optional<bool> has = resultOf(cloud.hasAdmin());
    EXPECT_EQ(has, std::optional<bool>(true));
}

// The server's answer about its schema (a column it does not have, as a
// build ahead of its migrations sends) keeps every row waiting, in every
// kind of push, and the run says why in Arabic.
TEST_F(StandinTest, AColumnTheServerDoesNotKnowKeepsEveryRowWaiting)
{
    Device office{path(QStringLiteral("schema")), {}};
    const Credentials made = newBranch(QStringLiteral("فرع المخطط"));
    use(office);
    signInAs(made.username, made.code);
    syncOk();
    // A column this build has and the server does not, from the next start.
    Repo::instance().exec(QStringLiteral("ALTER TABLE readers ADD COLUMN shade TEXT"));
    use(office);
    auto &repo = Repo::instance();
    repo.saveReader({}, QStringLiteral("قارئ المخطط"), QStringLiteral("31"), models::PersonRole::reader, true);
    ASSERT_EQ(repo.pendingTotal(), 1);

    // The branch's own run stops at it.
    testing_support::waitFor(cloud.sync());
    EXPECT_EQ(cloud.lastError(), answer_texts::schema);
    EXPECT_EQ(repo.pendingTotal(), 1);
    EXPECT_TRUE(repo.refusedRows().isEmpty());

    // A forgiving push (a reader's, an auditor's) keeps it waiting as well.
    SyncEngine engine(*cloud.client(),
                      SyncEngine::Hooks{[]() -> QCoro::Task<> { co_return; }, []() -> QCoro::Task<> { co_return; }});
    testing_support::waitFor(engine.push({QStringLiteral("readers")}, true));
    EXPECT_EQ(repo.pendingTotal(), 1);
    EXPECT_TRUE(repo.refusedRows().isEmpty());
    EXPECT_EQ(engine.keptWhy(), answer_texts::schema);
    QString onServer;
    ASSERT_TRUE(LocalBackend::instance().sql(
        QStringLiteral("SELECT count(*) FROM public.readers WHERE name = 'قارئ المخطط';"), &onServer));
    EXPECT_EQ(onServer.trimmed(), QStringLiteral("0"));
}

// A sign-out whose access token the auth service no longer reads (run out,
// or unreadable) renews first, so the session ends on the server and its
// refresh token with it.
TEST_F(StandinTest, ASignOutWithAnOldAccessTokenEndsTheSessionOnTheServer)
{
    const Credentials made = newBranch(QStringLiteral("فرع الخروج"));
    struct Case
    {
        const char *what;
        QString token;
        qint64 expiresIn; // seconds, on the device's clock
    };
    const QList<Case> cases = {
        {"run out here", {}, -60},
        {"unreadable there", QStringLiteral("not.a.token"), 3600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Device d{path(QStringLiteral("out-") + QString::fromLatin1(c.what).replace(QLatin1Char(' '), QLatin1Char('-'))),
                 {}};
        use(d);
        signInAs(made.username, made.code);
        syncOk();
        Session held = cloud.client()->session();
        const QString refresh = held.refreshToken;
        const QString user = held.userId;
        if (!c.token.isEmpty())
            held.accessToken = c.token;
        held.expiresAt = platform::clock().nowMicros() / 1000000 + c.expiresIn;
        cloud.client()->restoreSession(held);

        // The backend step of the sign-out (the log entry before it may
        // renew the token on its own).
        testing_support::waitFor(cloud.client()->signOut());
        QString sessions;
        ASSERT_TRUE(LocalBackend::instance().sql(
            QStringLiteral("SELECT count(*) FROM auth.sessions WHERE user_id = '%1';").arg(user), &sessions));
        EXPECT_EQ(sessions.trimmed(), QStringLiteral("0"));
        // The refresh token serves no more.
        BackendClient other(standin());
        other.restoreSession(Session{QStringLiteral("x"), refresh, user, platform::clock().nowMicros() / 1000000 - 60});
        EXPECT_THROW(testing_support::waitFor(other.checkSession()), BackendError);
        EXPECT_FALSE(other.hasSession());
        EXPECT_FALSE(failureOf(cloud.signOut()));
    }
}

} // namespace
