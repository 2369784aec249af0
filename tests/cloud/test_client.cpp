// The HTTP client on its own: how answers, refusals, silence and a dead
// port come out, what a PATCH reports, and the token's renewal.
#include "cloud_fixture.h"
#include "wait_for.h"

#include "data/cloud/backend_client.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <functional>

using namespace cloudtest;

namespace {

// A failure flattened into plain values, so that tests can check it with EXPECT lines. After a
// success the other fields keep their defaults, and kind then still reads Network, so failed has
// to be looked at first.
struct Outcome
{
    bool failed = false;
    BackendError::Kind kind = BackendError::Kind::Network;
    int status = 0;
    QString code;
    QString message;
};

// Catches BackendError alone; another exception passes on to whoever awaits the task. The rows of
// a successful select are dropped. The coroutine keeps the bare pointer across its suspension, so
// the client must outlive the task.
QCoro::Task<Outcome> attemptSelect(BackendClient *client)
{
    Outcome o;
    try {
        co_await client->select(QStringLiteral("readers"), QUrlQuery());
    } catch (const BackendError &e) {
        o.failed = true;
        o.kind = e.kind();
        o.status = e.status();
        o.code = e.code();
        o.message = e.message();
    }
    co_return o;
}

// Adds nothing to CloudTest; a suite name of its own lets these tests be picked with a gtest
// filter.
class ClientTest : public CloudTest
{
};

TEST_F(ClientTest, AnswersAndRefusalsMapToKindStatusAndCode)
{
    struct Case
    {
        const char *name;
        int status;
        QByteArray body;
        bool failed;
        // Compared for failed cases only, so the 0 of the "rows" case is a filler.
        int wantStatus;
        QString code;
        QString message;
    };
    // The refusals come in several shapes. In "auth style" the text error_code wins over the
    // numeric code 400. An error next to an error_description is the code, but an error standing
    // alone is the message and leaves the code empty. A body that is not JSON becomes the message
    // as it stands.
    const QList<Case> cases = {
        {"rows", 200, R"([{"id":"a"}])", false, 0, {}, {}},
        {"table refusal", 409, R"({"code":"23505","message":"duplicate key","details":null})", true, 409,
         QStringLiteral("23505"), QStringLiteral("duplicate key")},
        {"check refusal", 400, R"({"code":"23514","message":"violates check"})", true, 400, QStringLiteral("23514"),
         QStringLiteral("violates check")},
        {"auth style", 400, R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login"})", true, 400,
         QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login")},
        {"old auth style", 400, R"({"error":"invalid_grant","error_description":"bad"})", true, 400,
         QStringLiteral("invalid_grant"), QStringLiteral("bad")},
        {"function error", 403, R"({"error":"غير مسموح"})", true, 403, {}, QStringLiteral("غير مسموح")},
        {"not json", 502, "Bad Gateway", true, 502, {}, QStringLiteral("Bad Gateway")},
    };
    for (const Case &c : cases) {
        // A filled optional answers in the backend's place, whatever the request was. The lambda
        // refers to this turn's case, which is fine because the call is finished before the turn
        // ends and the next turn sets a new lambda.
        backend->intercept = [&](const fake::Request &) { return std::optional(fake::Response::json(c.status, c.body)); };
        BackendClient client(config());
        const Outcome o = resultOf(attemptSelect(&client));
        EXPECT_EQ(o.failed, c.failed) << c.name;
        // After a success kind is still the default Network, so the Server check below would fail.
        if (!c.failed)
            continue;
        EXPECT_EQ(o.kind, BackendError::Kind::Server) << c.name;
        EXPECT_EQ(o.status, c.wantStatus) << c.name;
        EXPECT_EQ(o.code, c.code) << c.name;
        EXPECT_EQ(o.message, c.message) << c.name;
    }
}

TEST_F(ClientTest, SilenceIsATimeOutAndADeadPortANetworkFailure)
{
    backend->intercept = [](const fake::Request &) {
        fake::Response r = fake::Response::json(200, "[]");
        // Far longer than the limits of 300 set below, so the client gives up before the answer, a
        // good one, is due.
        r.delayMs = 2000;
        return std::optional(r);
    };
    BackendClient slow(config());
    slow.timeouts = Timeouts{300, 300, 300};
    const Outcome t = resultOf(attemptSelect(&slow));
    EXPECT_TRUE(t.failed);
    EXPECT_EQ(t.kind, BackendError::Kind::Timeout);

    QTcpServer probe;
    // Port 0 lets the system choose a free port, so the test does not depend on a fixed number
    // being unused.
    probe.listen(QHostAddress::LocalHost, 0);
    BackendConfig dead = config();
    dead.url = QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort());
    // The order matters: the port is read while the probe still listens, because a closed server
    // reports 0, and the probe is closed before the call, because a listening one would accept the
    // connection instead of refusing it.
    probe.close();
    BackendClient gone(dead);
    const Outcome n = resultOf(attemptSelect(&gone));
    EXPECT_TRUE(n.failed);
    EXPECT_EQ(n.kind, BackendError::Kind::Network);
    EXPECT_FALSE(n.failed && n.kind == BackendError::Kind::Server);
}

// Every kind of call gives up on a silent server within its own limits, and
// says it timed out: none waits for the server to make up its mind.
TEST_F(ClientTest, EveryCallEndsWithinItsLimitsOnASilentServer)
{
    backend->intercept = [](const fake::Request &) {
        fake::Response r = fake::Response::json(200, "[]");
        // Must stay above the 3000 ms bound checked at the end of the loop: a call that sat out
        // the whole delay then fails on time as well as on kind.
        r.delayMs = 8000;
        return std::optional(r);
    };
    struct Case
    {
        const char *name;
        // The client is passed by reference into a coroutine, so it has to live until the returned
        // task has ended. The lambdas in the table capture nothing and so leave no closure state
        // to keep alive.
        std::function<QCoro::Task<>(BackendClient &)> call;
    };
    const QList<Case> calls = {
        {"select", [](BackendClient &c) -> QCoro::Task<> { co_await c.select(QStringLiteral("readers"), QUrlQuery()); }},
        {"upsert", [](BackendClient &c) -> QCoro::Task<> {
             // A local of the coroutine lives in its frame, so the rows and the task are still
             // there while the call is suspended.
             QJsonArray rows;
             rows.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("a")}});
             auto task = c.upsertRows(QStringLiteral("readers"), rows, QStringLiteral("id"));
             co_await task;
         }},
        {"update", [](BackendClient &c) -> QCoro::Task<> {
             QUrlQuery f;
             f.addQueryItem(QStringLiteral("id"), QStringLiteral("eq.a"));
             QJsonObject gone;
             gone.insert(QStringLiteral("deleted"), true);
             auto task = c.update(QStringLiteral("readers"), f, gone);
             co_await task;
         }},
        {"rpc", [](BackendClient &c) -> QCoro::Task<> { co_await c.rpc(QStringLiteral("escalate_warnings")); }},
        {"function", [](BackendClient &c) -> QCoro::Task<> {
             QJsonObject body;
             body.insert(QStringLiteral("action"), QStringLiteral("bootstrap"));
             auto task = c.functionReply(QStringLiteral("accounts"), body);
             co_await task;
         }},
        {"sign-in", [](BackendClient &c) -> QCoro::Task<> {
             co_await c.signInWithPassword(QStringLiteral("a@example.invalid"), QStringLiteral("12345678"));
         }},
    };
    for (const Case &c : calls) {
        const char *name = c.name;
        BackendClient client(config());
        client.timeouts = Timeouts{300, 300, 300};
        QElapsedTimer t;
        t.start();
        // Empty means that nothing was thrown, so a call that wrongly succeeds cannot pass for a
        // timeout.
        std::optional<BackendError::Kind> kind;
        // A coroutine lambda reads its captures from the closure object, not from its own frame.
        // Giving it a name keeps that object alive until waitFor returns.
        const auto attempt = [&]() -> QCoro::Task<> {
            try {
                co_await c.call(client);
            } catch (const BackendError &e) {
                kind = e.kind();
            }
        };
        testing_support::waitFor(attempt());
        EXPECT_EQ(kind, std::optional(BackendError::Kind::Timeout)) << name;
        // Three limits of 300 make 900 even if spent one after another, so 3000 leaves room for a
        // busy machine and still lies well under the server's 8000 ms.
        EXPECT_LT(t.elapsed(), 3000) << name << " waited past its limits";
    }
}

