/*
 * Exercises the REST interface over tables and procedures: writes and upserts, filters, paging,
 * embeds, deletes, named columns and calls over GET and POST. Requests go out as one of two users
 * or with no token, and the tests often read the stored rows through SQL as well, so an answer and
 * its effect are checked apart. The database is shared and st_rows is not emptied between tests,
 * so each test gives its rows an id prefix of its own and filters on it. The small scratch tables
 * are cleared by the tests that count them.
 */
#include "standin_schema.h"

using namespace testing_support;

namespace {

// Each row gets the same six keys, with null for a text that is not given, because an array whose
// objects have different keys is refused unless the request names its columns. An empty account or
// note therefore cannot be sent through this helper; it becomes null.
QByteArray rowJson(const QString &id, const QString &branch, qint64 amount, const QString &account = {},
                   const QString &note = {})
{
    QJsonObject o{{"id", id},
                  {"branch_id", branch},
                  {"amount", amount},
                  {"updated_at", "2026-03-01T10:00:00.123456"},
                  {"note", note.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(note)},
                  {"account_no", account.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(account)}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Joins objects that are already JSON text; an empty list gives [].
QByteArray array(const QList<QByteArray> &items)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    return out + "]";
}

// All three ask for the written rows back, which is how a test sees what an upsert did with each
// row. They differ in what happens to a row whose primary key exists: updated, skipped, or refused
// as a conflict.
const HeaderList merge{{"Prefer", "resolution=merge-duplicates,return=representation"}};
const HeaderList ignore{{"Prefer", "resolution=ignore-duplicates,return=representation"}};
const HeaderList representation{{"Prefer", "return=representation"}};

} // namespace

class TablesTest : public StandinTest
{
};

TEST_F(TablesTest, UpsertMergesOrIgnoresByPrimaryKey)
{
    // The steps build on each other: u1 is stored with amount 1, merged to 2, then sent with 3
    // under ignore, which must leave it at 2.
    HttpReply r = httpCall("POST", "/rest/v1/st_rows", as(token1, representation), array({rowJson("u1", branch1, 1)}));
    ASSERT_EQ(r.status, 201) << r.body.constData();
    EXPECT_EQ(rows(r).first().toObject().value("amount").toInt(), 1);
    // The text stamp comes back as it was sent.
    EXPECT_EQ(rows(r).first().toObject().value("updated_at").toString(), "2026-03-01T10:00:00.123456");

    r = httpCall("POST", "/rest/v1/st_rows", as(token1, merge),
                 array({rowJson("u1", branch1, 2), rowJson("u2", branch1, 5)}));
    ASSERT_EQ(r.status, 201) << r.body.constData();
    // The updated u1 and the new u2 both come back.
    EXPECT_EQ(rows(r).size(), 2);
    EXPECT_EQ(scalar("SELECT amount FROM st_rows WHERE id = 'u1'"), "2");

    r = httpCall("POST", "/rest/v1/st_rows", as(token1, ignore),
                 array({rowJson("u1", branch1, 3), rowJson("u3", branch1, 7)}));
    ASSERT_EQ(r.status, 201) << r.body.constData();
    EXPECT_EQ(ids(r), QSet<QString>{"u3"}); // only the row that went in
    EXPECT_EQ(scalar("SELECT amount FROM st_rows WHERE id = 'u1'"), "2");

    // Without a resolution a duplicate is a conflict.
    r = httpCall("POST", "/rest/v1/st_rows", as(token1), array({rowJson("u1", branch1, 4)}));
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.object().value("code").toString(), "23505");
    // PostgreSQL names the key only to callers that row-level security does not restrict.
    EXPECT_TRUE(r.object().contains("details"));

    // return=minimal answers without rows.
    r = httpCall("POST", "/rest/v1/st_rows", as(token1, {{"Prefer", "resolution=merge-duplicates"}}),
                 array({rowJson("u4", branch1, 1)}));
    EXPECT_EQ(r.status, 201);
    EXPECT_TRUE(r.body.isEmpty());
}

