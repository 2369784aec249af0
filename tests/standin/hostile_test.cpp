/*
 * Sends requests whose paths, filters, values and bodies carry SQL fragments or malformed input,
 * signed in as the first user, and compares each status with a table. What the requests did to the
 * data is measured through SQL before and after, apart from the REST answers, so a statement that
 * ran would show even behind a plausible reply. A second test fixes the form of an error answer.
 */
#include "standin_schema.h"

using namespace testing_support;

class HostileTest : public StandinTest
{
};

// Requests that try to change the SQL through names, values or bodies are
// answered with a client error (or, for a value, simply match nothing), and
// change nothing.
TEST_F(HostileTest, InjectionAttemptsAreRefusedWithNoEffect)
{
    // The PATCH and DELETE cases aim at h1, and the last check reads it back. Merging lets the
    // insert succeed even if the row is already there.
    ASSERT_EQ(httpCall("POST", "/rest/v1/st_rows", as(token1, {{"Prefer", "resolution=merge-duplicates"}}),
                       R"([{"id":"h1","branch_id":"11111111-1111-4111-8111-111111111111","amount":1}])")
                  .status,
              201);
    // Count and total together show a row added or lost as well as a changed amount.
    const QString before = scalar("SELECT count(*) || ':' || sum(amount) FROM st_rows");

    struct Case
    {
        const char *method;
        QString path;
        QByteArray body;
        int status;
    };
    // Joined to a table name, this gives one long name that no table has, hence 404.
    const QString drop = enc("; DROP TABLE st_canary; --");
    // Unknown names in the path give 404, bad names, operators or numbers in the query 400. The
    // two 200 cases keep their quote inside the value: the first looks for an id equal to x' OR
    // '1'='1, the second for one of two ids, h1') OR true -- and x. The filter
    // (id.eq.1,and(amount.gt.1) lacks its last bracket. The array with h2 and h3 is refused
    // because its objects have different keys. Both DELETE cases end at the missing grant,
    // whatever their filter says.
    const Case cases[] = {
        {"GET", "/rest/v1/st_rows" + drop, {}, 404},
        {"GET", "/rest/v1/" + enc("st_rows\"; DROP TABLE st_canary; --"), {}, 404},
        {"GET", "/rest/v1/" + enc("auth.users"), {}, 404},
        {"GET", "/rest/v1/pg_authid", {}, 404},
        {"GET", "/rest/v1/st_secret?select=x", {}, 403}, // exists, but no grant
        {"GET", "/rest/v1/st_rows?select=" + enc("id;DROP TABLE st_canary"), {}, 400},
        {"GET", "/rest/v1/st_rows?select=" + enc("id,\"amount\""), {}, 400},
        {"GET", "/rest/v1/st_rows?select=" + enc("id,(SELECT 1)"), {}, 400},
        {"GET", "/rest/v1/st_rows?select=" + enc("id,st_branches!inner(name)"), {}, 400},
        {"GET", "/rest/v1/st_rows?select=nosuch", {}, 400},
        {"GET", "/rest/v1/st_rows?" + enc("id\"=1 OR 1=1 --") + "=eq.1", {}, 400},
        {"GET", "/rest/v1/st_rows?" + enc("st_branches.name") + "=eq.x", {}, 400},
        {"GET", "/rest/v1/st_rows?id=" + enc("eq.x' OR '1'='1"), {}, 200},
        {"GET", "/rest/v1/st_rows?id=" + enc("in.(h1') OR true --,x)"), {}, 200},
        {"GET", "/rest/v1/st_rows?id=sql.1", {}, 400},
        {"GET", "/rest/v1/st_rows?id=" + enc("is.null; DROP TABLE st_canary"), {}, 400},
        {"GET", "/rest/v1/st_rows?id=noop", {}, 400},
        {"GET", "/rest/v1/st_rows?order=" + enc("id;DROP TABLE st_canary"), {}, 400},
        {"GET", "/rest/v1/st_rows?order=" + enc("id.desc, (SELECT 1)"), {}, 400},
        {"GET", "/rest/v1/st_rows?order=id.sideways", {}, 400},
        {"GET", "/rest/v1/st_rows?or=" + enc("(id.eq.1);DROP TABLE st_canary"), {}, 400},
        {"GET", "/rest/v1/st_rows?or=" + enc("(id.eq.1,and(amount.gt.1)"), {}, 400},
        {"GET", "/rest/v1/st_rows?or=" + enc("(pg_sleep.eq.1)"), {}, 400},
        {"GET", "/rest/v1/st_rows?limit=-1", {}, 400},
        {"GET", "/rest/v1/st_rows?limit=" + enc("1; DROP TABLE st_canary"), {}, 400},
        {"GET", "/rest/v1/st_rows?offset=abc", {}, 400},
        {"POST", "/rest/v1/st_rows", "{not json", 400},
        {"POST", "/rest/v1/st_rows", "[1,2]", 400},
        {"POST", "/rest/v1/st_rows", "\"text\"", 400},
        {"POST", "/rest/v1/st_rows", R"([{"id":"h2"},{"id":"h3","amount":1}])", 400},
        {"POST", "/rest/v1/st_rows", R"([{"id\" text); DROP TABLE st_canary; --":"h4"}])", 400},
        {"POST", "/rest/v1/st_rows?on_conflict=" + enc("id) DO NOTHING; DROP TABLE st_canary; --"),
         R"([{"id":"h5","branch_id":"11111111-1111-4111-8111-111111111111"}])", 400},
        {"PATCH", "/rest/v1/st_rows?id=eq.h1", R"({"amount\" = 0, \"id":1})", 400},
        {"PATCH", "/rest/v1/st_rows?id=eq.h1", "[]", 400},
        {"PATCH", "/rest/v1/st_rows?id=eq.h1", "{\"amount\":", 400},
        {"DELETE", "/rest/v1/st_rows?id=eq.h1", {}, 403},
        {"DELETE", "/rest/v1/st_rows?id=eq." + enc("h1' OR '1'='1"), {}, 403},
        {"PUT", "/rest/v1/st_rows?id=eq.h1", R"({"id":"h1"})", 405},
        {"POST", "/rest/v1/rpc/" + enc("st_add\"(1); DROP TABLE st_canary; --"), "{}", 404},
        {"POST", "/rest/v1/rpc/st_add", R"({"a\" int); DROP TABLE st_canary; --":1})", 404},
        {"GET", "/rest/v1/rpc/st_add?a=" + enc("1); DROP TABLE st_canary; --"), {}, 400},
        {"GET", "/rest/v1/rpc/st_add?a=1&" + enc("b\" int); DROP TABLE st_canary; --") + "=1", {}, 404},
        {"PUT", "/rest/v1/rpc/st_add", R"({"a":1})", 405},
        {"POST", "/functions/v1/accounts", "{not json", 400},
        {"POST", "/functions/v1/accounts", "[]", 400},
        {"POST", "/functions/v1/other", "{}", 404},
        {"GET", "/nowhere", {}, 404},
    };
    for (const Case &c : cases) {
        const HttpReply r = httpCall(c.method, c.path, as(token1), c.body);
        EXPECT_EQ(r.status, c.status) << c.method << " " << c.path.toStdString() << ": " << r.body.constData();
        // The caller may read h1, so a condition widened to every row would return it here; an
        // empty list shows that the text was compared as a plain value.
        if (c.status == 200) {
            EXPECT_EQ(r.body, "[]") << c.path.toStdString();
        }
    }
    // The DROP texts name this table, which got its single row with the schema. Were it gone, the
    // query itself would fail and scalar would report that.
    EXPECT_EQ(scalar("SELECT count(*) FROM st_canary"), "1");
    EXPECT_EQ(scalar("SELECT count(*) || ':' || sum(amount) FROM st_rows"), before);
    // The stand-in still serves after all of it.
    EXPECT_EQ(httpCall("GET", "/rest/v1/st_rows?select=id&id=eq.h1", as(token1)).body, R"([{"id":"h1"}])");
}

TEST_F(HostileTest, ErrorsHaveTheRestShape)
{
    const HttpReply r = httpCall("GET", "/rest/v1/st_rows?select=nosuch", as(token1));
    const QJsonObject o = r.object();
    // Only the presence of the four keys is checked, so details or hint may be null.
    for (const char *key : {"code", "message", "details", "hint"})
        EXPECT_TRUE(o.contains(key)) << key;
    // PostgreSQL's code for an undefined column.
    EXPECT_EQ(o.value("code").toString(), "42703");
    EXPECT_EQ(r.header("Content-Type"), "application/json; charset=utf-8");
}
