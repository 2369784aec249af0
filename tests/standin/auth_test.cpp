#include "standin_schema.h"

#include <QDateTime>

using namespace testing_support;

namespace {

HttpReply signIn(const QString &email, const QString &password)
{
    return httpCall("POST", "/auth/v1/token?grant_type=password", {},
                    QJsonDocument(QJsonObject{{"email", email}, {"password", password}}).toJson());
}

HttpReply refresh(const QString &token)
{
    return httpCall("POST", "/auth/v1/token?grant_type=refresh_token", {},
                    QJsonDocument(QJsonObject{{"refresh_token", token}}).toJson());
}

} // namespace

class AuthTest : public StandinTest
{
};

TEST_F(AuthTest, PasswordSignInGivesAWorkingSession)
{
    const HttpReply r = signIn("One@Varnod.Test", "1234"); // the address in any case
    ASSERT_EQ(r.status, 200) << r.body.constData();
    const QJsonObject o = r.object();
    EXPECT_EQ(o.value("token_type").toString(), "bearer");
    EXPECT_EQ(o.value("expires_in").toInt(), 3600);
    EXPECT_NEAR(o.value("expires_at").toDouble(), QDateTime::currentSecsSinceEpoch() + 3600, 60);
    EXPECT_FALSE(o.value("refresh_token").toString().isEmpty());
    EXPECT_EQ(o.value("user").toObject().value("id").toString(), user1);
    EXPECT_EQ(o.value("user").toObject().value("email").toString(), "one@varnod.test");

    const QByteArray access = o.value("access_token").toString().toLatin1();
    const HttpReply me = httpCall("GET", "/auth/v1/user", as(access));
    ASSERT_EQ(me.status, 200) << me.body.constData();
    EXPECT_EQ(me.object().value("id").toString(), user1);
    // The issued token is what the table layer acts on.
    const HttpReply own = httpCall("GET", "/rest/v1/st_accounts?select=username", as(access));
    EXPECT_EQ(own.body, R"([{"username":"ONE"}])");
}

TEST_F(AuthTest, WrongPairsAreInvalidCredentials)
{
    struct Case
    {
        const char *email;
        const char *password;
        const char *code;
    };
    const Case cases[] = {
        {"one@varnod.test", "9999", "invalid_credentials"},
        {"one@varnod.test", "", "invalid_credentials"},
        {"nobody@varnod.test", "1234", "invalid_credentials"},
        {"one@varnod.test' OR '1'='1", "1234", "invalid_credentials"},
        {"", "1234", "validation_failed"},
    };
    for (const Case &c : cases) {
        const HttpReply r = signIn(c.email, c.password);
        EXPECT_EQ(r.status, 400) << c.email;
        EXPECT_EQ(r.object().value("error_code").toString(), c.code) << c.email;
    }
    const HttpReply bad = httpCall("POST", "/auth/v1/token?grant_type=password", {}, "{not json");
    EXPECT_EQ(bad.status, 400);
    const HttpReply other = httpCall("POST", "/auth/v1/token?grant_type=magic", {}, "{}");
    EXPECT_EQ(other.status, 400);
}

TEST_F(AuthTest, RepeatedFailuresLockTheNameOnly)
{
    const QString id = backend().addUser("locked@varnod.test", "24680");
    ASSERT_FALSE(id.isEmpty());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(signIn("locked@varnod.test", QString::number(i)).status, 400);
    // Even the right code is refused while the name is locked.
    const HttpReply locked = signIn("LOCKED@varnod.test", "24680");
    EXPECT_EQ(locked.status, 429) << locked.body.constData();
    EXPECT_EQ(locked.object().value("error_code").toString(), "over_request_rate_limit");
    EXPECT_FALSE(locked.header("Retry-After").isEmpty());
    // Another name is not affected.
    EXPECT_EQ(signIn("two@varnod.test", "5678").status, 200);
}