TEST_F(ClientTest, RequestsCarryTheKeyAndTheSessionToken)
{
    BackendClient client(config());
    testing_support::waitFor(client.signInWithPassword(QStringLiteral("br000001@example.test"), QStringLiteral("22222222")));
    ASSERT_TRUE(client.hasSession());
    EXPECT_EQ(client.session().userId, QStringLiteral("u-br1"));
    // How the select ends is of no interest here, only the headers it was sent with.
    resultOf(attemptSelect(&client));
    // The sign-in left requests of its own in the list, so the select's is the last one.
    const fake::Request last = backend->http.requests.last();
    EXPECT_EQ(last.headers.value("apikey"), QByteArray("publishable-test-key"));
    EXPECT_EQ(last.headers.value("authorization"), "Bearer " + client.session().accessToken.toUtf8());
}

TEST_F(ClientTest, AnExpiredTokenIsRenewedOnceAndTheCallRepeated)
{
    BackendClient client(config());
    testing_support::waitFor(client.signInWithPassword(QStringLiteral("br000001@example.test"), QStringLiteral("22222222")));
    const QString first = client.session().accessToken;
    int sessionChanges = 0;
    // Connected after the sign-in, so that the count holds just the change made by the renewal.
    QObject::connect(&client, &BackendClient::sessionChanged, [&] { ++sessionChanges; });
    bool once = true;
    backend->intercept = [&](const fake::Request &r) -> std::optional<fake::Response> {
        // The first request for readers gets the 401 and flips the flag. The renewal goes to
        // another path, and the repeated select finds the flag down, so both reach the backend's
        // own handling.
        if (r.path == QLatin1String("/rest/v1/readers") && once) {
            once = false;
            return fake::Response::json(401, R"({"code":"PGRST301","message":"JWT expired"})");
        }
        return std::nullopt;
    };
    const Outcome o = resultOf(attemptSelect(&client));
    EXPECT_FALSE(o.failed) << o.message.toStdString();
    EXPECT_NE(client.session().accessToken, first);
    EXPECT_EQ(sessionChanges, 1);
    // Two requests: the one answered with 401 and its repetition under the new token.
    EXPECT_EQ(backend->http.to(QStringLiteral("/rest/v1/readers")).size(), 2);
}