TEST_F(TablesTest, RefusalsCarryTheSqlStateAndLeaveNothingBehind)
{
    struct Case
    {
        const char *what;
        QByteArray body;
        int status;
        const char *code;
    };
    // c0 now holds the account number as a live row, which the first case runs into.
    ASSERT_EQ(
        httpCall("POST", "/rest/v1/st_rows", as(token1), array({rowJson("c0", branch1, 1, "100000000001")})).status,
        201);
    // Where a batch has two rows the first is good and the second is not, so the count after the
    // loop shows whether the good one was kept. The requests ask for merging, but that settles
    // clashes of the primary key only; c2 has a new id and breaks the unique index on live
    // accounts, so it is still refused with 23505.
    const Case cases[] = {
        {"second live row of one account",
         array({rowJson("c1", branch1, 1), rowJson("c2", branch1, 1, "100000000001")}), 409, "23505"},
        {"check constraint", array({rowJson("c3", branch1, 1), rowJson("c4", branch1, -1)}), 400, "23514"},
        {"value of the wrong type", R"([{"id":"c5","branch_id":"not-a-uuid","amount":1}])", 400, "22P02"},
        {"row of another branch", array({rowJson("c6", branch1, 1), rowJson("c7", branch2, 1)}), 403, "42501"},
    };
    for (const Case &c : cases) {
        const HttpReply r = httpCall("POST", "/rest/v1/st_rows", as(token1, merge), c.body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.constData();
        EXPECT_EQ(r.object().value("code").toString(), c.code) << c.what;
        EXPECT_FALSE(r.object().value("message").toString().isEmpty()) << c.what;
    }
    // Every request is one transaction: the good rows of a refused batch are not kept.
    EXPECT_EQ(scalar("SELECT count(*) FROM st_rows WHERE id IN ('c1','c2','c3','c4','c5','c6','c7')"), "0");
    // A withdrawn row frees its account.
    ASSERT_EQ(httpCall("PATCH", "/rest/v1/st_rows?id=eq.c0", as(token1), R"({"deleted":true})").status, 204);
    // The index covers only rows that are not deleted, so c8 may take the number c0 held.
    EXPECT_EQ(
        httpCall("POST", "/rest/v1/st_rows", as(token1), array({rowJson("c8", branch1, 1, "100000000001")})).status,
        201);
}

TEST_F(TablesTest, AFiveHundredRowUpsertPullsBackWithoutSkipping)
{
    // The numbers are padded to three digits, p000 to p499, so that sorting the ids as text gives
    // the same order as counting. The range checks below depend on this.
    QList<QByteArray> batch;
    for (int i = 0; i < 500; ++i)
        batch << rowJson(QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')), branch2, i);
    const HttpReply push =
        httpCall("POST", "/rest/v1/st_rows", as(token2, {{"Prefer", "resolution=merge-duplicates"}}), array(batch));
    ASSERT_EQ(push.status, 201) << push.body.constData();

    // One statement's rows still get distinct, increasing stamps, so a pull
    // that pages with a strict greater-than on the last stamp sees each once.
    for (int pageSize : {1000, 7}) {
        // With 1000 the first page holds all 500 rows and ends the loop. With 7 there are 71 full
        // pages, 497 rows, and a last one of 3. The bound of 200 pages only stops a loop that
        // never gets a short page.
        QStringList seen;
        QString last;
        for (int page = 0; page < 200; ++page) {
            QString path =
                QStringLiteral("/rest/v1/st_rows?select=*&id=like.p*&order=server_at.asc&limit=%1").arg(pageSize);
            // The first page has no lower bound. The stamp is encoded because its time zone offset
            // can contain a plus sign, which a query string may turn into a blank.
            if (!last.isEmpty())
                path += "&server_at=gt." + enc(last);
            const HttpReply r = httpCall("GET", path, as(token2));
            ASSERT_EQ(r.status, 200) << r.body.constData();
            const QJsonArray got = rows(r);
            for (const QJsonValue &v : got)
                seen << v.toObject().value("id").toString();
            // Needed when the total is an exact multiple of the page size, since the last page
            // with rows is then full.
            if (got.isEmpty())
                break;
            // The stamp goes back as the text it came in. Parsing it into a type with milliseconds
            // would lose digits, and neighbouring stamps can be one microsecond apart.
            last = got.last().toObject().value("server_at").toString();
            if (got.size() < pageSize)
                break;
        }
        QStringList expected;
        for (int i = 0; i < 500; ++i)
            expected << QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0'));
        EXPECT_EQ(seen.join(",").toStdString(), expected.join(",").toStdString())
            << "pages of " << pageSize; // in upload order, none twice, none missing
    }

    // Range paging with its Content-Range.
    HttpReply r = httpCall("GET", "/rest/v1/st_rows?select=id&id=like.p*&order=id.asc",
                           as(token2, {{"Range", "100-199"}, {"Prefer", "count=exact"}}));
    EXPECT_EQ(r.status, 206);
    EXPECT_EQ(rows(r).size(), 100);
    EXPECT_EQ(rows(r).first().toObject().value("id").toString(), "p100");
    EXPECT_EQ(r.header("Content-Range"), "100-199/500");
    // Sorted downwards, an offset of 495 leaves the last five, p004 to p000. No count was
    // requested, so the total is an asterisk.
    r = httpCall("GET", "/rest/v1/st_rows?select=id&id=like.p*&order=id.desc&limit=1000&offset=495", as(token2));
    EXPECT_EQ(r.header("Content-Range"), "495-499/*");
    EXPECT_EQ(rows(r).last().toObject().value("id").toString(), "p000");
}

TEST_F(TablesTest, FiltersAndOrders)
{
    // f3 has no account, f4 has a comma in its note and f5 an apostrophe and double quotes, so the
    // filters below have to deal with null and with quoting.
    const QList<QByteArray> data = {
        rowJson("f1", branch1, 10, "100200000001", "cost"),
        rowJson("f2", branch1, 20, "100200000002", "book"),
        rowJson("f3", branch1, 30, {}, "book"),
        rowJson("f4", branch1, 40, "100300000004", "a,b"),
        rowJson("f5", branch1, 50, "100200000005", "O'Neil \"x\""),
    };
    ASSERT_EQ(httpCall("POST", "/rest/v1/st_rows", as(token1, merge), array(data)).status, 201);
    // f2's account becomes empty text, which "neq." must tell from null.
    ASSERT_EQ(httpCall("PATCH", "/rest/v1/st_rows?id=eq.f2", as(token1), R"({"account_no":""})").status, 204);

    struct Case
    {
        QString query;
        QSet<QString> expected;
    };
    // After the PATCH f2 no longer begins with 1002, so that pattern finds f1 and f5; %25 is an
    // encoded percent sign, which works like the asterisk. In the nested or, both books drop out,
    // f3 for its null account and f2 for its empty one, and f1 matches by its note. In the last
    // case the negated and holds for f1 (10) and f5 (50), f4 matches by its note, and
    // amount=neq.10 then removes f1.
    const Case cases[] = {
        {"amount=eq.20", {"f2"}},
        {"amount=neq.20", {"f1", "f3", "f4", "f5"}},
        {"amount=gt.30", {"f4", "f5"}},
        {"amount=gte.30", {"f3", "f4", "f5"}},
        {"amount=lt.20", {"f1"}},
        {"amount=lte.20&amount=gte.20", {"f2"}},
        {"id=in.(f1,f3)", {"f1", "f3"}},
        {"note=in.(" + enc("\"a,b\",cost") + ")", {"f1", "f4"}},
        {"account_no=like." + enc("1002*"), {"f1", "f5"}},
        {"account_no=like.1003%25", {"f4"}},
        {"account_no=is.null", {"f3"}},
        {"account_no=not.is.null", {"f1", "f2", "f4", "f5"}},
        {"note=eq." + enc("O'Neil \"x\""), {"f5"}},
        {"or=" + enc("(note.eq.cost,and(note.eq.book,account_no.not.is.null,account_no.neq.))"), {"f1"}},
        {"or=" + enc("(amount.lt.15,amount.gt.45)"), {"f1", "f5"}},
        {"or=" + enc("(note.eq.\"a,b\",not.and(amount.gt.10,amount.lt.50))") + "&amount=neq.10", {"f4", "f5"}},
    };
    for (const Case &c : cases) {
        // The prefix filter keeps rows of other tests out of the results.
        const HttpReply r = httpCall("GET", "/rest/v1/st_rows?select=id&id=like.f*&" + c.query, as(token1));
        EXPECT_EQ(r.status, 200) << c.query.toStdString() << ": " << r.body.constData();
        EXPECT_EQ(ids(r), c.expected) << c.query.toStdString();
    }

    const HttpReply ordered =
        httpCall("GET", "/rest/v1/st_rows?select=id&id=like.f*&order=account_no.desc.nullslast,id.asc", as(token1));
    QStringList order;
    for (const QJsonValue &v : rows(ordered))
        order << v.toObject().value("id").toString();
    // Accounts are sorted as text: f4 begins with 1003, then f5 and f1 by their last digit, then
    // the empty text of f2. PostgreSQL puts nulls first in a descending order, so nullslast is
    // what moves f3 to the end.
    EXPECT_EQ(order.join(",").toStdString(), "f4,f5,f1,f2,f3");
}

TEST_F(TablesTest, SingleObjectAskedForNeedsExactlyOneRow)
{
    // This media type asks for a bare object instead of a list. The query has no filter, yet the
    // policy on st_accounts shows a user just their own row, so exactly one is found.
    const HeaderList single = as(token1, {{"Accept", "application/vnd.pgrst.object+json"}});
    HttpReply r = httpCall("GET", "/rest/v1/st_accounts?select=id,username", single);
    ASSERT_EQ(r.status, 200) << r.body.constData();
    EXPECT_EQ(r.object().value("username").toString(), "ONE");

    r = httpCall("GET", "/rest/v1/st_branches?select=id&name=eq.nothing", single);
    EXPECT_EQ(r.status, 406);
    EXPECT_EQ(r.object().value("code").toString(), "PGRST116");
    // Both branches are readable by any signed-in user, so two rows fail in the same way as none
    // did.
    r = httpCall("GET", "/rest/v1/st_branches?select=id", single);
    EXPECT_EQ(r.status, 406);

    // An update that would touch more than one row is undone.
    ASSERT_EQ(httpCall("POST", "/rest/v1/st_rows", as(token1, merge),
                       array({rowJson("s1", branch1, 1), rowJson("s2", branch1, 1)}))
                  .status,
              201);
    r = httpCall("PATCH", "/rest/v1/st_rows?id=in.(s1,s2)",
                 as(token1, {{"Accept", "application/vnd.pgrst.object+json"}}), R"({"amount":9})");
    EXPECT_EQ(r.status, 406);
    // The two amounts of 1 still add up to 2; had the update been kept, the sum would be 18.
    EXPECT_EQ(scalar("SELECT sum(amount) FROM st_rows WHERE id IN ('s1','s2')"), "2");
}

TEST_F(TablesTest, EmbedsFollowForeignKeysUnderEachTablesRules)
{
    // The account holds the foreign key, so its branch is a single object. The encoded blank after
    // the comma checks that spaces between column names are accepted.
    HttpReply r =
        httpCall("GET", "/rest/v1/st_accounts?select=id,username,role,st_branches(name,%20governorate)", as(token1));
    ASSERT_EQ(r.status, 200) << r.body.constData();
    ASSERT_EQ(rows(r).size(), 1);
    // If the embed came as a list, toObject would give an empty object and the name checks below
    // would fail.
    const QJsonObject branch = rows(r).first().toObject().value("st_branches").toObject();
    EXPECT_EQ(branch.value("name").toString(), "الفرع الأول");
    EXPECT_EQ(branch.value("governorate").toString(), "بغداد");

    // The other way an embed is a list, and it shows only what the caller may read.
    r = httpCall("GET",
                 "/rest/v1/st_branches?select=name,st_accounts(username,disabled,role)&order=name.desc.nullslast",
                 as(token1));
    ASSERT_EQ(r.status, 200) << r.body.constData();
    ASSERT_EQ(rows(r).size(), 2);
    // Counted over both branches: the second is listed too, but its account belongs to the other
    // user and must not appear.
    int listed = 0;
    for (const QJsonValue &v : rows(r)) {
        const QJsonArray accounts = v.toObject().value("st_accounts").toArray();
        listed += accounts.size();
        for (const QJsonValue &a : accounts)
            EXPECT_EQ(a.toObject().value("username").toString(), "ONE");
    }
    EXPECT_EQ(listed, 1);

    // st_notes has no policy for reading. That filters rows out and is not an error, so the
    // request still succeeds.
    r = httpCall("GET", "/rest/v1/st_accounts?select=*,st_notes(*)", as(token1));
    EXPECT_EQ(r.status, 200);
    r = httpCall("GET", "/rest/v1/st_rows?select=id,st_branches(name)", as(token1));
    EXPECT_EQ(r.status, 400); // no foreign key between them
    EXPECT_EQ(r.object().value("code").toString(), "PGRST200");
}

TEST_F(TablesTest, RowLevelSecurityIsPostgresqlsOwn)
{
    // Each user writes to their own branch, as the policy refuses a row of another one.
    ASSERT_EQ(httpCall("POST", "/rest/v1/st_rows", as(token2, merge), array({rowJson("r2", branch2, 5)})).status, 201);
    ASSERT_EQ(httpCall("POST", "/rest/v1/st_rows", as(token1, merge), array({rowJson("r1", branch1, 5)})).status, 201);

    HttpReply r = httpCall("GET", "/rest/v1/st_rows?select=id,branch_id&id=in.(r1,r2)", as(token1));
    EXPECT_EQ(ids(r), QSet<QString>{"r1"});
    // Reading, updating or overwriting another branch's row does nothing.
    r = httpCall("GET", "/rest/v1/st_rows?select=id&id=eq.r2", as(token1));
    EXPECT_EQ(rows(r).size(), 0);
    // A row the caller may not see simply does not match the filter, hence success with an empty
    // list.
    r = httpCall("PATCH", "/rest/v1/st_rows?id=eq.r2", as(token1, representation), R"({"amount":999})");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(rows(r).size(), 0);
    // The new row names the caller's own branch and would pass the check, but its id clashes with
    // a row the caller may not update. PostgreSQL raises an error for that in an upsert, so this
    // one is refused instead of being passed over.
    r = httpCall("POST", "/rest/v1/st_rows", as(token1, merge), array({rowJson("r2", branch1, 999)}));
    EXPECT_EQ(r.status, 403) << r.body.constData();
    EXPECT_EQ(scalar("SELECT amount || ' ' || branch_id FROM st_rows WHERE id = 'r2'"),
              QStringLiteral("5 %1").arg(branch2));

    // The publishable key alone reads nothing and writes nothing.
    r = httpCall("GET", "/rest/v1/st_rows?select=id");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(rows(r).size(), 0);
    r = httpCall("POST", "/rest/v1/st_rows", {}, array({rowJson("r3", branch1, 1)}));
    // The same 42501 gives 401 to a caller without a token and 403 to one who is signed in.
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.object().value("code").toString(), "42501");

    // A table that allows inserts but no reads takes rows without returning them.
    const QByteArray note = QJsonDocument(QJsonObject{{"account_id", user1}, {"body", "x"}}).toJson();
    // The two calls differ in one point: the second wants the row back. Returning it needs the
    // right to read it, so the whole insert is refused.
    EXPECT_EQ(httpCall("POST", "/rest/v1/st_notes", as(token1), note).status, 201);
    EXPECT_EQ(httpCall("POST", "/rest/v1/st_notes", as(token1, representation), note).status, 403);
    EXPECT_EQ(httpCall("POST", "/rest/v1/st_notes", as(token1),
                       QJsonDocument(QJsonObject{{"account_id", user2}, {"body", "x"}}).toJson())
                  .status,
              403);
    // Of the three attempts only the first is stored.
    EXPECT_EQ(scalar("SELECT count(*) FROM st_notes"), "1");
}

TEST_F(TablesTest, ProceduresTakeNamedArguments)
{
    struct Case
    {
        const char *name;
        QByteArray body;
        int status;
        QByteArray reply;
    };
    // One argument gives 1 + 10 = 11 through the default of b; 1500.0 and 2e0 give 1502; -3 and
    // 1.5E1 give 12. The st_echo replies are compared byte for byte in the form in which
    // PostgreSQL prints jsonb: a blank after each colon and comma, and shorter keys first, so obj
    // comes before list although the function builds them the other way round.
    const Case cases[] = {
        {"st_add", R"({"a":1})", 200, "11"},
        {"st_add", R"({"a":1,"b":2})", 200, "3"},
        // Whole numbers with a fraction or an exponent, and a string holding
        // a dot beside a plain one: each reaches the function as a number.
        {"st_add", R"({"a":1500.0,"b":2e0})", 200, "1502"},
        {"st_add", R"({"a":-3,"b":1.5E1})", 200, "12"},
        {"st_echo", R"({"p_list":["1.5","e1"],"p_obj":{"k":[1,20]}})", 200,
         R"({"n": 2, "obj": {"k": [1, 20]}, "list": ["1.5", "e1"]})"},
        {"st_echo", R"({"p_list":["x,y","it's \"q\"",""],"p_obj":{"k":[1,2]}})", 200,
         R"({"n": 3, "obj": {"k": [1, 2]}, "list": ["x,y", "it's \"q\"", ""]})"},
        {"st_touch", "", 204, ""},
        {"st_touch", "{}", 204, ""},
        {"st_add", R"({"b":1})", 404, {}},        // a required argument missing
        {"st_add", R"({"a":1,"zz":2})", 404, {}}, // an argument it does not take
        {"st_add", R"({"a":"one"})", 400, {}},    // a value of the wrong type
        {"st_add", R"([1])", 400, {}},
        {"st_add", R"({"a":)", 400, {}},
        {"nothing_here", "{}", 404, {}},
        {"pg_sleep", R"({"seconds":1})", 404, {}}, // not in the served schema
        {"st_hidden", "{}", 403, {}},              // no EXECUTE right
    };
    for (const Case &c : cases) {
        const HttpReply r = httpCall("POST", QStringLiteral("/rest/v1/rpc/") + c.name, as(token1), c.body);
        EXPECT_EQ(r.status, c.status) << c.name << " " << c.body.constData() << ": " << r.body.constData();
        // A reply given as {} is null and not compared, while "" is empty but not null: st_touch
        // must answer with no body at all.
        if (!c.reply.isNull()) {
            EXPECT_EQ(r.body, c.reply) << c.name;
        }
    }
    // Without a token the missing right is reported as 401.
    EXPECT_EQ(httpCall("POST", "/rest/v1/rpc/st_hidden", {}, "{}").status, 401);

    ASSERT_EQ(httpCall("POST", "/rest/v1/st_rows", as(token1, merge), array({rowJson("q1", branch1, 1)})).status, 201);
    // A set-returning procedure answers with a list, filtered by the caller's rules.
    HttpReply r = httpCall("POST", "/rest/v1/rpc/st_branch_rows", as(token1),
                           QJsonDocument(QJsonObject{{"p_branch", branch1}}).toJson());
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(ids(r).contains("q1"));
    // The function runs with the caller's rights, so the policy on st_rows applies inside it: the
    // second user may ask for the first one's branch but gets no rows.
    r = httpCall("POST", "/rest/v1/rpc/st_branch_rows", as(token2),
                 QJsonDocument(QJsonObject{{"p_branch", branch1}}).toJson());
    EXPECT_EQ(r.body, "[]");
}

// A counted read answers as the hosted REST layer does: partial (206) for
// any answer short of the count, its last page too, and a start past the end
// is not satisfiable (416).
TEST_F(TablesTest, CountedRangesAnswerPartialOrNotSatisfiable)
{
    // Six rows, rg0 to rg5, so the last valid position is 5.
    QList<QByteArray> data;
    for (int i = 0; i < 6; ++i)
        data << rowJson(QStringLiteral("rg%1").arg(i), branch1, i);
    ASSERT_EQ(httpCall("POST", "/rest/v1/st_rows", as(token1), array(data)).status, 201);
    struct Case
    {
        const char *range;
        bool counted;
        int status;
        const char *contentRange;
        int rows;
    };
    // With a count, 3-9 is cut to 3-5 and stays partial because the first three rows are not in
    // it, while 0-9 is cut to 0-5 and is complete. A start of 6 equals the total and is accepted
    // with no rows; a start of 7 lies beyond it and gives 416. Without a count there is no total
    // to compare with, so 7-9 is an ordinary empty answer. An open end, 0-, reads to the last row.
    const Case cases[] = {
        {"0-2", true, 206, "0-2/6", 3}, {"3-5", true, 206, "3-5/6", 3},  {"3-9", true, 206, "3-5/6", 3},
        {"0-5", true, 200, "0-5/6", 6}, {"0-9", true, 200, "0-5/6", 6},  {"6-9", true, 206, "*/6", 0},
        {"7-9", true, 416, "*/6", -1},  {"3-5", false, 200, "3-5/*", 3}, {"7-9", false, 200, "*/*", 0},
        {"0-", true, 200, "0-5/6", 6},
    };
    for (const Case &c : cases) {
        HeaderList headers{{"Range", c.range}};
        if (c.counted)
            headers.append(qMakePair(QByteArray("Prefer"), QByteArray("count=exact")));
        // HEAD must give the same status and range as GET but has no body, so rows and error
        // fields are checked for GET alone.
        for (const QByteArray &method : {QByteArray("GET"), QByteArray("HEAD")}) {
            const HttpReply r =
                httpCall(method, "/rest/v1/st_rows?select=id&id=like.rg*&order=id", as(token1, headers));
            EXPECT_EQ(r.status, c.status)
                << method.constData() << " " << c.range << " " << c.counted << ": " << r.body.constData();
            if (c.contentRange) {
                EXPECT_EQ(r.header("Content-Range"), c.contentRange) << c.range << " " << c.counted;
            }
            if (method == "GET" && c.rows >= 0) {
                EXPECT_EQ(rows(r).size(), c.rows) << c.range;
            }
            // The text below fits the one 416 case, which starts at 7 with six rows; another such
            // case would need its own.
            if (method == "GET" && c.status == 416) {
                EXPECT_EQ(r.object().value("code").toString(), "PGRST103");
                EXPECT_EQ(r.object().value("details").toString(),
                          "An offset of 7 was requested, but there are only 6 rows.");
            }
        }
    }
    // limit and offset are a range too.
    const HttpReply r = httpCall("GET", "/rest/v1/st_rows?select=id&id=like.rg*&order=id&limit=2&offset=4",
                                 as(token1, {{"Prefer", "count=exact"}}));
    // The page reaches the last row but leaves out the first four, so it is partial.
    EXPECT_EQ(r.status, 206);
    EXPECT_EQ(r.header("Content-Range"), "4-5/6");
}

// A cap on rows cuts every read, counted or not; the pages past it come
// whole, so a client that pages until an empty page reads everything.
TEST_F(TablesTest, MaxRowsCapsEveryRead)
{
    QString why;
    const QString capped = backend().startAnother("max_rows=4\n", &why);
    ASSERT_FALSE(capped.isEmpty()) << why.toStdString();
    QList<QByteArray> data;
    for (int i = 0; i < 10; ++i)
        data << rowJson(QStringLiteral("mx%1").arg(i), branch1, i);
    ASSERT_EQ(httpCall("POST", "/rest/v1/st_rows", as(token1), array(data)).status, 201);
    struct Case
    {
        const char *query;
        bool counted;
        int status;
        const char *contentRange;
    };
    // Ten rows under a cap of four: a plain read returns 0-3, and only the counted one shows by
    // its 206 and its total that more exist. A limit of 2 is below the cap and stays as it is.
    // From offset 8 just two rows are left, and from offset 10 none, which is still 200 as no
    // count was requested.
    const Case cases[] = {
        {"", false, 200, "0-3/*"},          {"", true, 206, "0-3/10"},
        {"&limit=2", true, 206, "0-1/10"},  {"&limit=1000&offset=8", true, 206, "8-9/10"},
        {"&offset=4", false, 200, "4-7/*"}, {"&offset=10", false, 200, "*/*"},
    };
    for (const Case &c : cases) {
        const HttpReply r =
            httpCallAt(capped, "GET", QStringLiteral("/rest/v1/st_rows?select=id&id=like.mx*&order=id") + c.query,
                       as(token1, c.counted ? HeaderList{{"Prefer", "count=exact"}} : HeaderList{}));
        EXPECT_EQ(r.status, c.status) << c.query << " " << r.body.constData();
        EXPECT_EQ(r.header("Content-Range"), c.contentRange) << c.query << " " << c.counted;
    }
    QStringList seen;
    // The step equals the cap. Offsets 0, 4 and 8 give 4, 4 and 2 rows, and 12 gives the empty
    // page that ends the loop. No count is requested: with one, a start past the total would
    // answer 416 and break the status check.
    for (int offset = 0;; offset += 4) {
        const HttpReply r = httpCallAt(
            capped, "GET", QStringLiteral("/rest/v1/st_rows?select=id&id=like.mx*&order=id&offset=%1").arg(offset),
            as(token1));
        ASSERT_EQ(r.status, 200);
        if (rows(r).isEmpty())
            break;
        for (const QJsonValue &v : rows(r))
            seen << v.toObject().value("id").toString();
    }
    EXPECT_EQ(seen.size(), 10);
    // The uncapped stand-in answers with every row at once.
    EXPECT_EQ(rows(httpCall("GET", "/rest/v1/st_rows?select=id&id=like.mx*", as(token1))).size(), 10);

    // A set-returning procedure's list is capped too, rows and values alike.
    const QByteArray branchArgs = QJsonDocument(QJsonObject{{"p_branch", branch1}}).toJson(QJsonDocument::Compact);
    HttpReply r = httpCallAt(capped, "POST", "/rest/v1/rpc/st_branch_rows", as(token1), branchArgs);
    EXPECT_EQ(r.status, 200) << r.body.constData();
    EXPECT_EQ(rows(r).size(), 4);
    EXPECT_TRUE(rows(r).first().toObject().contains("account_no")) << r.body.constData();
    // The branch also holds rows of other tests, so only a lower bound can be given here.
    EXPECT_GE(rows(httpCall("POST", "/rest/v1/rpc/st_branch_rows", as(token1), branchArgs)).size(), 10);
    EXPECT_EQ(httpCallAt(capped, "GET", "/rest/v1/rpc/st_numbers?n=9", as(token1)).body, "[1, 2, 3, 4]");
    EXPECT_EQ(httpCallAt(capped, "GET", "/rest/v1/rpc/st_numbers?n=2", as(token1)).body, "[1, 2]");
    EXPECT_EQ(httpCall("GET", "/rest/v1/rpc/st_numbers?n=6", as(token1)).body, "[1, 2, 3, 4, 5, 6]");
}

// Grants and row-level security decide what a delete takes; without a grant
// the refusal is PostgreSQL's own 42501.
TEST_F(TablesTest, DeletesGoByGrantsAndFilters)
{
    // Each deleting case uses up rows of its own: d1, then d2 and d3 together, then d5. No case
    // matches d4, so it has to be the one left.
    ASSERT_TRUE(backend().sql(
        "INSERT INTO st_scratch VALUES ('d1', 'a'), ('d2', 'b'), ('d3', 'b'), ('d4', 'c'), ('d5', 'e');"));
    ASSERT_EQ(httpCall("POST", "/rest/v1/st_rows", as(token1), array({rowJson("dr1", branch1, 1)})).status, 201);
    // A null code, contentRange or body means that this part of the answer is not compared.
    struct Case
    {
        const char *what;
        QByteArray token;
        QString path;
        HeaderList headers;
        int status;
        const char *code;
        const char *contentRange;
        QByteArray body;
    };
    const Case cases[] = {
        {"no grant, signed in", token1, "st_rows?id=eq.dr1", {}, 403, "42501", nullptr, {}},
        {"no grant, the key alone", {}, "st_rows?id=eq.dr1", {}, 401, "42501", nullptr, {}},
        {"one row, its representation",
         token1,
         "st_scratch?id=eq.d1&select=id",
         {{"Prefer", "return=representation"}},
         200,
         nullptr,
         "*/*",
         R"([{"id":"d1"}])"},
        {"counted, minimal", token1, "st_scratch?body=eq.b", {{"Prefer", "count=exact"}}, 204, nullptr, "*/2", {}},
        {"counted, its representation",
         token1,
         "st_scratch?id=eq.d5&select=id",
         {{"Prefer", "return=representation,count=exact"}},
         200,
         nullptr,
         "*/1",
         R"([{"id":"d5"}])"},
        {"nothing matches",
         token1,
         "st_scratch?id=eq.none",
         {{"Prefer", "return=representation"}},
         200,
         nullptr,
         "*/*",
         "[]"},
        {"an unknown column", token1, "st_scratch?nosuch=eq.1", {}, 400, "42703", nullptr, {}},
    };
    for (const Case &c : cases) {
        // An empty token stands for a call with no Authorization header from the test.
        const HeaderList headers = c.token.isEmpty() ? c.headers : as(c.token, c.headers);
        const HttpReply r = httpCall("DELETE", "/rest/v1/" + c.path, headers);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.constData();
        if (c.code) {
            EXPECT_EQ(r.object().value("code").toString(), c.code) << c.what;
        }
        if (c.contentRange) {
            EXPECT_EQ(r.header("Content-Range"), c.contentRange) << c.what;
        }
        if (!c.body.isNull()) {
            EXPECT_EQ(r.body, c.body) << c.what;
        }
    }
    EXPECT_EQ(scalar("SELECT string_agg(id, ',' ORDER BY id) FROM st_scratch"), "d4");
    EXPECT_EQ(scalar("SELECT count(*) FROM st_rows WHERE id = 'dr1'"), "1");
    // The check above reads the whole table, so a leftover row would spoil it in a later run of
    // this or another test.
    ASSERT_TRUE(backend().sql("DELETE FROM st_scratch;"));
}

// With columns= the named columns are taken from every object of an array,
// whatever keys each has: a missing one is null, the others are not read.
TEST_F(TablesTest, NamedColumnsTakeArraysWhoseObjectsDiffer)
{
    struct Case
    {
        const char *what;
        QString query;
        QByteArray body;
        int status;
        const char *code;
        const char *stored; // the rows of prefix nc, as id:amount:note
    };
    // The cases run in order and each stored text includes what earlier ones wrote, so a refused
    // case repeats the text before it. The amount of nc3 is no number but is not among the columns
    // and so is never read; the one of nc5 is named and fails. In the last case the note of nc1
    // changes to y, while its amount stays 1 although the body says 9. A new case has to fit into
    // this sequence.
    const Case cases[] = {
        {"differing keys", "columns=id,branch_id,amount,note",
         QByteArray(R"([{"id":"nc1","branch_id":")") + branch1 +
             R"(","amount":1,"note":"x"},{"id":"nc2","branch_id":")" + branch1 + R"("}])",
         201, nullptr, "nc1:1:x,nc2::"},
        {"keys outside the columns are not read", "columns=id,branch_id",
         QByteArray(R"([{"id":"nc3","branch_id":")") + branch1 + R"(","amount":"not a number","other":1}])", 201,
         nullptr, "nc1:1:x,nc2::,nc3::"},
        {"quoted and blank-padded names", "columns=" + enc(R"("id", branch_id ,amount)"),
         QByteArray(R"([{"id":"nc4","branch_id":")") + branch1 + R"(","amount":4}])", 201, nullptr,
         "nc1:1:x,nc2::,nc3::,nc4:4:"},
        {"a named value is still checked", "columns=id,branch_id,amount",
         QByteArray(R"([{"id":"nc5","branch_id":")") + branch1 + R"(","amount":"five"}])", 400, "22P02",
         "nc1:1:x,nc2::,nc3::,nc4:4:"},
        {"an unknown column", "columns=id,nosuch", R"([{"id":"nc6"}])", 400, "PGRST204", "nc1:1:x,nc2::,nc3::,nc4:4:"},
        {"without columns the keys must match", "",
         QByteArray(R"([{"id":"nc7","branch_id":")") + branch1 + R"(","amount":1},{"id":"nc8","branch_id":")" +
             branch1 + R"("}])",
         400, "PGRST102", "nc1:1:x,nc2::,nc3::,nc4:4:"},
        {"an upsert over the named columns", "columns=id,branch_id,note&on_conflict=id",
         QByteArray(R"([{"id":"nc1","branch_id":")") + branch1 + R"(","note":"y","amount":9}])", 201, nullptr,
         "nc1:1:y,nc2::,nc3::,nc4:4:"},
    };
    for (const Case &c : cases) {
        HeaderList headers;
        // on_conflict only names the column that decides a clash; this header asks for the
        // existing row to be updated.
        if (c.query.contains("on_conflict"))
            headers.append(qMakePair(QByteArray("Prefer"), QByteArray("resolution=merge-duplicates")));
        const HttpReply r = httpCall("POST", "/rest/v1/st_rows" + (c.query.isEmpty() ? QString() : "?" + c.query),
                                     as(token1, headers), c.body);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body.constData();
        if (c.code) {
            EXPECT_EQ(r.object().value("code").toString(), c.code) << c.what;
        }
        // Joining text with null gives null, and string_agg leaves nulls out. Without coalesce
        // nc2, which has neither amount nor note, would vanish from the list instead of showing as
        // nc2:: here.
        EXPECT_EQ(scalar("SELECT string_agg(id || ':' || coalesce(amount::text, '') || ':' || coalesce(note, ''), ',' "
                         "ORDER BY id) FROM st_rows WHERE id LIKE 'nc%'"),
                  c.stored)
            << c.what;
    }
    // A column left out of one object is null there, unless the caller asks
    // for its default.
    const QByteArray differing = QByteArray(R"([{"id":"nd1","branch_id":")") + branch1 +
                                 R"(","deleted":true},{"id":"nd2","branch_id":")" + branch1 + R"("}])";
    const QString path = "/rest/v1/st_rows?columns=id,branch_id,deleted";
    HttpReply r = httpCall("POST", path, as(token1), differing);
    EXPECT_EQ(r.status, 400) << r.body.constData();
    EXPECT_EQ(r.object().value("code").toString(), "23502"); // deleted is not null
    // The refused attempt stored neither row, so the same ids can be sent again. This time nd2
    // gets the column's default, false.
    r = httpCall("POST", path, as(token1, {{"Prefer", "missing=default,return=representation"}}), differing);
    EXPECT_EQ(r.status, 201) << r.body.constData();
    EXPECT_EQ(scalar("SELECT string_agg(id || ':' || deleted, ',' ORDER BY id) FROM st_rows WHERE id LIKE 'nd%'"),
              "nd1:true,nd2:false");
    EXPECT_EQ(rows(r).size(), 2);
    // A counted write with its rows back counts the rows it wrote.
    r = httpCall("POST", "/rest/v1/st_rows?select=id", as(token1, {{"Prefer", "return=representation,count=exact"}}),
                 array({rowJson("nd3", branch1, 3), rowJson("nd4", branch1, 4)}));
    EXPECT_EQ(r.status, 201) << r.body.constData();
    // As with deletes, a write has a total but no positions.
    EXPECT_EQ(r.header("Content-Range"), "*/2");
    EXPECT_EQ(rows(r).size(), 2);
}

