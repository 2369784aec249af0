#include "standin_schema.h"

using namespace testing_support;

namespace {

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

QByteArray array(const QList<QByteArray> &items)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    return out + "]";
}

const HeaderList merge{{"Prefer", "resolution=merge-duplicates,return=representation"}};
const HeaderList ignore{{"Prefer", "resolution=ignore-duplicates,return=representation"}};
const HeaderList representation{{"Prefer", "return=representation"}};

} // namespace

class TablesTest : public StandinTest
{
};

TEST_F(TablesTest, UpsertMergesOrIgnoresByPrimaryKey)
{
    HttpReply r = httpCall("POST", "/rest/v1/st_rows", as(token1, representation), array({rowJson("u1", branch1, 1)}));
    ASSERT_EQ(r.status, 201) << r.body.constData();
    EXPECT_EQ(rows(r).first().toObject().value("amount").toInt(), 1);
    // The text stamp comes back as it was sent.
    EXPECT_EQ(rows(r).first().toObject().value("updated_at").toString(), "2026-03-01T10:00:00.123456");

    r = httpCall("POST", "/rest/v1/st_rows", as(token1, merge),
                 array({rowJson("u1", branch1, 2), rowJson("u2", branch1, 5)}));
    ASSERT_EQ(r.status, 201) << r.body.constData();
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
    ASSERT_EQ(
        httpCall("POST", "/rest/v1/st_rows", as(token1), array({rowJson("c0", branch1, 1, "100000000001")})).status,
        201);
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
    EXPECT_EQ(
        httpCall("POST", "/rest/v1/st_rows", as(token1), array({rowJson("c8", branch1, 1, "100000000001")})).status,
        201);
}