TEST_F(ClientTest, AnUpdateTellsWhetherItReachedARow)
{
    backend->put(QStringLiteral("reader_days"), QJsonObject{{QStringLiteral("id"), QStringLiteral("d1")}});
    BackendClient client(config());
    // Gives the number of rows the update reached. The id goes into the filter, so "d1" is sent as
    // id=eq.d1.
    auto reached = [&](const QString &id) {
        QUrlQuery f;
        f.addQueryItem(QStringLiteral("id"), QStringLiteral("eq.") + id);
        return resultOf(client.update(QStringLiteral("reader_days"), f, QJsonObject{{QStringLiteral("status"), QStringLiteral("cashbox")}}));
    };
    EXPECT_EQ(reached(QStringLiteral("d1")), 1);
    // A filter that matches nothing is not an error: the update succeeds and reports 0.
    EXPECT_EQ(reached(QStringLiteral("nope")), 0);
    // Still one row, so the update for the unknown id did not create one.
    EXPECT_EQ(backend->count(QStringLiteral("reader_days")), 1);
}

} // namespace

namespace {

TEST_F(ClientTest, FilterValuesReachTheServerAsWritten)
{
    BackendClient client(config());
    // Each value breaks in its own way when sent unescaped: the + of the time zone can be read as
    // a space, & and = would start a second parameter and # would cut the query off, "50%25 off"
    // would arrive as "50% off", and the last has letters outside ASCII.
    for (const QString &value : {QStringLiteral("2026-03-05T09:00:00.123456+00:00"), QStringLiteral("a&b=c#d"),
                                 QStringLiteral("50%25 off"), QStringLiteral("بغداد الكرخ")}) {
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("name"), BackendClient::filter("eq", value));
        resultOf(client.select(QStringLiteral("readers"), q));
        EXPECT_EQ(backend->http.requests.last().param(QStringLiteral("name")), QStringLiteral("eq.") + value)
            << value.toStdString();
        // Catches a value that split: a bare "a&b=c#d" would arrive as name=eq.a and a second item
        // b=c.
        EXPECT_EQ(backend->http.requests.last().query.queryItems().size(), 1) << value.toStdString();
    }
}

} // namespace