// Whoever knows a user name must not keep its owner out: the lock holds for
// the address the failures came from; only far more failures from
// everywhere lock the name itself.
TEST_F(AuthTest, FailuresFromOneAddressLockThatAddressOnly)
{
    backend().addUser("owner@varnod.test", "97531");
    const QByteArray wrong = QJsonDocument(QJsonObject{{"email", "owner@varnod.test"}, {"password", "0"}}).toJson();
    const QByteArray right = QJsonDocument(QJsonObject{{"email", "owner@varnod.test"}, {"password", "97531"}}).toJson();
    const QString path = "/auth/v1/token?grant_type=password";
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(httpCallFrom("127.0.0.2", "POST", path, wrong).status, 400) << i;
    EXPECT_EQ(httpCallFrom("127.0.0.2", "POST", path, right).status, 429) << "the guessing address is locked";
    const HttpReply owner = httpCallFrom("127.0.0.3", "POST", path, right);
    EXPECT_EQ(owner.status, 200) << owner.body.constData();
    EXPECT_EQ(signIn("owner@varnod.test", "97531").status, 200) << "and so is the usual one";

    // Spread over many addresses, the name's own ceiling (50) still holds
    // for every address that took part, whatever code it sends now.
    int failures = 5;
    int host = 4;
    for (; failures < 50; ++host)
        for (int i = 0; i < 4 && failures < 50; ++i, ++failures)
            ASSERT_EQ(httpCallFrom(QStringLiteral("127.0.0.%1").arg(host), "POST", path, wrong).status, 400)
                << failures;
    for (const char *guesser : {"127.0.0.4", "127.0.0.9"})
        EXPECT_EQ(httpCallFrom(guesser, "POST", path, right).status, 429) << guesser;
    // An address with no failures of its own (the owner's) still signs in.
    const HttpReply ownerAgain = httpCallFrom("127.0.0.99", "POST", path, right);
    EXPECT_EQ(ownerAgain.status, 200) << ownerAgain.body.constData();
    // A fresh address gets one try past the ceiling: wrong, it is locked out too.
    EXPECT_EQ(httpCallFrom("127.0.0.98", "POST", path, wrong).status, 400);
    EXPECT_EQ(httpCallFrom("127.0.0.98", "POST", path, right).status, 429);
}

TEST_F(AuthTest, SuccessClearsEarlierFailures)
{
    backend().addUser("clears@varnod.test", "1357");
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(signIn("clears@varnod.test", "0").status, 400);
        EXPECT_EQ(signIn("clears@varnod.test", "1357").status, 200) << "round " << round;
    }
}

// Within the reuse interval (10 s) a spent token is a client that lost the
// answer of its refresh; after it, a copy someone else holds.
TEST_F(AuthTest, RefreshTokensRotateAndAReusedOneEndsTheSession)
{
    const HttpReply first = signIn("two@varnod.test", "5678");
    ASSERT_EQ(first.status, 200);
    const QString t1 = first.object().value("refresh_token").toString();
    const HttpReply second = refresh(t1);
    ASSERT_EQ(second.status, 200) << second.body.constData();
    const QString t2 = second.object().value("refresh_token").toString();
    EXPECT_NE(t1, t2);
    EXPECT_EQ(second.object().value("user").toObject().value("id").toString(), user2);
    const QByteArray access2 = second.object().value("access_token").toString().toLatin1();
    EXPECT_EQ(httpCall("GET", "/auth/v1/user", as(access2)).status, 200);

    // Presented again at once, the parent of the current token gets the
    // session's current pair, and the session goes on.
    const HttpReply retry = refresh(t1);
    ASSERT_EQ(retry.status, 200) << retry.body.constData();
    EXPECT_EQ(retry.object().value("refresh_token").toString(), t2);
    const QByteArray access3 = retry.object().value("access_token").toString().toLatin1();
    EXPECT_EQ(httpCall("GET", "/auth/v1/user", as(access3)).status, 200);
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM auth.refresh_tokens WHERE NOT revoked AND session_id = "
                                    "(SELECT session_id FROM auth.refresh_tokens "
                                    "WHERE token_hash = encode(extensions.digest('%1', 'sha256'), 'hex'))")
                         .arg(t2)),
              "1")
        << "no second current token in the session";

    // Past the interval, the spent token is a copy: the session ends.
    ASSERT_TRUE(
        backend().sql(QStringLiteral("UPDATE auth.refresh_tokens SET updated_at = now() - interval '11 seconds' "
                                     "WHERE token_hash = encode(extensions.digest('%1', 'sha256'), 'hex')")
                          .arg(t1)));
    const HttpReply again = refresh(t1);
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(again.object().value("error_code").toString(), "refresh_token_already_used");
    // The replay ended the session: the newer token is gone as well.
    EXPECT_EQ(refresh(t2).status, 400);
    EXPECT_EQ(httpCall("GET", "/auth/v1/user", as(access2)).object().value("error_code").toString(),
              "session_not_found");

    const HttpReply unknown = refresh("no-such-token");
    EXPECT_EQ(unknown.status, 400);
    EXPECT_EQ(unknown.object().value("error_code").toString(), "refresh_token_not_found");
    // Tokens are kept only as digests.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM auth.refresh_tokens WHERE token_hash = '%1'").arg(t2)), "0");
}