TEST_F(TablesTest, AFiveHundredRowUpsertPullsBackWithoutSkipping)
{
    QList<QByteArray> batch;
    for (int i = 0; i < 500; ++i)
        batch << rowJson(QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')), branch2, i);
    const HttpReply push =
        httpCall("POST", "/rest/v1/st_rows", as(token2, {{"Prefer", "resolution=merge-duplicates"}}), array(batch));
    ASSERT_EQ(push.status, 201) << push.body.constData();

    // One statement's rows still get distinct, increasing stamps, so a pull
    // that pages with a strict greater-than on the last stamp sees each once.
    for (int pageSize : {1000, 7}) {
        QStringList seen;
        QString last;
        for (int page = 0; page < 200; ++page) {
            QString path =
                QStringLiteral("/rest/v1/st_rows?select=*&id=like.p*&order=server_at.asc&limit=%1").arg(pageSize);
            if (!last.isEmpty())
                path += "&server_at=gt." + enc(last);
            const HttpReply r = httpCall("GET", path, as(token2));
            ASSERT_EQ(r.status, 200) << r.body.constData();
            const QJsonArray got = rows(r);
            for (const QJsonValue &v : got)
                seen << v.toObject().value("id").toString();
            if (got.isEmpty())
                break;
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
    r = httpCall("GET", "/rest/v1/st_rows?select=id&id=like.p*&order=id.desc&limit=1000&offset=495", as(token2));
    EXPECT_EQ(r.header("Content-Range"), "495-499/*");
    EXPECT_EQ(rows(r).last().toObject().value("id").toString(), "p000");
}

TEST_F(TablesTest, FiltersAndOrders)
{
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
        const HttpReply r = httpCall("GET", "/rest/v1/st_rows?select=id&id=like.f*&" + c.query, as(token1));
        EXPECT_EQ(r.status, 200) << c.query.toStdString() << ": " << r.body.constData();
        EXPECT_EQ(ids(r), c.expected) << c.query.toStdString();
    }

    const HttpReply ordered =
        httpCall("GET", "/rest/v1/st_rows?select=id&id=like.f*&order=account_no.desc.nullslast,id.asc", as(token1));
    QStringList order;
    for (const QJsonValue &v : rows(ordered))
        order << v.toObject().value("id").toString();
    EXPECT_EQ(order.join(",").toStdString(), "f4,f5,f1,f2,f3");
}

TEST_F(TablesTest, SingleObjectAskedForNeedsExactlyOneRow)
{
    const HeaderList single = as(token1, {{"Accept", "application/vnd.pgrst.object+json"}});
    HttpReply r = httpCall("GET", "/rest/v1/st_accounts?select=id,username", single);
    ASSERT_EQ(r.status, 200) << r.body.constData();
    EXPECT_EQ(r.object().value("username").toString(), "ONE");

    r = httpCall("GET", "/rest/v1/st_branches?select=id&name=eq.nothing", single);
    EXPECT_EQ(r.status, 406);
    EXPECT_EQ(r.object().value("code").toString(), "PGRST116");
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
    EXPECT_EQ(scalar("SELECT sum(amount) FROM st_rows WHERE id IN ('s1','s2')"), "2");
}

TEST_F(TablesTest, EmbedsFollowForeignKeysUnderEachTablesRules)
{
    HttpReply r =
        httpCall("GET", "/rest/v1/st_accounts?select=id,username,role,st_branches(name,%20governorate)", as(token1));
    ASSERT_EQ(r.status, 200) << r.body.constData();
    ASSERT_EQ(rows(r).size(), 1);
    const QJsonObject branch = rows(r).first().toObject().value("st_branches").toObject();
    EXPECT_EQ(branch.value("name").toString(), "الفرع الأول");
    EXPECT_EQ(branch.value("governorate").toString(), "بغداد");

    // The other way an embed is a list, and it shows only what the caller may read.
    r = httpCall("GET",
                 "/rest/v1/st_branches?select=name,st_accounts(username,disabled,role)&order=name.desc.nullslast",
                 as(token1));
    ASSERT_EQ(r.status, 200) << r.body.constData();
    ASSERT_EQ(rows(r).size(), 2);
    int listed = 0;
    for (const QJsonValue &v : rows(r)) {
        const QJsonArray accounts = v.toObject().value("st_accounts").toArray();
        listed += accounts.size();
        for (const QJsonValue &a : accounts)
            EXPECT_EQ(a.toObject().value("username").toString(), "ONE");
    }
    EXPECT_EQ(listed, 1);

    r = httpCall("GET", "/rest/v1/st_accounts?select=*,st_notes(*)", as(token1));
    EXPECT_EQ(r.status, 200);
    r = httpCall("GET", "/rest/v1/st_rows?select=id,st_branches(name)", as(token1));
    EXPECT_EQ(r.status, 400); // no foreign key between them
    EXPECT_EQ(r.object().value("code").toString(), "PGRST200");
}

TEST_F(TablesTest, RowLevelSecurityIsPostgresqlsOwn)
{
    ASSERT_EQ(httpCall("POST", "/rest/v1/st_rows", as(token2, merge), array({rowJson("r2", branch2, 5)})).status, 201);
    ASSERT_EQ(httpCall("POST", "/rest/v1/st_rows", as(token1, merge), array({rowJson("r1", branch1, 5)})).status, 201);

    HttpReply r = httpCall("GET", "/rest/v1/st_rows?select=id,branch_id&id=in.(r1,r2)", as(token1));
    EXPECT_EQ(ids(r), QSet<QString>{"r1"});
    // Reading, updating or overwriting another branch's row does nothing.
    r = httpCall("GET", "/rest/v1/st_rows?select=id&id=eq.r2", as(token1));
    EXPECT_EQ(rows(r).size(), 0);
    r = httpCall("PATCH", "/rest/v1/st_rows?id=eq.r2", as(token1, representation), R"({"amount":999})");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(rows(r).size(), 0);
    r = httpCall("POST", "/rest/v1/st_rows", as(token1, merge), array({rowJson("r2", branch1, 999)}));
    EXPECT_EQ(r.status, 403) << r.body.constData();
    EXPECT_EQ(scalar("SELECT amount || ' ' || branch_id FROM st_rows WHERE id = 'r2'"),
              QStringLiteral("5 %1").arg(branch2));

    // The publishable key alone reads nothing and writes nothing.
    r = httpCall("GET", "/rest/v1/st_rows?select=id");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(rows(r).size(), 0);
    r = httpCall("POST", "/rest/v1/st_rows", {}, array({rowJson("r3", branch1, 1)}));
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.object().value("code").toString(), "42501");

    // A table that allows inserts but no reads takes rows without returning them.
    const QByteArray note = QJsonDocument(QJsonObject{{"account_id", user1}, {"body", "x"}}).toJson();
    EXPECT_EQ(httpCall("POST", "/rest/v1/st_notes", as(token1), note).status, 201);
    EXPECT_EQ(httpCall("POST", "/rest/v1/st_notes", as(token1, representation), note).status, 403);
    EXPECT_EQ(httpCall("POST", "/rest/v1/st_notes", as(token1),
                       QJsonDocument(QJsonObject{{"account_id", user2}, {"body", "x"}}).toJson())
                  .status,
              403);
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
        if (!c.reply.isNull()) {
            EXPECT_EQ(r.body, c.reply) << c.name;
        }
    }
    EXPECT_EQ(httpCall("POST", "/rest/v1/rpc/st_hidden", {}, "{}").status, 401);

    ASSERT_EQ(httpCall("POST", "/rest/v1/st_rows", as(token1, merge), array({rowJson("q1", branch1, 1)})).status, 201);
    // A set-returning procedure answers with a list, filtered by the caller's rules.
    HttpReply r = httpCall("POST", "/rest/v1/rpc/st_branch_rows", as(token1),
                           QJsonDocument(QJsonObject{{"p_branch", branch1}}).toJson());
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(ids(r).contains("q1"));
    r = httpCall("POST", "/rest/v1/rpc/st_branch_rows", as(token2),
                 QJsonDocument(QJsonObject{{"p_branch", branch1}}).toJson());
    EXPECT_EQ(r.body, "[]");
}
