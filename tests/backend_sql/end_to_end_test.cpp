// The schema behind the HTTP interface, as the program meets it: sign in,
// read the own account, push a 500-row upsert, pull it back in pages by the
// server's stamps, and call the accounts function.

#include "backend_fixture.h"
#include "sql_world.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cstdlib>

using namespace sqlworld;
using testing_support::httpCall;
using testing_support::HttpReply;

namespace {

// An array and an object need different QJsonDocument constructors, so the kind is tested first.
// Any other value goes through toObject() and comes out as an empty object.
QByteArray json(const QJsonValue &v)
{
    return v.isArray() ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                       : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

} // namespace

TEST(EndToEnd, ABranchSignsInPushesAndPullsEveryRow)
{
    // The variable's presence decides, not its content: set to an empty string, it still skips the
    // test.
    if (std::getenv("VARNOD_TEST_PG"))
        GTEST_SKIP() << "needs the stand-in";
    const World &w = world();
    std::string code;
    {
        // The block ends this transaction before the first request. Without the commit the new
        // code would be rolled back and the sign-in below would fail.
        Tx tx;
        Outcome reset = tx.entry(w.adminM.id, R"({"action":"reset_code","account_id":")" + w.branchA1.id + "\"}");
        ASSERT_TRUE(reset.ok) << reset.message;
        tx.becomeSuperuser();
        // The entry answers with JSON, so the database itself takes the code out; ->> yields it as
        // plain text without quotes.
        code = tx.run("select $1::jsonb -> 'body' ->> 'code'", reset.text()).text();
        tx.commit();
    }
    const QString email =
        QString::fromStdString(w.usernames.at(w.branchA1.id)).toLower() + "@" + QString::fromStdString(domain());

    // The refused attempt comes first on purpose: the right code must still be accepted straight
    // after it.
    HttpReply wrong = httpCall("POST", "/auth/v1/token?grant_type=password", {{"Content-Type", "application/json"}},
                               json(QJsonObject{{"email", email}, {"password", "00000000"}}));
    EXPECT_EQ(wrong.status, 400);

    HttpReply token = httpCall("POST", "/auth/v1/token?grant_type=password", {{"Content-Type", "application/json"}},
                               json(QJsonObject{{"email", email}, {"password", QString::fromStdString(code)}}));
    ASSERT_EQ(token.status, 200) << token.body.toStdString();
    const QByteArray bearer = "Bearer " + token.object().value("access_token").toString().toUtf8();
    const testing_support::HeaderList auth = {{"Authorization", bearer}, {"Content-Type", "application/json"}};

    HttpReply me =
        httpCall("GET",
                 "/rest/v1/accounts?select=" + testing_support::enc("id,username,role,disabled,branch_id,governorate,"
                                                                    "reader_id,branches(name,governorate)"),
                 auth);
    ASSERT_EQ(me.status, 200) << me.body.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(me.body).array();
    ASSERT_EQ(rows.size(), 6); // itself and its five accounts
    bool found = false;
    // The request asks for no order, so the own row is looked up by its id instead of being
    // expected at a fixed place.
    for (const QJsonValue &row : rows) {
        if (row.toObject().value("id").toString().toStdString() != w.branchA1.id)
            continue;
        found = true;
        EXPECT_EQ(row.toObject().value("role").toString(), "branch");
        EXPECT_EQ(row.toObject().value("branches").toObject().value("governorate").toString(),
                  QString::fromUtf8(kGovM));
    }
    EXPECT_TRUE(found);

