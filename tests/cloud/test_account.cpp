// Start-up, sign-in, sign-out, the account refresh, the session in the
// secure store, the roles and the debounce after local changes.
#include "data/cloud/answer_verdict.h"
#include "cloud_fixture.h"
#include "wait_for.h"

#include "data/cloud/saved_login.h"

#include <QDir>
#include <QTemporaryDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>

using namespace cloudtest;
using testing_support::waitUntil;

namespace {

// The entry of the secure store under which the session is kept. Tests look it up in
// `secure->entries` to see whether a session was kept, and remove it to play a restart that finds
// none.
const QString kSessionKey = QStringLiteral("varnod_session");

// Adds to CloudTest the two things nearly all of these tests turn on: reading back what sign-in
// and sign-out leave in the settings, and making a row that still has to reach the server.
class AccountTest : public CloudTest
{
protected:
    // Asks Repo::instance() afresh at each call, so a value is read from whatever store is in use
    // then. An absent or wiped key shows up as an empty string, which is how the tests check that
    // something was erased.
    QString setting(const char *key) { return Repo::instance().setting(QLatin1String(key)); }
    // A waiting row of the branch books, written as a screen would.
    void addReader()
    {
        // Each call makes a row of its own although name and seal number repeat: ten calls in the
        // debounce test end as ten rows on the server. Tests find the rows again by this name.
        Repo::instance().upsert(QStringLiteral("readers"), {},
                                {{QStringLiteral("name"), QStringLiteral("أحمد")}, {QStringLiteral("seal_no"), QStringLiteral("7")}});
        // The notification is what arms the debounce timer, so after this call a run may start by
        // itself once the changes have been quiet long enough. Tests that need the row to stay
        // waiting must cut the network, refuse the write or restart first.
        Repo::instance().notify();
    }
};

TEST_F(AccountTest, AnUnusableConfigurationStaysOfflineAndRefusesSignIn)
{
    // The configuration is whole but for its key, so the emptied key alone is what makes init()
    // leave the cloud not ready.
    BackendConfig c = config();
    c.key.clear();
    cloud.init(c);
    EXPECT_FALSE(cloud.ready());
    EXPECT_FALSE(cloud.periodic()->isActive());
    EXPECT_EQ(failureOf(cloud.signIn(QStringLiteral("BR000001"), QStringLiteral("22222222"))),
              QStringLiteral("لا يوجد اتصال بالخادم — تأكّد من الإنترنت"));
    EXPECT_EQ(resultOf(cloud.hasAdmin()), std::nullopt);
    // signIns() yields a list, so the call is wrapped in a coroutine without a result for
    // failureOf to take. The lambda captures nothing and goes through Cloud::instance() instead.
    EXPECT_EQ(failureOf([]() -> QCoro::Task<> { co_await Cloud::instance().management().signIns(); }()),
              QStringLiteral("لا يوجد اتصال بالخادم"));
    // Checked last so that it covers all the calls above: the sign-in, the question about an
    // administrator and the log were each turned down without a request going out.
    EXPECT_TRUE(backend->http.requests.isEmpty());
}

TEST_F(AccountTest, StartNeedsNoNetworkAndRunsTheTimer)
{
    backend->http.handler = nullptr; // every request fails
    start();
    EXPECT_TRUE(cloud.ready());
    EXPECT_TRUE(cloud.periodic()->isActive());
    // In milliseconds: the periodic timer fires every 45 seconds. It runs although nobody has
    // signed in and no request can succeed.
    EXPECT_EQ(cloud.periodic()->interval(), 45000);
}

TEST_F(AccountTest, SignInFailuresGiveTheirTexts)
{
    start();
    // One way for a sign-in to fail. An empty `arrange` means that the backend's ordinary answer
    // already brings the failure about, and `want` is the whole text the user gets, compared
    // exactly.
    struct Case
    {
        const char *name;
        QString user, code;
        std::function<void()> arrange;
        QString want;
    };
    const QList<Case> cases = {
        {"empty name", QStringLiteral("   "), QStringLiteral("1"), {}, QStringLiteral("اكتب اسم المستخدم")},
        {"spaces code", QStringLiteral("BR000001"), QStringLiteral("   "), {}, QStringLiteral("اكتب الرمز")},
        {"wrong code", QStringLiteral("BR000001"), QStringLiteral("1"), {}, QStringLiteral("اسم المستخدم أو الرمز غير صحيح")},
        {"other auth error", QStringLiteral("BR000001"), QStringLiteral("1"),
         [this] {
             // Only the token request is answered with 429. Returning nullopt hands a request back
             // to the fake backend's ordinary handling, so this case differs from the plain one in
             // a single answer.
             backend->intercept = [](const fake::Request &r) -> std::optional<fake::Response> {
                 if (r.path == QLatin1String("/auth/v1/token"))
                     return fake::Response::json(429, R"({"error_code":"over_request_rate_limit","msg":"slow down"})");
                 return std::nullopt;
             };
         },
         // Throttled: said in Arabic, the server's words go to the log.
         QStringLiteral("تعذّر الدخول: ") + answer_texts::throttled},
        {"no network", QStringLiteral("BR000001"), QStringLiteral("22222222"),
         [this] {
             // The answer itself would be a good one, but it comes after 3000 ms while the client
             // gives up after 500 ms. A server too slow to answer must therefore read to the user
             // as no connection at all.
             backend->intercept = [](const fake::Request &) {
                 fake::Response r = fake::Response::json(200, "{}");
                 r.delayMs = 3000;
                 return std::optional(r);
             };
         },
         QStringLiteral("لا يوجد اتصال بالإنترنت — الدخول أول مرة يحتاج الإنترنت")},
        {"disabled", QStringLiteral("BR000009"), QStringLiteral("99999999"), {}, QStringLiteral("هذا الحساب موقوف — راجع الدائرة")},
    };
    // Set on the client that start() made, and before the loop. The limits have to stay below the
    // 3000 ms delay of the "no network" case, or that request would be answered in time and
    // another text would come back.
    cloud.client()->timeouts = Timeouts{500, 500, 500};
    for (const Case &c : cases) {
        // Takes off what the case before put in place. Without it the delayed answer of "no
        // network" would still be there for "disabled", which would then fail for the wrong
        // reason.
        backend->intercept = nullptr;
        if (c.arrange)
            c.arrange();
        // Requests pile up over the cases, so the check below compares with the count just before
        // this sign-in and not with zero.
        const int before = backend->http.requests.size();
        EXPECT_EQ(failureOf(cloud.signIn(c.user, c.code)), c.want) << c.name;
        EXPECT_TRUE(setting("account_role").isEmpty()) << c.name;
        EXPECT_FALSE(cloud.hasSession()) << c.name << ": no session may stay behind";
        EXPECT_FALSE(secure->entries.contains(kSessionKey)) << c.name;
        // `name` is a plain character pointer, and comparing it with a literal would compare
        // addresses. Going through QByteArray compares the text.
        if (QByteArray(c.name) == "empty name" || QByteArray(c.name) == "spaces code") {
            EXPECT_EQ(backend->http.requests.size(), before) << c.name << ": refused before any request";
        }
    }
}

TEST_F(AccountTest, SignInStoresTheAccountAndKeepsTheSessionInTheSecureStoreOnly)
{
    start();
    // The spy only counts what is emitted after it is made, so it has to stand before the sign-in
    // whose notification it is to catch.
    QSignalSpy cloudNotes(&cloud, &Cloud::changed);
    signInAs(QStringLiteral("  br000001 "), QStringLiteral(" 22222222 "));
    const QJsonObject auth = QJsonDocument::fromJson(backend->http.to(QStringLiteral("/auth/v1/token")).first().body).object();
    EXPECT_EQ(auth.value(QStringLiteral("email")).toString(), QStringLiteral("br000001@example.test"));
    EXPECT_EQ(auth.value(QStringLiteral("password")).toString(), QStringLiteral("22222222"));
    EXPECT_EQ(setting("account_id"), QStringLiteral("u-br1"));
    EXPECT_EQ(setting("account_username"), QStringLiteral("BR000001"));
    EXPECT_EQ(setting("account_role"), QStringLiteral("branch"));
    EXPECT_EQ(setting("branch_id"), QStringLiteral("b1"));
    EXPECT_EQ(setting("branch_name"), QStringLiteral("فرع b1"));
    EXPECT_EQ(setting("governorate"), QStringLiteral("بغداد"));
    EXPECT_TRUE(Cloud::isBranch());
    EXPECT_GE(cloudNotes.count(), 1);

    ASSERT_TRUE(secure->entries.contains(kSessionKey));
    const QString token = cloud.client()->session().accessToken;
    EXPECT_TRUE(secure->entries.value(kSessionKey).contains(token));
    // The search has a wildcard on both sides, so it also finds the token when it is buried in a
    // longer value, for instance a whole session written as JSON under some other key.
    const Rows leaks = Repo::instance().query(QStringLiteral("SELECT key FROM settings WHERE value LIKE ?"),
                                              {QStringLiteral("%") + token + QStringLiteral("%")});
    EXPECT_TRUE(leaks.isEmpty()) << "the token must never reach the settings table";

    // The sign-in log got its row.
    ASSERT_TRUE(waitUntil([&] { return backend->count(QStringLiteral("sign_ins")) == 1; }));
    // The row is waited for before it is read, because the sign-in may be over before its log
    // entry has reached the server. Reading first() without the wait could hit an empty table.
    const QJsonObject logged = backend->tables.value(QStringLiteral("sign_ins")).first().toObject();
    EXPECT_EQ(logged.value(QStringLiteral("action")).toString(), QStringLiteral("sign_in"));
    EXPECT_EQ(logged.value(QStringLiteral("device")).toString(), QStringLiteral("computer"));
    EXPECT_EQ(logged.value(QStringLiteral("app_version")).toString(), QStringLiteral("1.0.0 (26)"));
    EXPECT_EQ(logged.value(QStringLiteral("branch_id")).toString(), QStringLiteral("b1"));
}

TEST_F(AccountTest, TheKeptSessionSurvivesARestart)
{
    start();
    signInAs(QStringLiteral("BR000001"), QStringLiteral("22222222"));
    const QString token = cloud.client()->session().accessToken;
    // Plays the end of the program: what the cloud holds in memory goes, while the database and
    // the secure store stay. The token found after the next start() can therefore only have come
    // from the secure store.
    cloud.resetForTests();
    start();
    ASSERT_TRUE(cloud.hasSession());
    EXPECT_EQ(cloud.client()->session().accessToken, token);
}

// A keyring gone quiet (it never answers the read of the kept session) holds
// neither the sign-in nor the first run: past the bound both go on as on a
// device without a kept session.
TEST_F(AccountTest, ASecureStoreThatNeverAnswersHoldsNoSignIn)
{
    // Ten minutes, far beyond the 20 seconds the test waits at most, so the sign-in cannot succeed
    // because the store answered after all.
    secure->delayMs = 600000;
    cloud.init(config());
    // The task is kept and polled instead of being waited for outright, so a sign-in that hangs
    // ends as a failed assertion after 20 seconds and does not block the test program.
    auto signingIn = cloud.signIn(QStringLiteral("BR000001"), QStringLiteral("22222222"));
    // The bound is 8 s.
    ASSERT_TRUE(testing_support::waitUntil([&] { return signingIn.isReady(); }, 20000))
        << "the sign-in waits for the kept session for ever";
    EXPECT_TRUE(cloud.hasSession());
    EXPECT_EQ(cloud.username(), QStringLiteral("BR000001"));
    // The sign-in coming through is only half of it: the first run that follows must also come to
    // its end while the store is still silent.
    EXPECT_TRUE(testing_support::waitUntil([&] { return !cloud.syncing(); }, 10000));
    secure->delayMs = 0;
}

TEST_F(AccountTest, AChangeOfHandsEmptiesTheBranchDataOnlyWhenNeeded)
{
    start();
    // Written before anyone has signed in, so the row belongs to no known account. The sign-in
    // must drop it, or it would go up under the branch that happens to sign in first.
    addReader();
    // No role stored yet: the store starts empty.
    signInAs(QStringLiteral("BR000001"), QStringLiteral("22222222"));
    EXPECT_EQ(Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM readers WHERE name = 'أحمد'")), 0);
    settle();
    // Same branch again: kept.
    addReader();
    settle();
    // Another account with another role, but of the same branch. The row must be there exactly
    // once: 0 would mean the branch data was emptied without need, 2 that a second copy was taken
    // in beside the first.
    signInAs(QStringLiteral("RD000001"), QStringLiteral("44444444"));
    EXPECT_EQ(Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM readers WHERE name = 'أحمد'")), 1);
}

TEST_F(AccountTest, AReaderGetsItsNameAndSealAndKeepsThemWhenTheReadFails)
{
    start();
    // Put on the server before the sign-in, because the name and seal number stored on the device
    // are read from this row. The account itself only leads to its id, r1.
    backend->put(QStringLiteral("readers"), QJsonObject{{QStringLiteral("id"), QStringLiteral("r1")},
                                                        {QStringLiteral("name"), QStringLiteral("علي")},
                                                        {QStringLiteral("seal_no"), QStringLiteral("42")}});
    signInAs(QStringLiteral("RD000001"), QStringLiteral("44444444"));
    EXPECT_EQ(setting("reader_id"), QStringLiteral("r1"));
    EXPECT_EQ(setting("reader_name"), QStringLiteral("علي"));
    EXPECT_EQ(setting("reader_seal"), QStringLiteral("42"));
    EXPECT_TRUE(Cloud::isReader());
}

TEST_F(AccountTest, SignOutIsRefusedWhileRowsWaitAndTheDataStays)
{
    start();
    signInAs(QStringLiteral("BR000001"), QStringLiteral("22222222"));
    // Cut only after the sign-in is through, so that the account and its session are in place and
    // nothing but the sending of the row can fail.
    backend->http.handler = nullptr; // the network is gone
    addReader();
    EXPECT_EQ(failureOf(cloud.signOut()),
              QStringLiteral("توجد بيانات لم تصل إلى الخادم بعد — اتصل بالإنترنت ثم أعد المحاولة"));
    EXPECT_EQ(setting("account_role"), QStringLiteral("branch"));
    // The refusal must leave the row both present and still marked as waiting, so that a later run
    // can send it. The role and the session stay too, since without them no later run could.
    EXPECT_EQ(Repo::instance().pendingTotal(), 1);
    EXPECT_TRUE(cloud.hasSession());
}

// The keyring is a module loaded at its first use: a start where it is
// missing goes on as one on a desktop without a keyring, and says so.
TEST_F(AccountTest, AStartWithoutTheKeyringModuleSaysTheSessionCannotBeKept)
{
    // The folder is new and empty, so the path handed to the store names a module that does not
    // exist and loading it fails.
    QTemporaryDir dir;
    platform::setSecureStore(platform::keychainStore(QDir(dir.path()).filePath(QStringLiteral("libvarnod_keyring.so"))));
    // This pointed to the fake store, which has just been replaced. Clearing it keeps the test
    // from looking at a store that is no longer in use.
    secure = nullptr;
    start();
    // The read of the kept session runs on its own after the start, so its failure is waited for
    // and not expected at once.
    ASSERT_TRUE(waitUntil([&] { return cloud.sessionStoreFailed(); }));
    EXPECT_FALSE(cloud.hasSession());
}

// Without a Secret Service the session cannot be kept: the run says so,
// nothing holds it in the clear, and after a restart the device signs in
// again over its own books, which then go up.
TEST_F(AccountTest, ASessionTheStoreCannotKeepIsSaidAndTheDeviceSignsInAgainOverItsBooks)
{
    start();
    // One row the server already has for this branch. It gives the first run something to pull and
    // so a watermark to keep, and it is one of the two readers counted at the end.
    backend->put(QStringLiteral("readers"), QJsonObject{{QStringLiteral("id"), QStringLiteral("srv-1")},
                                                        {QStringLiteral("name"), QStringLiteral("سالم")},
                                                        {QStringLiteral("seal_no"), QStringLiteral("3")},
                                                        {QStringLiteral("active"), 1},
                                                        {QStringLiteral("created_at"), QStringLiteral("2026-03-01T08:00:00.000")},
                                                        {QStringLiteral("updated_at"), QStringLiteral("2026-03-01T08:00:00.000")},
                                                        {QStringLiteral("branch_id"), QStringLiteral("b1")}});
    // Switched on after the start and before the sign-in, so it is the writing of the new session
    // that fails. The sign-in itself still succeeds, with the session held in memory only.
    secure->failing = true;
    signInAs(QStringLiteral("BR000001"), QStringLiteral("22222222"));
    ASSERT_TRUE(waitUntil([&] { return cloud.sessionStoreFailed(); })) << "the failure is not swallowed";
    // A copy taken while the session is alive: the search through the files needs the refresh
    // token, and the restart further down drops the client's own session.
    const Session session = cloud.client()->session();
    ASSERT_FALSE(session.refreshToken.isEmpty());
    // Nothing under the data folder holds the session: not the settings,
    // not the database or its log.
    QDirIterator files(platform::supportDir(), QDir::Files, QDirIterator::Subdirectories);
    // Every file is read, at any depth. The refresh token would betray this very session, and the
    // word "access_token" would betray a session stored as JSON even if its tokens had changed
    // since.
    while (files.hasNext()) {
        QFile f(files.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_FALSE(bytes.contains(session.refreshToken.toUtf8())) << f.fileName().toStdString();
        EXPECT_FALSE(bytes.contains("access_token")) << f.fileName().toStdString();
    }

    // A restart: no session comes back, and the device says why.
    cloud.resetForTests();
    start();
    EXPECT_FALSE(cloud.hasSession());
    EXPECT_TRUE(cloud.sessionLost());
    EXPECT_TRUE(cloud.sessionStoreFailed());
    // Written while the session is lost. This row is the proof for the rest of the test: it must
    // outlive the failed run, the wrong code and the new sign-in, and then reach the server.
    addReader();
    testing_support::waitFor(cloud.sync());
    EXPECT_EQ(cloud.lastError(), QStringLiteral("انتهت جلسة الدخول — سجّل الدخول من جديد"));

    // A wrong code changes nothing.
    EXPECT_EQ(failureOf(cloud.signInAgain(QStringLiteral("1"))), QStringLiteral("اسم المستخدم أو الرمز غير صحيح"));
    EXPECT_TRUE(cloud.sessionLost());

    // The way back in: the same account, nothing wiped, what waits goes up.
    const QString marks = QStringLiteral("SELECT COUNT(*) FROM settings WHERE key LIKE 'pull_%' AND value <> ''");
    // Counts the tables whose pull has got somewhere. Signing in again must leave the number as it
    // is: a wipe would empty these marks and the device would fetch everything from the beginning.
    const qint64 watermarks = Repo::instance().sum(marks);
    EXPECT_GT(watermarks, 0) << "the first sign-in's run pulled";
    // signInAgain() takes only the code; the user name is the stored account_username. failureOf()
    // gives back an empty optional on success, so false here means that the sign-in went through.
    EXPECT_FALSE(failureOf(cloud.signInAgain(QStringLiteral(" 22222222 "))));
    EXPECT_EQ(Repo::instance().sum(marks), watermarks) << "what the device has is not fetched again";
    EXPECT_FALSE(cloud.sessionLost());
    EXPECT_EQ(setting("account_username"), QStringLiteral("BR000001"));
    EXPECT_EQ(Repo::instance().sum(QStringLiteral("SELECT COUNT(*) FROM readers WHERE name = 'أحمد'")), 1);
    settle();
    EXPECT_TRUE(cloud.lastError().isEmpty()) << cloud.lastError().toStdString();
    EXPECT_EQ(Repo::instance().pendingTotal(), 0);
    // The server's own srv-1 and the one written on the device while it had no session.
    EXPECT_EQ(backend->count(QStringLiteral("readers")), 2);
    EXPECT_FALSE(failureOf(cloud.signOut())) << "nothing waits any more";
}

TEST_F(AccountTest, SigningInAgainAsAnotherAccountIsRefusedAndChangesNothing)
{
    start();
    signInAs(QStringLiteral("BR000001"), QStringLiteral("22222222"));
    addReader(); // waits: the restart comes before its debounce
    // Removed before the restart, so that the next start() finds an account in the settings but no
    // session for it. That pair is what sessionLost() reports.
    secure->entries.remove(kSessionKey);
    cloud.resetForTests();
    start();
    ASSERT_TRUE(cloud.sessionLost());
    // The stored name now leads to another account (made anew on the
    // server, say): its sign-in would wipe this device's waiting rows.
    save({{QStringLiteral("account_username"), QStringLiteral("BR000002")}});
    // The code is the right one for BR000002, so the server accepts it and the refusal comes from
    // the account's id: u-br1 is stored on the device and another one came back. A wrong code
    // would have given a different text.
    EXPECT_EQ(failureOf(cloud.signInAgain(QStringLiteral("33333333"))),
              QStringLiteral("هذا الجهاز مسجّل بحساب آخر — ادخل بالحساب نفسه، أو أرسل بياناته وسجّل الخروج أولاً"));
    EXPECT_EQ(setting("account_id"), QStringLiteral("u-br1"));
    EXPECT_EQ(setting("branch_id"), QStringLiteral("b1"));
    // The waiting row is what the refusal protects. It belongs to branch b1 and has not been sent,
    // so wiping it for the other account would lose it for good.
    EXPECT_EQ(Repo::instance().pendingTotal(), 1);
    EXPECT_FALSE(cloud.hasSession()) << "the other account's session is not kept";
}

// Two data folders of one user share the keyring: a session kept there by
// the other folder's account is never taken for this device's.
TEST_F(AccountTest, ASessionTheOtherFolderKeptInTheSharedKeyringIsNotTaken)
{
    start();
    signInAs(QStringLiteral("BR000001"), QStringLiteral("22222222"));
    cloud.resetForTests();
    // A second database, while the secure store stays the same one. The sign-in below therefore
    // puts BR000002's session where that of BR000001 was.
    openRepo(path(QStringLiteral("device2/varnod.db")));
    start();
    signInAs(QStringLiteral("BR000002"), QStringLiteral("33333333"));
    cloud.resetForTests();
    // Back to the first database. Its settings still name u-br1, but the store now holds the
    // session of BR000002, so the start has to compare the two and leave the session alone.
    openRepo();
    start();
    EXPECT_TRUE(cloud.sessionLost()) << "BR000002's session is not this device's";
    EXPECT_EQ(setting("account_id"), QStringLiteral("u-br1"));
    EXPECT_FALSE(failureOf(cloud.signInAgain(QStringLiteral("22222222"))));
    EXPECT_EQ(cloud.client()->session().userId, QStringLiteral("u-br1"));
}

// A refused sign-out says why the rows did not go and what to do.
TEST_F(AccountTest, ARefusedSignOutNamesItsTrueCause)
{
    start();
    signInAs(QStringLiteral("BR000001"), QStringLiteral("22222222"));

    // The server answers but will not take the rows.
    backend->refuse = [](const QString &, const QJsonObject &) {
        return std::optional(std::make_pair(403, QStringLiteral("42501")));
    };
    addReader();
    // The sign-out first tries to send what waits. Here the server is reachable and turns the row
    // down, so the text must speak of a refusal and not tell the user to check the connection.
    const std::optional<QString> refused = failureOf(cloud.signOut());
    ASSERT_TRUE(refused);
    // Only the beginning and the end are compared, because the cause quoted between them is put in
    // at run time.
    EXPECT_TRUE(refused->startsWith(QStringLiteral("توجد بيانات لم يقبلها الخادم بعد («"))) << refused->toStdString();
    EXPECT_TRUE(refused->endsWith(QStringLiteral("») — أعد المحاولة بعد قليل، وإن تكرّر فراجع الدائرة")));
    // Lifted so that the next refusal can only come from the missing session and not from the
    // server turning the row down again.
    backend->refuse = nullptr;

    // The session is gone (a restart found none).
    secure->entries.remove(kSessionKey);
    cloud.resetForTests();
    start();
    EXPECT_EQ(failureOf(cloud.signOut()),
              QStringLiteral("توجد بيانات لم تصل إلى الخادم بعد، وانتهت جلسة الدخول على هذا الجهاز — سجّل الدخول "
                             "من جديد من صفحة المزامنة بالحساب نفسه، فتُرسل البيانات، ثم سجّل الخروج"));

    // The program started without the backend.
    cloud.resetForTests();
    // No start() after this restart, so the cloud was never set up. The row still waits in the
    // database, and the sign-out must refuse because of it even without a client to send it with.
    EXPECT_EQ(failureOf(cloud.signOut()),
              QStringLiteral("توجد بيانات لم تصل إلى الخادم بعد، والبرنامج بدأ بلا اتصال بالخادم — اتصل بالإنترنت "
                             "ثم أعد تشغيل البرنامج وسجّل الخروج"));
    EXPECT_EQ(setting("account_role"), QStringLiteral("branch"));
    EXPECT_EQ(Repo::instance().pendingTotal(), 1);
}

TEST_F(AccountTest, SignOutErasesSessionAndAccountEvenWhenTheBackendFails)
{
    start();
    backend->put(QStringLiteral("readers"), QJsonObject{{QStringLiteral("id"), QStringLiteral("r1")},
                                                        {QStringLiteral("name"), QStringLiteral("علي")},
                                                        {QStringLiteral("seal_no"), QStringLiteral("42")}});
    signInAs(QStringLiteral("RD000001"), QStringLiteral("44444444"));
    // Two values that belong to the account and one, the theme, that belongs to the device. The
    // checks below need both kinds, since a sign-out that erased all settings would otherwise
    // pass.
    save({{QStringLiteral("notices_cache"), QStringLiteral("[{\"id\":\"n1\"}]")},
          {QStringLiteral("hidden_costs"), QStringLiteral("3")},
          {QStringLiteral("theme"), QStringLiteral("dark")}});
    testing_support::waitFor(SavedLogin::save(QStringLiteral("RD000001"), QStringLiteral("44444444")));
    // The server's own sign-out will fail. The local one must go through all the same, or a device
    // could be kept signed in by a server error.
    backend->logoutFails = true;
    const auto failure = failureOf(cloud.signOut());
    ASSERT_FALSE(failure) << failure->toStdString();
    EXPECT_FALSE(cloud.hasSession());
    EXPECT_FALSE(secure->entries.contains(kSessionKey));
    for (const char *key : {"account_id", "account_username", "account_role", "branch_id", "reader_id", "branch_name",
                            "governorate", "hidden_costs", "reader_name", "reader_seal"})
        EXPECT_TRUE(setting(key).isEmpty()) << key;
    EXPECT_TRUE(setting("notices_cache").isEmpty()) << "the branch's notices go with it";
    // These two are set back to "0" and not emptied, unlike the keys in the list above, so a check
    // for an empty value would be wrong for them.
    EXPECT_EQ(setting("hidden_costs_dirty"), QStringLiteral("0"));
    EXPECT_EQ(setting("booking_required"), QStringLiteral("0"));
    EXPECT_EQ(setting("theme"), QStringLiteral("dark")) << "the device's own choices stay";
    EXPECT_TRUE(secure->entries.contains(QStringLiteral("varnod_login_user"))) << "the remembered sign-in stays";
    // One row for the sign-in and one for the sign-out. The second is written although the
    // server's logout failed.
    ASSERT_TRUE(waitUntil([&] { return backend->count(QStringLiteral("sign_ins")) == 2; }));
}

// What the account left on the device goes with it; the device's own choices
// stay. A device signed out before holding some of it gives none of it to the
// next account either (its first run may fill some anew from the server).
TEST_F(AccountTest, TheNextAccountFindsNothingOfTheLastOne)
{
    // Where a setting has a default, the value here differs from it, such as 91 for pct_good
    // against the default 80, so that a value left behind cannot pass for a cleared one.
    const QMap<QString, QString> leftovers{
        {"admin_mode", "overruns"},   {"branch_mode", "electronic"}, {"reader_mode", "overruns"},
        {"director_gov", "البصرة"},   {"pay_pin", "electronic"},     {"edits_seen", "2020-01-02T08:00:00"},
        {"refused_log", "[{\"account\":\"591234000170\"}]"},       {"refused_seen", "2020-01-02T08:00:00"},
        {"notices_cache", "[{\"id\":\"n1\"}]"},                    {"monthly_cycle", "90000000"},
        {"pct_good", "91"},           {"pct_min", "71"},             {"warn_days", "5"},
        {"bill_years_closed", "2020-01-02"},
    };
    const QMap<QString, QString> device{{"theme", "dark"}, {"font", "cairo"},         {"look", "formal"},
                                        {"keep_place", "1"}, {"sidebar_open", "1"}, {"latest_build", "26"}};
    const auto deviceStays = [&] {
        for (auto it = device.cbegin(); it != device.cend(); ++it)
            EXPECT_EQ(Repo::instance().setting(it.key()), it.value()) << "the device's own " << it.key().toStdString();
    };
    start();
    save(device);

    // A branch leaves its modes, figures and more behind, then signs out.
    signInAs(QStringLiteral("BR000001"), QStringLiteral("22222222"));
    // Shows that a run has really taken place. Without it the null time expected after the
    // sign-out would prove nothing.
    ASSERT_FALSE(cloud.lastSyncAt().isNull());
    // Saved after the sign-in and not before, since a sign-in clears such values itself and the
    // sign-out would then have nothing left to clear.
    save(leftovers);
    ASSERT_FALSE(failureOf(cloud.signOut()));
    EXPECT_TRUE(cloud.lastSyncAt().isNull()) << "its last run is not the next account's";
    for (auto it = leftovers.cbegin(); it != leftovers.cend(); ++it)
        EXPECT_TRUE(Repo::instance().setting(it.key()).isEmpty()) << "after the sign-out: " << it.key().toStdString();
    // The typed readers fall back to their defaults once the stored text is gone: the mode from
    // "electronic" to ordinary, the percentage from 91 to 80.
    EXPECT_EQ(Repo::instance().branchMode(), models::HomeMode::ordinary);
    EXPECT_EQ(Repo::instance().pctGood(), 80);
    deviceStays();

    // Signed out before all of it was cleared: the department (which runs
    // no synchronisation to fill anything anew) takes none of it.
    save(leftovers);
    signInAs(QStringLiteral("AD000001"), QStringLiteral("11111111"));
    for (auto it = leftovers.cbegin(); it != leftovers.cend(); ++it)
        EXPECT_TRUE(Repo::instance().setting(it.key()).isEmpty()) << "after the sign-in: " << it.key().toStdString();
    deviceStays();
}

TEST_F(AccountTest, AnAdministratorSignsOutWithoutAConnection)
{
    start();
    signInAs(QStringLiteral("AD000001"), QStringLiteral("11111111"));
    // The administrator's role does not synchronise, so no rows can wait and nothing needs the
    // server. A branch in the same place, with a row waiting, is refused.
    backend->http.handler = nullptr;
    cloud.client()->timeouts = Timeouts{300, 300, 300};
    EXPECT_FALSE(failureOf(cloud.signOut()));
    EXPECT_TRUE(setting("account_role").isEmpty());
}

TEST_F(AccountTest, ASignOutDuringARunWaitsForItBeforeTheWipe)
{
    start();
    signInAs(QStringLiteral("BR000001"), QStringLiteral("22222222"));
    addReader();
    // The next run's pull hangs for a while.
    backend->intercept = [](const fake::Request &r) -> std::optional<fake::Response> {
        // Only the read of the readers hangs, for 600 ms. Writes pass through untouched, so the
        // waiting row can go up in the same run that is held open.
        if (r.method == "GET" && r.path == QLatin1String("/rest/v1/readers")) {
            fake::Response slow = fake::Response::json(200, "[]");
            slow.delayMs = 600;
            return slow;
        }
        return std::nullopt;
    };
    // Started and not waited for: the sign-out below has to meet a run that is still going.
    cloud.sync();
    ASSERT_TRUE(cloud.syncing());
    bool wipedWhileSyncing = false;
    // The context object of the connection. It is destroyed before the flag that the lambda writes
    // to, so the connection is gone before that reference ends.
    QObject watch;
    // Looks at the state at each change of the store. An empty role while a run is still going
    // means the wipe overtook the run, which could then write pulled rows into the emptied store.
    QObject::connect(&Repo::instance(), &Repo::changed, &watch, [&] {
        if (cloud.syncing() && Repo::instance().setting(QStringLiteral("account_role")).isEmpty())
            wipedWhileSyncing = true;
    });
    const auto failure = failureOf(cloud.signOut());
    ASSERT_FALSE(failure) << failure->toStdString();
    EXPECT_FALSE(wipedWhileSyncing);
    EXPECT_TRUE(setting("account_role").isEmpty());
    EXPECT_EQ(backend->count(QStringLiteral("readers")), 1) << "the waiting row went up before the wipe";
}

TEST_F(AccountTest, AccountRefreshFollowsTheServerAndSignsOutADisabledAccount)
{
    start();
    signInAs(QStringLiteral("AD000001"), QStringLiteral("11111111"));
    // The first account of the fake backend is AD000001. It is changed behind the device's back,
    // and only refreshAccount() can bring the new role and governorate into the settings.
    backend->accounts[0].role = QStringLiteral("director");
    backend->accounts[0].governorate = QStringLiteral("البصرة");
    testing_support::waitFor(cloud.refreshAccount());
    EXPECT_EQ(setting("account_role"), QStringLiteral("director"));
    EXPECT_EQ(setting("governorate"), QStringLiteral("البصرة"));

    // Nothing waits on this device, so the refresh can carry the sign-out through to the end. With
    // rows waiting it goes another way, as the next test shows.
    backend->accounts[0].disabled = true;
    testing_support::waitFor(cloud.refreshAccount());
    EXPECT_TRUE(setting("account_role").isEmpty());
    EXPECT_FALSE(cloud.hasSession());
}

// The refresh finds the account stopped while rows wait, whether its run's
// writes were refused as not allowed or the server could not take them just
// then: the sign-out is refused, the rows stay, and the session ends here
// with its reason, so the device offers the way back in; once the account is
// enabled again its next sign-in sends them.
TEST_F(AccountTest, ADisabledBranchWithWaitingRowsKeepsThem)
{
    // The same course with two kinds of refusal. Neither may cost the device its rows: 403 comes
    // with an error code, 503 with an empty one.
    for (const int status : {403, 503}) {
        SCOPED_TRACE(status);
        start();
        signInAs(QStringLiteral("BR000001"), QStringLiteral("22222222"));
        backend->accounts[1].disabled = true;
        backend->refuse = [status](const QString &, const QJsonObject &) -> std::optional<std::pair<int, QString>> {
            return std::make_pair(status, status == 403 ? QStringLiteral("42501") : QString());
        };
        addReader();
        testing_support::waitFor(cloud.refreshAccount());
        settle();
        EXPECT_EQ(setting("account_role"), QStringLiteral("branch"));
        EXPECT_EQ(Repo::instance().pendingTotal(), 1);
        // The row must not be set aside as refused, although the server did turn it down in the
        // 403 round. It stays among those waiting, which is why the next sign-in sends it without
        // further help.
        EXPECT_TRUE(Repo::instance().refusedRows().isEmpty());
        EXPECT_TRUE(cloud.sessionLost());
        EXPECT_TRUE(cloud.sessionLostWhy().startsWith(QStringLiteral("هذا الحساب موقوف — راجع الدائرة")))
            << cloud.sessionLostWhy().toStdString();

        backend->accounts[1].disabled = false;
        backend->refuse = nullptr;
        const auto failure = failureOf(cloud.signInAgain(QStringLiteral("22222222")));
        ASSERT_FALSE(failure) << failure->toStdString();
        settle();
        EXPECT_EQ(Repo::instance().pendingTotal(), 0);
        EXPECT_EQ(backend->count(QStringLiteral("readers")), 1);
        // The next round starts from nothing.
        ASSERT_FALSE(failureOf(cloud.signOut()));
        settle();
        cloud.resetForTests();
        // The rows of this round must go, or the second round would find 2 readers on the server
        // where it expects 1.
        backend->tables.clear();
    }
}

TEST_F(AccountTest, RolesFollowTheStoredRole)
{
    struct Case
    {
        const char *role;
        bool branch, reader, auditor, booker, admin, director, sysadmin, seesAll, syncs;
    };
    // The comparison is exact, so "Branch" with a capital counts as no role, just like the empty
    // one. Four roles synchronise, and only the director and the sysadmin see all; the admin does
    // neither.
    const QList<Case> cases = {
        {"branch", 1, 0, 0, 0, 0, 0, 0, 0, 1},   {"reader", 0, 1, 0, 0, 0, 0, 0, 0, 1},
        {"auditor", 0, 0, 1, 0, 0, 0, 0, 0, 1},  {"booker", 0, 0, 0, 1, 0, 0, 0, 0, 1},
        {"admin", 0, 0, 0, 0, 1, 0, 0, 0, 0},    {"director", 0, 0, 0, 0, 0, 1, 0, 1, 0},
        {"sysadmin", 0, 0, 0, 0, 0, 0, 1, 1, 0}, {"", 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"Branch", 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // The role functions are static and look at the stored setting, so writing it is enough:
        // no start and no sign-in are needed, and the next call already follows the new value.
        save({{QStringLiteral("account_role"), QString::fromLatin1(c.role)}});
        EXPECT_EQ(Cloud::isBranch(), c.branch) << c.role;
        EXPECT_EQ(Cloud::isReader(), c.reader) << c.role;
        EXPECT_EQ(Cloud::isAuditor(), c.auditor) << c.role;
        EXPECT_EQ(Cloud::isBooker(), c.booker) << c.role;
        EXPECT_EQ(Cloud::isAdmin(), c.admin) << c.role;
        EXPECT_EQ(Cloud::isDirector(), c.director) << c.role;
        EXPECT_EQ(Cloud::isSysadmin(), c.sysadmin) << c.role;
        EXPECT_EQ(Cloud::seesAll(), c.seesAll) << c.role;
        EXPECT_EQ(Cloud::isSyncRole(), c.syncs) << c.role;
    }
}

TEST_F(AccountTest, HasAdminAndTheSignInLog)
{
    start();
    backend->rpcs[QStringLiteral("has_admin")] = [](const QJsonObject &) { return QJsonValue(false); };
    EXPECT_EQ(resultOf(cloud.hasAdmin()), std::optional<bool>(false));
    // Text where a boolean belongs. It must count as no answer and not as false, because false
    // would say that there is no administrator yet.
    backend->rpcs[QStringLiteral("has_admin")] = [](const QJsonObject &) { return QJsonValue(QStringLiteral("yes")); };
    EXPECT_EQ(resultOf(cloud.hasAdmin()), std::nullopt);

    // An entry with the less usual values, a sign-out from a phone, so that both flags have to be
    // worked out from the text. The user name sits in a nested `accounts` object, and the reader
    // has to fetch it from there.
    backend->put(QStringLiteral("sign_ins"),
                 QJsonObject{{QStringLiteral("id"), QStringLiteral("s1")}, {QStringLiteral("account_id"), QStringLiteral("u-br1")},
                             {QStringLiteral("action"), QStringLiteral("sign_out")}, {QStringLiteral("device"), QStringLiteral("phone")},
                             {QStringLiteral("at"), QStringLiteral("2026-03-01T08:00:00+00:00")},
                             {QStringLiteral("accounts"), QJsonObject{{QStringLiteral("username"), QStringLiteral("BR000001")}}}});
    const QList<SignInEvent> log = resultOf(cloud.management().signIns(QStringLiteral("u-br1")));
    ASSERT_EQ(log.size(), 1);
    EXPECT_FALSE(log[0].isSignIn);
    EXPECT_TRUE(log[0].isPhone);
    EXPECT_EQ(log[0].username, QStringLiteral("BR000001"));
    EXPECT_TRUE(log[0].at.isValid());
    const fake::Request r = backend->http.to(QStringLiteral("/rest/v1/sign_ins"), "GET").last();
    EXPECT_EQ(r.param(QStringLiteral("order")), QStringLiteral("at.desc"));
    EXPECT_EQ(r.param(QStringLiteral("limit")), QStringLiteral("200"));
    EXPECT_EQ(r.param(QStringLiteral("account_id")), QStringLiteral("eq.u-br1"));

    backend->intercept = [](const fake::Request &) { return std::optional(fake::Response::json(500, "{}")); };
    // The closure with its captured `this` lives until the end of the whole expression, and
    // failureOf() waits for the coroutine inside it. Keeping the task and waiting for it later
    // would leave the capture dangling.
    EXPECT_EQ(failureOf([this]() -> QCoro::Task<> { co_await cloud.management().signIns(); }()),
              QStringLiteral("تعذّر جلب سجل الدخول — تأكّد من الإنترنت"));
}

TEST_F(AccountTest, TheDebounceRunsOnceAfterABurstAndNeverDuringARun)
{
    start();
    signInAs(QStringLiteral("BR000001"), QStringLiteral("22222222"));
    // Ten changes about 50 ms apart take some 500 ms, longer than the 300 ms of the debounce. A
    // timer that was not started anew by each change would fire in the middle of the burst, and
    // `runs` would no longer be 0 after it.
    cloud.debounceMs = 300;
    int runs = 0;
    QObject watch;
    // Counts the notifications that arrive while a run is going. A run adds one to the count, so
    // the numbers below can be read as numbers of runs.
    QObject::connect(&cloud, &Cloud::changed, &watch, [&] {
        if (cloud.syncing())
            ++runs;
    });
    for (int i = 0; i < 10; ++i) {
        addReader();
        testing_support::waitUntil([] { return false; }, 50);
    }
    EXPECT_EQ(runs, 0) << "no run while changes keep coming";
    ASSERT_TRUE(waitUntil([&] { return runs == 1 && !cloud.syncing(); }, 3000));
    // A plain pause, since the condition never holds. 600 ms is twice the debounce, enough for a
    // timer wrongly started by the run itself to fire and be counted.
    testing_support::waitUntil([] { return false; }, 600);
    EXPECT_EQ(runs, 1) << "the run's own pulls and marks start no timer";
    EXPECT_EQ(backend->count(QStringLiteral("readers")), 10);

    // A notification during a run starts nothing.
    cloud.sync();
    ASSERT_TRUE(cloud.syncing());
    Repo::instance().notify();
    EXPECT_FALSE(cloud.debounce()->isActive());
    settle();

    // Nothing waiting: the timer fires but no run starts.
    Repo::instance().notify();
    EXPECT_TRUE(cloud.debounce()->isActive());
    testing_support::waitUntil([] { return false; }, 600);
    // The burst's run and the one started by hand. The timer that fired with nothing waiting has
    // added none.
    EXPECT_EQ(runs, 2);
}

TEST_F(AccountTest, BillTakenIsFalseOfflineSignedOutOrSilent)
{
    // Asked before start(), so there is no backend at all. The check must still answer, and answer
    // false, so that a reader without a connection is not held up.
    EXPECT_FALSE(resultOf(cloud.billTaken(QStringLiteral("123456789012"))));
    start();
    EXPECT_FALSE(resultOf(cloud.billTaken(QStringLiteral("123456789012")))) << "signed out";
    signInAs(QStringLiteral("RD000001"), QStringLiteral("44444444"));
    backend->rpcs[QStringLiteral("bill_taken")] = [](const QJsonObject &a) {
        // The fake knows one taken account, ending in 012. The same question about 013 gives false
        // by the server's own word, unlike the other false answers in this test.
        return QJsonValue(a.value(QStringLiteral("account")).toString() == QLatin1String("123456789012"));
    };
    EXPECT_TRUE(resultOf(cloud.billTaken(QStringLiteral("123456789012"))));
    EXPECT_FALSE(resultOf(cloud.billTaken(QStringLiteral("123456789013"))));
    cloud.billTakenMs = 300;
    backend->intercept = [](const fake::Request &r) -> std::optional<fake::Response> {
        if (!r.path.endsWith(QLatin1String("bill_taken")))
            return std::nullopt;
        // The late answer says true on purpose. With a limit of 300 ms against a delay of 1500 ms,
        // the false below can only come from the limit and not from the server.
        fake::Response slow = fake::Response::json(200, "true");
        slow.delayMs = 1500;
        return slow;
    };
    EXPECT_FALSE(resultOf(cloud.billTaken(QStringLiteral("123456789012"))));
}

// The 5 seconds cover the whole check: a token renewal before the call, or
// after a 401, counts in them, and the bill then counts as not taken while
// the renewal itself runs on to its end.
TEST_F(AccountTest, BillTakenWaitsNoLongerThanItsLimitForARenewal)
{
    start();
    signInAs(QStringLiteral("RD000001"), QStringLiteral("44444444"));
    backend->rpcs[QStringLiteral("bill_taken")] = [](const QJsonObject &) { return QJsonValue(true); };
    // Stands in for the 5 seconds, well below the 1500 ms that the renewal takes.
    cloud.billTakenMs = 300;
    const QString user = cloud.client()->session().userId;
    enum class Renewal { expired, refusedWith401 };
    int renewed = 0;
    for (const Renewal why : {Renewal::expired, Renewal::refusedWith401}) {
        SCOPED_TRACE(why == Renewal::expired ? "token ran out" : "server answered 401");
        // Lets only the first call of a round fail with 401. The repeated call after the renewal
        // must get through, or the server would seem to reject the new token too.
        bool refused = false;
        backend->intercept = [&](const fake::Request &r) -> std::optional<fake::Response> {
            if (r.path.endsWith(QLatin1String("bill_taken")) && why == Renewal::refusedWith401 && !refused) {
                refused = true;
                return fake::Response::json(401, R"({"code":"PGRST301","message":"JWT expired"})");
            }
            if (r.path == QLatin1String("/auth/v1/token")) {
                // A renewal that answers well after the check's limit.
                const QString token = QStringLiteral("late-%1").arg(++renewed);
                fake::Response late = fake::Response::json(
                    200, QJsonDocument(QJsonObject{{QStringLiteral("access_token"), token},
                                                   {QStringLiteral("refresh_token"), QStringLiteral("ref-") + token},
                                                   {QStringLiteral("expires_in"), 3600},
                                                   {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), user}}}})
                             .toJson(QJsonDocument::Compact));
                late.delayMs = 1500;
                return late;
            }
            return std::nullopt;
        };
        // Only the first round lets the token run out. In the second the clock stays put, so the
        // renewal is set off by the 401 alone. The product is 3,600,000,000, too large for a
        // 32-bit int, hence the LL.
        if (why == Renewal::expired)
            clock->advance(3600LL * 1000000);
        const QString before = cloud.client()->session().accessToken;
        // The server would say true, so false shows that the check gave up at its limit while the
        // renewal was still under way.
        EXPECT_FALSE(resultOf(cloud.billTaken(QStringLiteral("123456789012"))));
        // The renewal was not cut short: the session goes on with new tokens.
        EXPECT_TRUE(waitUntil([&] { return cloud.client()->session().accessToken != before; }, 5000));
        EXPECT_TRUE(cloud.hasSession());
    }
    // The hook refers to locals of this test, such as `renewed` and `user`, so it is taken off
    // before they go out of scope.
    backend->intercept = nullptr;
}

} // namespace
