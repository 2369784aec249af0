// Every table, view and procedure the backend exposes, driven by every role
// and by anonymous callers with ordinary and hostile requests: whatever a
// client sends, the answer is never a server error, and no request body
// reaches the database's log. A cluster of its own, since the walk writes.

#include "backend_fixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace testing_support;

namespace {

// The token alone decides how the backend sees a request; the name only labels failure messages.
struct Caller
{
    QString name;
    QByteArray token; // empty: anonymous
};

QByteArray json(const QJsonObject &o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Extra headers are taken by value, so a request's own list stays unchanged when it is sent again
// for the next caller.
HeaderList as(const Caller &c, HeaderList more = {})
{
    // An anonymous caller sends no Authorization header at all; a "Bearer " with nothing after it
    // would test a malformed credential instead.
    if (!c.token.isEmpty())
        more.append(qMakePair(QByteArray("Authorization"), "Bearer " + c.token));
    more.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    return more;
}

// Runs SQL directly on the local cluster, outside the HTTP interface, and returns one string per
// output line. A row that prints as an empty line is dropped, and a value holding a newline would
// come back as two entries. When the SQL fails, the output serves as the failure message and the
// caller carries on with whatever lines it gave.
QStringList rows(const QString &sql)
{
    QString out;
    EXPECT_TRUE(LocalBackend::instance().sql(sql, &out)) << out.toStdString();
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

class Walk : public BackendTest
{
protected:
    // The accounts function as `who`; the credentials it hands out.
    static QJsonObject call(const Caller &who, const QJsonObject &body)
    {
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // so need a void function. After a failure the returned object may lack the credentials
        // that signIn reads.
        const HttpReply r = httpCall("POST", "/functions/v1/accounts", as(who), json(body));
        EXPECT_EQ(r.status, 200) << who.name.toStdString() << ": " << r.body.constData();
        return r.object();
    }
    // Turns the credentials returned by call() into a bearer token: the lower-cased username plus
    // the sign-in domain forms the email, and the code is the password. If the sign-in fails, the
    // token ends up empty and as() would then send this caller's requests as anonymous, so the
    // failed expectation here explains odd results later.
    static Caller signIn(const QString &name, const QJsonObject &creds)
    {
        const QString email =
            creds.value("username").toString().toLower() + "@" + LocalBackend::instance().signinDomain();
        const HttpReply r = httpCall("POST", "/auth/v1/token?grant_type=password", {},
                                     json({{"email", email}, {"password", creds.value("code").toString()}}));
        EXPECT_EQ(r.status, 200) << name.toStdString() << ": " << r.body.constData();
        return {name, r.object().value("access_token").toString().toUtf8()};
    }

    // One account of every role (and a disabled one), made as the program
    // makes them.
    static const QList<Caller> &everyone()
    {
        // A function-local static is built on the first call and kept for the whole process, so
        // tests running in one process share these accounts and makeEveryone() does not insert its
        // fixed "walk-reader" row a second time.
        static const QList<Caller> all = makeEveryone();
        return all;
    }
    // Accounts are made in chains, so the order matters: the anonymous caller bootstraps the
    // admin, the admin makes the branch and the director, the director makes the department and
    // the sysadmin, and the branch makes the reader, auditor, booker and the account to be
    // disabled.
    static QList<Caller> makeEveryone()
    {
        QList<Caller> all{{"anon", {}}};
        const Caller admin = signIn("admin", call(all[0], {{"action", "bootstrap"}}));
        const Caller branch = signIn("branch", call(admin, {{"action", "create_branch"}, {"name", "فرع الجولة"}}));
        const Caller director = signIn("director", call(admin, {{"action", "make_director"}}));
        const Caller department =
            signIn("department", call(director, {{"action", "create_department"}, {"governorate", "البصرة"}}));
        const Caller sysadmin = signIn("sysadmin", call(director, {{"action", "make_sysadmin"}}));
        // The reader's row goes in first because create_reader below refers to it by its id.
        const HttpReply reader = httpCall("POST", "/rest/v1/readers", as(branch),
                                          json({{"id", "walk-reader"},
                                                {"name", "قارئ"},
                                                {"seal_no", "1"},
                                                {"active", 1},
                                                {"role", "reader"},
                                                {"created_at", "2026-03-05T08:00:00.000"},
                                                {"updated_at", "2026-03-05T08:00:00.000"}}));
        EXPECT_EQ(reader.status, 201) << reader.body.constData();
        const Caller readerAccount =
            signIn("reader", call(branch, {{"action", "create_reader"}, {"reader_id", "walk-reader"}}));
        const Caller auditor = signIn("auditor", call(branch, {{"action", "create_auditor"}}));
        const Caller booker = signIn("booker", call(branch, {{"action", "create_booker"}}));
        // The credentials are kept in a variable because the username is needed again below to
        // look up the account's id.
        const QJsonObject stoppedCreds = call(branch, {{"action", "create_auditor"}});
        // Signing in comes before set_disabled, so the walk carries a token that was issued while
        // the account still worked and was disabled afterwards.
        const Caller stopped = signIn("disabled", stoppedCreds);
        // value(0) gives an empty string when no row matches, where indexing an empty list would
        // abort; set_disabled would then fail its 200 check.
        const QString stoppedId = rows(QStringLiteral("select id from accounts where username = '%1'")
                                           .arg(stoppedCreds.value("username").toString()))
                                      .value(0);
        call(branch, {{"action", "set_disabled"}, {"account_id", stoppedId}, {"disabled", true}});
        // Tests pick callers by position, so keep this order: 0 is anonymous, 2 the branch, 6 the
        // reader and 9 the disabled account.
        all << admin << branch << director << department << sysadmin << readerAccount << auditor << booker << stopped;
        return all;
    }
};

struct Relation
{
    QString name;
    // Used for filters and ordering, so that requests can be built without knowing the relation's
    // layout.
    QString firstColumn;
    QString typedColumn; // one that "walk:bad" cannot be, or empty
};

// Reads the relations from PostgreSQL's catalogue, so a newly added table or view joins the walk
// by itself. System columns (attnum of 0 or less) and dropped ones are skipped. The typed column
// is the first that is neither text, character nor JSON, since those could hold "walk:bad"; with
// columns id text and active bigint, it is active.
QList<Relation> relations()
{
    QList<Relation> out;
    for (const QString &line :
         rows("select c.relname, "
              "(select a.attname from pg_attribute a where a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped "
              "  order by a.attnum limit 1), "
              "coalesce((select a.attname from pg_attribute a where a.attrelid = c.oid and a.attnum > 0 "
              "  and not a.attisdropped and format_type(a.atttypid, a.atttypmod) not in ('text', 'jsonb', 'json') "
              "  and format_type(a.atttypid, a.atttypmod) not like 'character%' order by a.attnum limit 1), '') "
              "from pg_class c join pg_namespace n on n.oid = c.relnamespace "
              "where n.nspname = 'public' and c.relkind in ('r', 'v', 'm', 'p', 'f') order by 1")) {
        // Empty parts are kept here, so a relation without a typed column, printed as "name|id|",
        // still splits into three fields.
        const QStringList f = line.split(QLatin1Char('|'));
        if (f.size() == 3)
            out.append({f[0], f[1], f[2]});
    }
    return out;
}

// Procedures with their argument names.
QList<QPair<QString, QStringList>> procedures()
{
    QList<QPair<QString, QStringList>> out;
    // A function without named arguments has null proargnames; coalesce turns that into an empty
    // string, so the line still has its two fields and the argument list comes out empty.
    // Overloads give one entry each under the same name.
    for (const QString &line : rows("select p.proname, coalesce(array_to_string(p.proargnames, ','), '') "
                                    "from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
                                    "where n.nspname = 'public' order by 1")) {
        const QStringList f = line.split(QLatin1Char('|'));
        if (f.size() == 2)
            out.append({f[0], f[1].split(QLatin1Char(','), Qt::SkipEmptyParts)});
    }
    return out;
}

} // namespace

TEST_F(Walk, NoRequestOfAnyCallerGetsAServerError)
{
    const QList<Caller> &callers = everyone();
    ASSERT_EQ(callers.size(), 10);
    const QList<Relation> all = relations();
    // Guards against an empty or short catalogue result, with which the loops below would pass
    // having tested almost nothing.
    ASSERT_GT(all.size(), 15);
    // Proves that account_codes was among the relations walked, since the last loop addresses that
    // view by a fixed name.
    bool sawCodes = false;
    const QByteArray bad = "walk:bad";
    for (const Relation &rel : all) {
        sawCodes = sawCodes || rel.name == QLatin1String("account_codes");
        const QString path = "/rest/v1/" + rel.name;
        // Meant to match no row. Where the first column is not text, "walk-none" is itself an
        // unreadable value, which must also end in a client error.
        const QString none = "?" + rel.firstColumn + "=eq.walk-none";
        // Prefers the typed column, so the write carries a value its type cannot hold. Without
        // one, the first column takes "walk:bad" as ordinary text and the request gets past the
        // type.
        const QByteArray write = json({{rel.typedColumn.isEmpty() ? rel.firstColumn : rel.typedColumn, QString(bad)}});
        struct Request
        {
            QByteArray method;
            QString path;
            QByteArray body;
            HeaderList headers;
        };
        // Covers reads, a single-object read, inserts, an upsert, and updates and deletes both
        // with and without a filter. The unfiltered PATCH and DELETE address the whole relation,
        // so earlier callers may change what later ones find; that is why only the class of the
        // status is checked, not an exact one.
        QList<Request> requests = {
            {"GET", path + "?select=*", {}, {}},
            {"HEAD", path, {}, {}},
            {"GET", path + "?select=*", {}, {{"Accept", "application/vnd.pgrst.object+json"}}},
            {"GET", path + "?" + rel.firstColumn + "=gt.walk&order=" + rel.firstColumn + ".desc&limit=1", {}, {}},
            {"POST", path, write, {}},
            {"POST", path, "[" + write + "]", {{"Prefer", "resolution=merge-duplicates,return=representation"}}},
            {"PATCH", path + none, write, {}},
            {"PATCH", path, write, {}},
            {"PATCH", path + none, json({{rel.firstColumn, "walk-none"}}), {{"Prefer", "return=representation"}}},
            {"DELETE", path + none, {}, {}},
            {"DELETE", path, {}, {}},
        };
        if (!rel.typedColumn.isEmpty())
            requests.append({"GET", path + "?" + rel.typedColumn + "=eq." + QString(bad), {}, {}});
        for (const Caller &who : callers) {
            for (const Request &r : requests) {
                HeaderList headers = as(who, r.headers);
                const HttpReply reply = httpCall(r.method, r.path, headers, r.body);
                // Refusals count as success here; only a status of 500 or more, or one below 200,
                // fails. The message repeats the caller, request and reply, because the loops
                // alone would not show which combination failed.
                EXPECT_TRUE(reply.status >= 200 && reply.status < 500)
                    << who.name.toStdString() << " " << r.method.constData() << " " << r.path.toStdString() << " "
                    << r.body.constData() << " -> " << reply.status << " " << reply.body.constData();
            }
        }
    }
    EXPECT_TRUE(sawCodes);

    const QList<QPair<QString, QStringList>> procs = procedures();
    ASSERT_GT(procs.size(), 10);
    for (const auto &[name, args] : procs) {
        QJsonObject wrong;
        QJsonObject empty;
        for (const QString &a : args) {
            wrong.insert(a, QString(bad));
            empty.insert(a, QJsonValue::Null);
        }
        for (const Caller &who : callers) {
            // Three shapes of body: arguments left out, all given as "walk:bad", and all null. For
            // a procedure without named arguments the three are the same "{}".
            for (const QByteArray &body : {QByteArray("{}"), json(wrong), json(empty)}) {
                const HttpReply reply = httpCall("POST", "/rest/v1/rpc/" + name, as(who), body);
                EXPECT_TRUE(reply.status >= 200 && reply.status < 500)
                    << who.name.toStdString() << " rpc " << name.toStdString() << " " << body.constData() << " -> "
                    << reply.status << " " << reply.body.constData();
            }
        }
    }

    // The read-only view of kept codes refuses every write with 401 or 403.
    for (const Caller &who : callers) {
        for (const QByteArray &method : {QByteArray("PATCH"), QByteArray("POST")}) {
            // The body is well-formed JSON, and a 400 would fail the check, so the refusal has to
            // be about permission and not about the content.
            const HttpReply r = httpCall(method, "/rest/v1/account_codes", as(who), R"({"code":"12345678"})");
            EXPECT_TRUE(r.status == 401 || r.status == 403) << who.name.toStdString() << " " << method.constData()
                                                            << " -> " << r.status << " " << r.body.constData();
        }
    }
}

TEST_F(Walk, NoRequestBodyReachesTheDatabaseLog)
{
    // Differs from the marker in the next test, so a hit in a shared log shows which test's
    // request got there.
    const QString secret = QStringLiteral("WALKSECRET4711");
    const QList<Caller> &callers = everyone();
    const Caller &branch = callers.at(2);
    struct Case
    {
        QByteArray method;
        QString path;
        QByteArray body;
        int status;
    };
    const QByteArray s = secret.toUtf8();
    // A complete, valid row. The last two cases send it twice: the first creates it with 201, the
    // second repeats its id and gets 409, so their order must stay.
    const QByteArray row = json({{"id", secret},
                                 {"name", "قارئ"},
                                 {"seal_no", "2"},
                                 {"active", 1},
                                 {"role", "reader"},
                                 {"created_at", "2026-03-05T08:00:00.000"},
                                 {"updated_at", "2026-03-05T08:00:00.000"}});
    const QList<Case> cases = {
        {"POST", "/functions/v1/accounts", R"({"action":"reset_code","account_id":")" + s + R"(\u0000"})", 400},
        {"POST", "/functions/v1/accounts", R"({"action":"create_branch","name":")" + s + R"(\ud800"})", 400},
        {"POST", "/rest/v1/rpc/bill_taken", R"({"account":")" + s + R"(\u0000"})", 400},
        {"POST", "/rest/v1/readers", R"([{"id":")" + s + R"(\u0000"}])", 400},
        {"PATCH", "/rest/v1/readers?id=eq.walk-reader", R"({"name":")" + s + R"(\udc00"})", 400},
        // a refused key: its DETAIL would name it
        {"POST", "/rest/v1/readers", row, 201},
        {"POST", "/rest/v1/readers", row, 409},
    };
    for (const Case &c : cases) {
        const HttpReply r = httpCall(c.method, c.path, as(branch), c.body);
        EXPECT_EQ(r.status, c.status) << c.path.toStdString() << " " << c.body.constData() << " -> "
                                      << r.body.constData();
    }
    QFile log(LocalBackend::instance().logFile());
    // ASSERT matters here: an unopened file would read as empty, and the search below would pass
    // without having looked at anything.
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // Searches the whole log but prints only its last 3000 bytes on failure, so the offending line
    // may lie further up.
    EXPECT_FALSE(text.contains(s)) << text.right(3000).constData();
}

// A value that cannot be read as its column's or argument's type is refused
// before any SQL, so PostgreSQL's own refusal, which quotes the value, never
// reaches its log: a marker in every kind of value, and none in the log.
TEST_F(Walk, NoRequestValueReachesTheDatabaseLog)
{
    const QList<Caller> &callers = everyone();
    const Caller &branch = callers.at(2);
    const Caller &reader = callers.at(6);
    struct Case
    {
        const char *what;
        // Points into the static list from everyone(), which outlives the test and is not changed
        // after it is built.
        const Caller *who;
        QByteArray method;
        QString path;
        QByteArray body;
        int status;
    };
    // Cases append a number to this marker, so a leaked value names its case: WALKVALUE6 is the
    // filter of an update. The checks look for the shared prefix and so catch them all.
    const QString m = QStringLiteral("WALKVALUE");
    const QByteArray b = m.toUtf8();
    // The start of a JSON object, left open after a comma; a case adds the remaining fields and
    // the closing "}]".
    const QByteArray cost = R"({"id":"walk-cost","date":"2026-03-05","type":1,"created_at":"2026-03-05T08:00:00.000",)"
                            R"("updated_at":"2026-03-05T08:00:00.000",)";
    // Cases without the marker are judged by status alone. "yes" and 1 are refused for a boolean,
    // while JSON true passes; 12.5 is refused as an amount, while 1500.0 passes because its value
    // is whole. The accepted PATCH cases name an id meant to match nothing, so 204 shows the value
    // was readable without changing a row. The pull's timestamp is encoded because a bare plus
    // sign in a query can be read as a space.
    const QList<Case> cases = {
        {"an amount", &branch, "POST", "/rest/v1/costs", "[" + cost + R"("amount":")" + b + "1\"}]", 400},
        {"an amount with a fraction", &branch, "POST", "/rest/v1/costs", "[" + cost + R"("amount":12.5}])", 400},
        {"an amount out of range", &branch, "POST", "/rest/v1/costs", "[" + cost + R"("amount":1e30}])", 400},
        {"a version", &branch, "POST", "/rest/v1/costs", "[" + cost + R"("amount":5,"base_at":")" + b + "2\"}]", 400},
        {"an impossible date", &branch, "POST", "/rest/v1/costs",
         "[" + cost + R"("amount":5,"base_at":"2026-02-30T00:00:00Z"}])", 400},
        {"a withdrawal", &branch, "PATCH", "/rest/v1/readers?id=eq.walk-reader", R"({"deleted":")" + b + "3\"}", 400},
        {"a withdrawal as PostgreSQL's text", &branch, "PATCH", "/rest/v1/readers?id=eq.walk-reader",
         R"({"deleted":"yes"})", 400},
        {"a withdrawal as a number", &branch, "PATCH", "/rest/v1/readers?id=eq.walk-reader", R"({"deleted":1})", 400},
        {"a pull filter", &branch, "GET", "/rest/v1/readers?server_at=gt." + m + "4", {}, 400},
        {"an in-list", &branch, "GET", "/rest/v1/readers?server_at=in.(2026-03-05," + m + "5)", {}, 400},
        {"a filter of an update", &branch, "PATCH", "/rest/v1/costs?amount=eq." + m + "6", R"({"notes":"x"})", 400},
        {"a logic tree", &branch, "GET", "/rest/v1/readers?or=(server_at.gt." + m + "7,id.eq.x)", {}, 400},
        {"a boolean filter", &reader, "GET", "/rest/v1/bills?deleted=eq." + m + "8", {}, 400},
        {"a boolean argument", &branch, "POST", "/rest/v1/rpc/set_booking_required", R"({"required":")" + b + "9\"}",
         400},
        {"a number argument", &branch, "POST", "/rest/v1/rpc/set_monthly_cycle",
         R"({"branch":"x","amount":")" + b + "10\"}", 400},
        {"an integer argument", &branch, "POST", "/rest/v1/rpc/set_app_settings",
         R"({"good":")" + b + R"(11","minimum":1,"warn":1,"late":1})", 400},
        // what the devices send still goes through
        {"a withdrawal as JSON", &branch, "PATCH", "/rest/v1/readers?id=eq.walk-none", R"({"deleted":true})", 204},
        {"the pull", &branch, "GET", "/rest/v1/readers?order=server_at.asc&server_at=gt." +
                                         testing_support::enc("2026-03-05T08:00:00.123456+00:00") + "&deleted=eq.false",
         {}, 200},
        {"a whole amount written as a real", &branch, "PATCH", "/rest/v1/costs?id=eq.walk-none", R"({"amount":1500.0})",
         204},
    };
    for (const Case &c : cases) {
        const HttpReply r = httpCall(c.method, c.path, as(*c.who), c.body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.constData();
        // The reply must not echo the value either, so a refusal cannot simply pass on a message
        // that quotes it.
        EXPECT_FALSE(r.body.contains(b)) << c.what;
    }
    // Read only after the last request, so the search covers what all the cases wrote.
    QFile log(LocalBackend::instance().logFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_FALSE(text.contains(b)) << text.right(3000).constData();
}