    // 500 sheets in one upsert, claiming another branch: they land in its own
    QJsonArray sheets;
    // The ids run from e2e-0 to e2e-499. All rows share one updated_at, so that column could not
    // page them; the pull below has to rely on server_at.
    for (int i = 0; i < 500; ++i)
        sheets.append(QJsonObject{{"id", QString("e2e-%1").arg(i)},
                                  {"channel", "cash"},
                                  {"date", "2026-03-05"},
                                  {"status", "open"},
                                  {"transfer_id", QJsonValue()},
                                  {"created_at", "2026-03-05T08:00:00.123456"},
                                  {"updated_at", "2026-03-05T08:00:00.123456"},
                                  {"branch_id", QString::fromStdString(w.branchIdB1)}});
    // The copy leaves auth unchanged for the later calls. merge-duplicates together with
    // on_conflict=id makes the POST an upsert, and return=minimal keeps 500 rows out of the reply.
    testing_support::HeaderList upsert = auth;
    upsert.append(qMakePair(QByteArray("Prefer"), QByteArray("resolution=merge-duplicates,return=minimal")));
    HttpReply push = httpCall("POST", "/rest/v1/sheets?on_conflict=id", upsert, json(sheets));
    ASSERT_GE(push.status, 200) << push.body.toStdString();
    ASSERT_LT(push.status, 300) << push.body.toStdString();

    // pull in pages with a strict greater-than on the last stamp
    QSet<QString> seen;
    QString last;
    // With 120 rows a page, 500 rows take four full pages (480) and a fifth of 20, which ends the
    // loop. The bound of 20 stops a server whose stamps do not advance from looping for ever.
    for (int page = 0; page < 20; ++page) {
        QString path =
            "/rest/v1/sheets?select=*&order=server_at.asc&limit=120&id=like." + testing_support::enc("e2e-*");
        // The first page has no lower bound. Afterwards a row sharing its stamp with the last row
        // of a page would be skipped by the strict comparison, and the final count would fall
        // short of 500.
        if (!last.isEmpty())
            path += "&server_at=gt." + testing_support::enc(last);
        HttpReply pull = httpCall("GET", path, auth);
        ASSERT_EQ(pull.status, 200) << pull.body.toStdString();
        const QJsonArray got = QJsonDocument::fromJson(pull.body).array();
        for (const QJsonValue &row : got) {
            const QJsonObject o = row.toObject();
            EXPECT_FALSE(seen.contains(o.value("id").toString())) << o.value("id").toString().toStdString();
            seen.insert(o.value("id").toString());
            // The device's own stamp must come back with its six decimals unchanged, and the
            // branch must be the caller's, not the one claimed in the push.
            EXPECT_EQ(o.value("updated_at").toString(), "2026-03-05T08:00:00.123456");
            EXPECT_EQ(o.value("branch_id").toString().toStdString(), w.branchIdA1);
        }
        if (got.isEmpty())
            break;
        // The rows are sorted by ascending server_at, so the last one holds the highest stamp and
        // becomes the next lower bound.
        last = got.last().toObject().value("server_at").toString();
        if (got.size() < 120)
            break;
    }
    EXPECT_EQ(seen.size(), 500);

    // the accounts function: anonymous bootstrap refused, an action of the branch
    // served
    HttpReply again =
        httpCall("POST", "/functions/v1/accounts", {{"Content-Type", "application/json"}}, R"({"action":"bootstrap"})");
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.object().value("error").toString(), QString::fromUtf8("النظام مهيّأ مسبقاً — يوجد حساب أدمن"));
    // This call carries the branch's token, while the bootstrap above was sent without one.
    HttpReply auditor = httpCall("POST", "/functions/v1/accounts", auth, R"({"action":"create_auditor"})");
    ASSERT_EQ(auditor.status, 200) << auditor.body.toStdString();
    const QString username = auditor.object().value("username").toString();
    EXPECT_TRUE(username.startsWith("AU"));

    // The rows made over HTTP outlive the requests, so they are removed by hand. The sign-in user
    // is found through public.accounts and must therefore go before the account row.
    Tx cleanup;
    cleanup.becomeSuperuser();
    cleanup.run("delete from public.sheets where id like 'e2e-%'");
    cleanup.run("delete from auth.users where id in (select id from "
                "public.accounts where username = $1)",
                username.toStdString());
    cleanup.run("delete from public.accounts where username = $1", username.toStdString());
    cleanup.commit();
}