namespace {

TEST_F(ClientTest, ParallelCallsWithAnExpiredTokenRenewItOnce)
{
    BackendClient client(config());
    testing_support::waitFor(client.signInWithPassword(QStringLiteral("br000001@example.test"), QStringLiteral("22222222")));
    Session old = client.session();
    // The clock counts microseconds and expiresAt seconds, hence the division; minus 10 puts the
    // end ten seconds into the past.
    old.expiresAt = clock->nowMicros() / 1000000 - 10; // ran out while the program was closed
    client.restoreSession(old);
    // A refresh token serves once: a second use would end the session.
    int renewals = 0;
    backend->intercept = [&](const fake::Request &r) -> std::optional<fake::Response> {
        // The count stands last in the condition, so && reaches it for refresh requests alone. The
        // first makes it 1 and goes on to the backend; a second would make it 2 and be refused.
        if (r.path == QLatin1String("/auth/v1/token") && r.param(QStringLiteral("grant_type")) == QLatin1String("refresh_token")
            && ++renewals > 1)
            return fake::Response::json(400, R"({"error_code":"refresh_token_already_used","msg":"used"})");
        return std::nullopt;
    };
    // A QCoro task starts running when it is called, so both selects are under way before either
    // is waited for. Waiting for the first before starting the second would test nothing parallel.
    auto a = attemptSelect(&client);
    auto b = attemptSelect(&client);
    const Outcome first = resultOf(std::move(a));
    const Outcome second = resultOf(std::move(b));
    EXPECT_FALSE(first.failed) << first.message.toStdString();
    EXPECT_FALSE(second.failed) << second.message.toStdString();
    // Exactly one: 0 would mean that the old token was never renewed, 2 that each call renewed it
    // for itself.
    EXPECT_EQ(renewals, 1);
    EXPECT_TRUE(client.hasSession());
}

} // namespace

