/*
 * Runs the accounts function, the password sign-in and the table reads as one chain, where each
 * step needs what an earlier one returned. The bootstrap answers a user name and code, signIn
 * turns them into a token, and that token creates the branch whose own name and code are signed in
 * next. The steps cannot be reordered: has_admin must be false before the bootstrap and true after
 * it. The exact counts of branches and accounts also rely on a database that nothing else has
 * filled.
 */
#include "backend_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace testing_support;

// The first run of a fresh backend through plain HTTP calls, as the program
// makes them: no admin yet, bootstrap, sign in as that admin, create a
// branch, sign in as the branch and read what it may.
class AccountsFlowTest : public BackendTest
{
protected:
    static HeaderList as(const QByteArray &token) { return {{"Authorization", "Bearer " + token}}; }
    // Users type a name, but the sign-in endpoint wants an email address, so one is built: " Ab "
    // becomes "ab@" and the sign-in domain.
    QJsonObject signIn(const QString &username, const QString &code)
    {
        const QString email = username.trimmed().toLower() + "@" + backend().signinDomain();
        const HttpReply r = httpCall("POST", "/auth/v1/token?grant_type=password", {},
                                     QJsonDocument(QJsonObject{{"email", email}, {"password", code}}).toJson());
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        // After a failure the caller goes on with whatever object came back.
        EXPECT_EQ(r.status, 200) << r.body.constData();
        return r.object();
    }
};

TEST_F(AccountsFlowTest, FirstAdministratorThenABranch)
{
    // The cast to regprocedure raises an error when no such function exists, so the statement
    // itself fails and the test is skipped.
    if (!backend().sql("SELECT 'private.accounts_entry(uuid,jsonb)'::regprocedure"))
        GTEST_SKIP() << "no accounts entry in this schema";

    // Asked without a bearer token, since nobody can be signed in yet. The answer is a bare JSON
    // value, so the body is compared as text.
    EXPECT_EQ(httpCall("POST", "/rest/v1/rpc/has_admin", {}, "{}").body, "false");
    const HttpReply boot = httpCall("POST", "/functions/v1/accounts", {}, R"({"action":"bootstrap"})");
    ASSERT_EQ(boot.status, 200) << boot.body.constData();
    const QString adminName = boot.object().value("username").toString();
    const QString adminCode = boot.object().value("code").toString();
    ASSERT_FALSE(adminName.isEmpty());
    ASSERT_EQ(adminCode.size(), 8);
    EXPECT_EQ(httpCall("POST", "/rest/v1/rpc/has_admin", {}, "{}").body, "true");

    // Only once.
    const HttpReply again = httpCall("POST", "/functions/v1/accounts", {}, R"({"action":"bootstrap"})");
    // The exact status is left open; what counts is a refusal that carries an error text.
    EXPECT_GE(again.status, 400);
    EXPECT_FALSE(again.object().value("error").toString().isEmpty());

    const QJsonObject admin = signIn(adminName, adminCode);
    const QByteArray adminToken = admin.value("access_token").toString().toLatin1();
    const QString adminId = admin.value("user").toObject().value("id").toString();
    // This Accept type asks for a single object in place of an array, and the request fails unless
    // exactly one row matches. That is why the answer is read with object().
    HttpReply me = httpCall(
        "GET",
        "/rest/v1/accounts?select=" +
            enc("id, username, role, disabled, branch_id, governorate, reader_id, branches(name, governorate)") +
            "&id=eq." + adminId,
        {{"Authorization", "Bearer " + adminToken}, {"Accept", "application/vnd.pgrst.object+json"}});
    ASSERT_EQ(me.status, 200) << me.body.constData();
    EXPECT_EQ(me.object().value("role").toString(), "admin");
    EXPECT_EQ(me.object().value("username").toString(), adminName);
    // The key has to be there with the value null: for a missing key QJsonValue is undefined and
    // isNull() is false.
    EXPECT_TRUE(me.object().value("branches").isNull());

    const HttpReply created =
        httpCall("POST", "/functions/v1/accounts", as(adminToken),
                 QJsonDocument(QJsonObject{{"action", "create_branch"}, {"name", "فرع الاختبار"}}).toJson());
    ASSERT_EQ(created.status, 200) << created.body.constData();
    const QJsonObject branch =
        signIn(created.object().value("username").toString(), created.object().value("code").toString());
    const QByteArray branchToken = branch.value("access_token").toString().toLatin1();

    // No id filter here, unlike the administrator's read: the single row shows that a branch is
    // given its own account only. Without the Accept header the answer is an array.
    me = httpCall("GET", "/rest/v1/accounts?select=" + enc("id, role, branch_id, branches(name, governorate)"),
                  as(branchToken));
    ASSERT_EQ(me.status, 200) << me.body.constData();
    const QJsonArray mine = QJsonDocument::fromJson(me.body).array();
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine[0].toObject().value("role").toString(), "branch");
    EXPECT_EQ(mine[0].toObject().value("branches").toObject().value("name").toString(), "فرع الاختبار");

    // The admin sees the branch with its accounts embedded; nobody but the
    // program administrator reads kept codes.
    const HttpReply branches =
        httpCall("GET",
                 "/rest/v1/branches?select=" + enc("id, name, governorate, monthly_cycle, accounts(disabled, role)") +
                     "&order=name.desc.nullslast",
                 as(adminToken));
    ASSERT_EQ(branches.status, 200) << branches.body.constData();
    const QJsonArray list = QJsonDocument::fromJson(branches.body).array();
    ASSERT_EQ(list.size(), 1);
    // The one embedded account is the branch's own; the administrator belongs to no branch and so
    // is not counted.
    EXPECT_EQ(list[0].toObject().value("accounts").toArray().size(), 1);
    for (const QByteArray &token : {adminToken, branchToken}) {
        const HttpReply codes = httpCall("GET", "/rest/v1/account_codes?select=account_id,code", as(token));
        // A refusal and an empty list are both accepted: any status but 200 is mapped to "[]", so
        // only a 200 that returns rows fails.
        EXPECT_EQ(codes.status == 200 ? codes.body : QByteArray("[]"), "[]");
    }

    // The sign-in log takes the device's own row, and reads back with the user name embedded.
    const QByteArray log = QJsonDocument(QJsonObject{{"account_id", adminId},
                                                     {"action", "sign_in"},
                                                     {"device", "computer"},
                                                     {"device_name", "PC-1"},
                                                     {"app_version", "1.0.0 (26)"}})
                               .toJson();
    EXPECT_EQ(httpCall("POST", "/rest/v1/sign_ins", as(adminToken), log).status, 201);
    const HttpReply signIns = httpCall(
        "GET", "/rest/v1/sign_ins?select=" + enc("*, accounts(username)") + "&order=at.desc&limit=200", as(adminToken));
    ASSERT_EQ(signIns.status, 200) << signIns.body.constData();
    const QJsonArray events = QJsonDocument::fromJson(signIns.body).array();
    ASSERT_FALSE(events.isEmpty());
    // The posted row holds only the account id, so the name can come only from the embedded
    // account. Newest first puts the latest sign-in at index 0.
    EXPECT_EQ(events[0].toObject().value("accounts").toObject().value("username").toString(), adminName);
}