TEST_F(AuthTest, LogoutEndsTheSession)
{
    const HttpReply s = signIn("one@varnod.test", "1234");
    ASSERT_EQ(s.status, 200);
    const QByteArray access = s.object().value("access_token").toString().toLatin1();
    const QString rt = s.object().value("refresh_token").toString();
    const HttpReply out = httpCall("POST", "/auth/v1/logout?scope=local", as(access));
    EXPECT_EQ(out.status, 204);
    EXPECT_EQ(refresh(rt).status, 400);
    EXPECT_EQ(httpCall("GET", "/auth/v1/user", as(access)).status, 403);
    // Signing out twice is no error.
    EXPECT_EQ(httpCall("POST", "/auth/v1/logout", as(access)).status, 204);
}

TEST_F(AuthTest, ExpiredForgedAndForeignTokensAreRefused)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QByteArray expired = backend().userToken(user1, -10);
    QByteArray forged = backend().userToken(user1);
    forged.chop(3);
    forged += "AAA";
    const auto b64 = [](const QByteArray &d) {
        return d.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const QByteArray payload =
        b64(QJsonDocument(QJsonObject{{"sub", user1}, {"role", "service_role"}, {"exp", now + 600}})
                .toJson(QJsonDocument::Compact));
    const QByteArray unsignedToken = b64(R"({"alg":"none","typ":"JWT"})") + '.' + payload + '.';
    const QByteArray otherSecret = b64(R"({"alg":"HS256","typ":"JWT"})") + '.' + payload + '.' + b64("x");
    const QByteArray strangeRole = backend().userToken(user1, 600, "postgres");

    struct Case
    {
        const char *what;
        QByteArray token;
        const char *code;
        bool badSignature;
    };
    const Case cases[] = {
        {"expired", expired, "PGRST303", true},        {"forged signature", forged, "PGRST301", true},
        {"alg none", unsignedToken, "PGRST301", true}, {"other secret", otherSecret, "PGRST301", true},
        {"garbage", "abc.def", "PGRST301", true},      {"role outside the three", strangeRole, "PGRST301", false},
    };
    for (const Case &c : cases) {
        const HttpReply r = httpCall("GET", "/rest/v1/st_rows?select=id", as(c.token));
        EXPECT_EQ(r.status, 401) << c.what;
        EXPECT_EQ(r.object().value("code").toString(), c.code) << c.what;
        EXPECT_EQ(httpCall("POST", "/rest/v1/rpc/st_add", as(c.token), R"({"a":1})").status, 401) << c.what;
        EXPECT_EQ(httpCall("POST", "/functions/v1/accounts", as(c.token), R"({"action":"bootstrap"})").status, 401)
            << c.what;
        if (c.badSignature) {
            EXPECT_EQ(httpCall("GET", "/auth/v1/user", as(c.token)).status, 403) << c.what;
        }
    }
    // The publishable key is required on every route, and only that key.
    for (const char *path : {"/rest/v1/st_rows", "/auth/v1/user", "/functions/v1/accounts"}) {
        EXPECT_EQ(httpCall("GET", path, {{"apikey", backend().userToken(user1)}}).status, 401) << path;
        EXPECT_EQ(httpCall("GET", path, {{"apikey", ""}}).status, 401) << path;
    }
}
