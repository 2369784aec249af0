// The hosted service's own JavaScript client (fetched from npm by the set-up)
// against the stand-in: every answer it reads is the one the hosted data and
// auth interfaces give, so the tests that assume the stand-in answers as
// they do hold for the hosted project too.
#include "standin_schema.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

using namespace testing_support;

namespace {

// Used both for the check that the package is there and for NODE_PATH, so that node searches the
// same folder the test looked in. With the variable unset the path starts at /.cache.
QString modulesDir()
{
    return qEnvironmentVariable("VARNOD_SOURCE_DIR") + QStringLiteral("/.cache/supabase-js/node_modules");
}

} // namespace

class HostedClientTest : public StandinTest
{
};

TEST_F(HostedClientTest, ReadsEveryAnswerAsTheHostedInterfacesGiveIt)
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    // Both skips come before the first insert, so a skipped run leaves no rows behind.
    if (node.isEmpty())
        GTEST_SKIP() << "node is missing: install nodejs (scripts/setup) to run the hosted client against the stand-in";
    if (!QFileInfo::exists(modulesDir() + QStringLiteral("/@supabase/supabase-js/package.json")))
        GTEST_SKIP() << "the hosted client is not in .cache/supabase-js: run scripts/setup (it needs npm)";

    // The series includes both ends, so this makes js0 to js5: six rows, the total that the
    // counted cases below expect.
    QString out;
    ASSERT_TRUE(backend().sql(
        QStringLiteral(
            "INSERT INTO st_rows (id, branch_id, amount) SELECT 'js' || i, '%1', i FROM generate_series(0, 5) i;"
            "INSERT INTO st_scratch VALUES ('js-s1', 'x');")
            .arg(branch1),
        &out))
        << out.toStdString();
    QString why;
    const QString capped = backend().startAnother("max_rows=4\n", &why);
    ASSERT_FALSE(capped.isEmpty()) << why.toStdString();

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NODE_PATH"), modulesDir());
    p.setProcessEnvironment(env);
    // The script receives these by position: main address, capped address, publishable key,
    // branch. A change of order here needs the same change there.
    p.start(node, {qEnvironmentVariable("VARNOD_SOURCE_DIR") + QStringLiteral("/tests/standin/hosted_client.cjs"),
                   backend().baseUrl(), capped, QString::fromLatin1(backend().anonKey()), branch1});
    // Kept in a variable because the wait after a kill would say nothing about the time limit.
    const bool finished = p.waitForFinished(90000);
    if (!finished) {
        p.kill();
        p.waitForFinished();
    }
    const QByteArray printed = p.readAllStandardOutput().trimmed();
    const QByteArray complaints = p.readAllStandardError();
    ASSERT_TRUE(finished && p.exitCode() == 0) << complaints.constData();
    // The result is the last line printed, so earlier output does no harm. The trim above matters:
    // with a closing line break still there, the text after the last break would be empty. For a
    // single line lastIndexOf gives -1 and the whole text is taken.
    const QJsonObject seen = QJsonDocument::fromJson(printed.mid(printed.lastIndexOf('\n') + 1)).object();
    // Text that is not JSON parses to an empty object, so it stops here as well.
    ASSERT_FALSE(seen.isEmpty()) << printed.constData() << complaints.constData();

    // Every row of the branch, other tests' too, as the stable call read them.
    const int branchRows =
        scalar(QStringLiteral("SELECT count(*) FROM st_rows WHERE branch_id = '%1'").arg(branch1)).toInt();
    struct Case
    {
        const char *what;
        int status;
        const char *code; // "" for none
        int count;        // -1: not counted
        int rows;         // -1: no list
    };
    // Three rows of a counted six are partial (206), six of six are complete (200). Where no count
    // was asked for, a short list is still 200, as in uncounted and cappedEmptyPage.
    const Case cases[] = {
        {"firstPage", 206, "", 6, 3},
        {"lastPage", 206, "", 6, 3},
        {"wholeRange", 200, "", 6, 6},
        {"pastTheEnd", 416, "PGRST103", -1, -1},
        {"uncounted", 200, "", -1, 3},
        {"deleteWithoutGrant", 403, "42501", -1, -1},
        {"deleteGranted", 200, "", -1, 1},
        {"insertDiffering", 201, "", -1, 2},
        {"insertNulls", 400, "23502", -1, -1},
        {"insertDefaults", 201, "", -1, 2},
        {"rpcGetStable", 200, "", -1, branchRows},
        {"rpcHeadStable", 200, "", -1, -1},
        {"rpcGetVolatileReading", 200, "", -1, -1},
        {"rpcGetVolatileWriting", 405, "25006", -1, -1},
        {"rpcPostVolatileWriting", 200, "", -1, -1},
        {"cappedRead", 206, "", 6, 4},
        {"cappedNextPage", 206, "", 6, 2},
        {"cappedEmptyPage", 200, "", -1, 0},
    };
    for (const Case &c : cases) {
        // A name the script did not report gives an empty object and so status 0, which no case
        // expects.
        const QJsonObject o = seen.value(c.what).toObject();
        EXPECT_EQ(o.value("status").toInt(), c.status) << c.what << " " << QJsonDocument(o).toJson().constData();
        EXPECT_EQ(o.value("code").toString(), c.code) << c.what;
        // Only an explicit JSON null becomes -1. A key that is absent reads as 0, so the script
        // has to write null where there is no count or no list.
        EXPECT_EQ(o.value("count").isNull() ? -1 : o.value("count").toInt(), c.count) << c.what;
        EXPECT_EQ(o.value("rows").isNull() ? -1 : o.value("rows").toInt(), c.rows) << c.what;
    }
    // Keys missing from one object of the array are null there.
    EXPECT_EQ(
        QJsonDocument(seen.value("insertDiffering").toObject().value("data").toArray()).toJson(QJsonDocument::Compact),
        R"([{"amount":1,"id":"jk1","note":"one"},{"amount":null,"id":"jk2","note":null}])");
    EXPECT_EQ(
        QJsonDocument(seen.value("insertDefaults").toObject().value("data").toArray()).toJson(QJsonDocument::Compact),
        R"([{"deleted":true,"id":"jk5"},{"deleted":false,"id":"jk6"}])");
    EXPECT_EQ(seen.value("rpcGetVolatileReading").toObject().value("data").toInt(), 11);
    EXPECT_TRUE(seen.value("rpcHeadStable").toObject().value("data").isNull());
    // This counts the whole table, so tests that write to st_calls must empty it when they end.
    EXPECT_EQ(scalar("SELECT count(*) FROM st_calls"), "1") << "the call over GET wrote nothing";
    EXPECT_EQ(scalar("SELECT count(*) FROM st_rows WHERE id = 'js0'"), "1");

    // The script makes these comparisons itself and reports booleans; a missing one reads as false
    // and fails.
    const QJsonObject again = seen.value("refreshAgain").toObject();
    EXPECT_TRUE(again.value("rotated").toBool()) << QJsonDocument(again).toJson().constData();
    EXPECT_TRUE(again.value("samePair").toBool()) << QJsonDocument(again).toJson().constData();
    EXPECT_TRUE(again.value("userOk").toBool());

    // The REST roles have no right to delete from st_rows, so the rows are removed through SQL.
    // Left in place, they would disturb other tests on the shared database.
    ASSERT_TRUE(backend().sql("DELETE FROM st_rows WHERE id LIKE 'js%' OR id LIKE 'jk%'; DELETE FROM st_calls;"
                              "DELETE FROM st_scratch;",
                              &out))
        << out.toStdString();
}