// Procedures over GET and HEAD take their arguments from the query and run
// read-only, as the hosted REST layer runs them: a function that writes is
// refused there (25006, 405) and runs over POST.
TEST_F(TablesTest, ProceduresOverGetAndHead)
{
    // Read back by the set-returning call at the end.
    ASSERT_EQ(httpCall("POST", "/rest/v1/st_rows", as(token1, merge), array({rowJson("pg1", branch1, 1)})).status, 201);
    struct Case
    {
        QByteArray method;
        QString path;
        int status;
        QByteArray reply; // null: not compared
        const char *code;
    };
    // With b=2&a=5&b=7 the sum is 5 + 2 = 7; taking the later b would give 12. A list is written
    // as a PostgreSQL array literal, so {a,"b,c"} has two elements, the second with a comma in it.
    // The HEAD call of st_bump has no code to compare because its answer carries no body.
    const Case cases[] = {
        {"GET", "st_add?a=1", 200, "11", nullptr},
        {"GET", "st_add?a=1&b=2", 200, "3", nullptr},
        {"GET", "st_add?b=2&a=5&b=7", 200, "7", nullptr}, // the first of a repeated name
        {"HEAD", "st_add?a=1", 200, "", nullptr},
        {"GET", "st_add?a=one", 400, {}, "22P02"},
        {"GET", "st_add", 404, {}, "PGRST202"},
        {"GET", "st_add?a=1&zz=2", 404, {}, "PGRST202"},
        {"GET", "st_echo?p_list=" + enc("{a,\"b,c\"}") + "&p_obj=" + enc(R"({"k":[1,2]})"), 200,
         R"({"n": 2, "obj": {"k": [1, 2]}, "list": ["a", "b,c"]})", nullptr},
        {"GET", "st_echo?p_list=" + enc("{a}") + "&p_obj=" + enc("{not json"), 400, {}, "22P02"},
        {"GET", "st_touch", 204, "", nullptr},
        {"GET", "st_bump", 405, {}, "25006"},
        {"HEAD", "st_bump", 405, {}, nullptr},
        {"POST", "st_bump", 200, {}, nullptr},
        {"GET", "st_hidden", 403, {}, "42501"},
        {"DELETE", "st_add?a=1", 405, {}, "PGRST101"},
    };
    for (const Case &c : cases) {
        // Over POST the arguments are a JSON object, {} when there are none; the other methods
        // send no body.
        const HttpReply r = httpCall(c.method, "/rest/v1/rpc/" + c.path, as(token1), c.method == "POST" ? "{}" : "");
        EXPECT_EQ(r.status, c.status) << c.method.constData() << " " << c.path.toStdString() << ": "
                                      << r.body.constData();
        if (!c.reply.isNull()) {
            EXPECT_EQ(r.body, c.reply) << c.path.toStdString();
        }
        if (c.code) {
            EXPECT_EQ(r.object().value("code").toString(), c.code) << c.path.toStdString();
        }
    }
    // st_bump was called by GET, HEAD and POST, and one row means that the first two left nothing.
    // The number is right only if the table was empty before, which is why it is cleared below.
    EXPECT_EQ(scalar("SELECT count(*) FROM st_calls"), "1") << "only the call over POST wrote";
    const HttpReply set = httpCall("GET", "/rest/v1/rpc/st_branch_rows?p_branch=" + QString(branch1), as(token1));
    EXPECT_EQ(set.status, 200);
    EXPECT_TRUE(ids(set).contains("pg1"));
    ASSERT_TRUE(backend().sql("DELETE FROM st_calls;"));
}