namespace {

// A session the server ended: the renewal a 401 asks for is refused, and the
// call fails as the session's end, not as a refusal of what it carried; the
// session is gone, and until the next sign-in nothing goes out anonymously in
// its place.
TEST_F(ClientTest, ARefusedRenewalEndsTheSessionAndNoCallGoesOutWithoutIt)
{
    BackendClient client(config());
    testing_support::waitFor(client.signInWithPassword(QStringLiteral("br000001@example.test"), QStringLiteral("22222222")));
    // The client is not told, so it still holds its session and learns of the end from the answer
    // to the next call.
    backend->endSessions(QStringLiteral("u-br1"));
    const Outcome ended = resultOf(attemptSelect(&client));
    EXPECT_TRUE(ended.failed);
    EXPECT_EQ(ended.kind, BackendError::Kind::Session);
    EXPECT_EQ(ended.code, QStringLiteral("refresh_token_not_found")) << "the auth service's words are kept";
    EXPECT_FALSE(client.hasSession());
    // For a Session error the text is a fixed sentence; the message "x" does not show in it.
    EXPECT_EQ(BackendError(BackendError::Kind::Session, 400, {}, QStringLiteral("x")).text(),
              QStringLiteral("انتهت جلسة الدخول — سجّل الدخول من جديد"));
    // A status of 400 does not make it a refusal: the kind decides, so rows carried by such a call
    // are not taken for rejected ones.
    EXPECT_FALSE(BackendError(BackendError::Kind::Session, 400, {}, {}).refused());

    // Taken after the failed renewal, whose requests are in the list too, so that a difference can
    // only come from the next call.
    const qsizetype before = backend->http.requests.size();
    const Outcome after = resultOf(attemptSelect(&client));
    EXPECT_EQ(after.kind, BackendError::Kind::Session);
    EXPECT_EQ(backend->http.requests.size(), before) << "nothing was sent without the session";

    testing_support::waitFor(client.signInWithPassword(QStringLiteral("br000001@example.test"), QStringLiteral("22222222")));
    EXPECT_FALSE(resultOf(attemptSelect(&client)).failed) << "a new sign-in works as before";
}

// Whether the auth service still knows the session, by its answer to the
// session's user: known, unknown (the session goes here), or no clear
// answer (the session stays, the failure passes on).
TEST_F(ClientTest, ASessionCheckEndsTheSessionOnlyWhenTheAuthServiceNoLongerKnowsIt)
{
    struct Case
    {
        const char *name;
        int status;
        QByteArray body;
        // Empty when the check is to return without throwing.
        std::optional<BackendError::Kind> thrown;
        // The status alone does not settle it: a 403 with session_not_found ends the session,
        // while a 403 with an HTML page leaves it in place.
        bool kept;
    } cases[] = {
        {"known", 200, R"({"id":"u-br1"})", std::nullopt, true},
        {"session gone", 403, R"({"error_code":"session_not_found","msg":"gone"})", BackendError::Kind::Session, false},
        {"user gone", 403, R"({"error_code":"user_not_found","msg":"gone"})", BackendError::Kind::Session, false},
        {"no token taken", 401, R"({"error_code":"no_authorization","msg":"x"})", BackendError::Kind::Session, false},
        {"a gateway's refusal", 403, "<html>blocked</html>", BackendError::Kind::Server, true},
        {"a fault", 502, "Bad Gateway", BackendError::Kind::Server, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BackendClient client(config());
        testing_support::waitFor(client.signInWithPassword(QStringLiteral("br000001@example.test"), QStringLiteral("22222222")));
        // Set after the sign-in and limited to the user's path, so the other requests are handled
        // by the backend as usual.
        backend->intercept = [&](const fake::Request &r) -> std::optional<fake::Response> {
            if (r.path == QLatin1String("/auth/v1/user"))
                return fake::Response::json(c.status, c.body);
            return std::nullopt;
        };
        std::optional<BackendError::Kind> thrown;
        // Named for the same reason as attempt above: the closure must outlive the suspended
        // coroutine.
        const auto check = [&]() -> QCoro::Task<> {
            try {
                co_await client.checkSession();
            } catch (const BackendError &e) {
                thrown = e.kind();
            }
        };
        testing_support::waitFor(check());
        EXPECT_EQ(thrown, c.thrown);
        EXPECT_EQ(client.hasSession(), c.kept);
        // The lambda refers to this turn's case, and the next turn signs in before it sets its
        // own, so it must not stay behind.
        backend->intercept = nullptr;
    }
}

} // namespace

// The column order of an answer as the backend wrote it, not QJsonObject's
// sorted one; keys of nested values are not columns.
TEST(KeysInOrder, FirstAppearanceInTheText)
{
    struct Case
    {
        const char *json;
        // In the second case the first object gives z and a, and the second adds just m, as a and
        // z are known. In the third, the braces, commas and escaped quotes inside the string of c
        // are text, not structure. An escaped key is listed decoded, and an array inside the outer
        // array gives no columns.
        QStringList keys;
    } cases[] = {
        {R"([{"id":"a","home_amount":1,"agricultural_amount":2}])", {"id", "home_amount", "agricultural_amount"}},
        {R"([{"z":1,"a":2},{"a":3,"m":4,"z":5}])", {"z", "a", "m"}},
        {R"({"b":1,"a":{"inner":1,"x":[{"deep":1}]},"c":"}\",{\"no\":1"})", {"b", "a", "c"}},
        {R"([ { "k\u00e9y" : "v" , "n" : null } ])", {QString::fromUtf8("kéy"), "n"}},
        {R"([])", {}},
        {R"([[{"nested":1}]])", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(keysInOrder(QByteArray(c.json)), c.keys) << c.json;
}
