// The sync engine's pure pieces, each on its own: the outline of a pulled
// page, the rows of a page as the store takes them, a row's upload body, the
// upload pass written by the store, and the versions an upload took.
#include "testsupport.h"

#include "data/cloud/page_outline.h"
#include "data/cloud/sync_rows.h"
#include "data/cloud/upload_page.h"
#include "data/cloud/versions_taken.h"
#include "data/store/repo.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

namespace {

// The outline is compared on three results together: whether the body is a text of rows, how many
// it has, and the last row's stamp. A body that fails the first must report 0 rows and an empty
// stamp, so no partial count from a cut-off page gets through.
TEST(PageOutline, CountsRowsAndNamesTheLastStampWithoutReadingThem)
{
    // The hard cases are brackets, braces and escaped quotes inside texts, which must not count as
    // structure, and nested objects, which must not count as rows. A lone object is taken as a
    // page of one row, while a bare number is refused although it is valid JSON.
    const struct
    {
        const char *name;
        QByteArray body;
        bool rowsText;
        qsizetype rows;
        const char *last;
    } cases[] = {
        {"empty list", "[]", true, 0, ""},
        {"two rows", R"([{"id":"a","server_at":"s1"},{"id":"b","server_at":"s2"}])", true, 2, "s2"},
        {"white space first", " \n\t[{\"server_at\":\"s\"}]", true, 1, "s"},
        {"one object", R"({"id":"a","server_at":"s9"})", true, 1, "s9"},
        {"brackets and quotes in texts", R"([{"n":"[{\"x\"}]","server_at":"s1"},{"n":"\\","m":"}{","server_at":"s2"}])",
         true, 2, "s2"},
        {"nested objects and lists", R"([{"o":{"a":[1,{"b":2}]},"server_at":"s1"}])", true, 1, "s1"},
        {"no stamp", R"([{"id":"a"}])", true, 1, ""},
        {"unclosed list", R"([{"id":"a"})", false, 0, ""},
        {"unclosed text", R"([{"id":"a})", false, 0, ""},
        {"too many closings", R"([{"id":"a"}]])", false, 0, ""},
        {"a number", "42", false, 0, ""},
        {"nothing", "", false, 0, ""},
        {"an error text", "upstream connect error", false, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const page_outline::Outline o = page_outline::of(c.body);
        EXPECT_EQ(o.rowsText, c.rowsText);
        EXPECT_EQ(o.rows, c.rows);
        EXPECT_EQ(o.last, QString::fromUtf8(c.last));
    }
}

// 9007199254740993 is 2^53 + 1, which a double cannot hold: read through one it would end in 992.
// The second row uses the lowest 64-bit integer for the other end of the range.
TEST(SyncRows, APulledPageKeepsItsIntegersAndEveryRowInOrder)
{
    const sync_rows::PulledPage page =
        sync_rows::pulled(R"([{"id":"a","home_amount":9007199254740993,"server_at":"s1"},)"
                          R"({"id":"b","home_amount":-9223372036854775808,"note":null,"server_at":"s2"}])");
    // These two must hold before the rows are indexed below, so they end the test instead of only
    // noting a failure.
    ASSERT_TRUE(page.read);
    ASSERT_EQ(page.rows.size(), 2);
    EXPECT_EQ(page.rows.at(0).value("home_amount").toLongLong(), 9007199254740993LL);
    EXPECT_EQ(page.rows.at(1).value("home_amount").toLongLong(), std::numeric_limits<qint64>::min());
    EXPECT_TRUE(page.rows.at(1).value("note").isNull());
    EXPECT_EQ(page.last, QStringLiteral("s2"));

    // An empty page and an unreadable one both have 0 rows; only the read flag tells "nothing new"
    // from "this was no page".
    const struct
    {
        const char *name;
        QByteArray body;
        bool read;
        int rows;
    } bodies[] = {{"empty", "[]", true, 0},
                  {"one object", R"({"id":"a"})", true, 1},
                  {"no JSON", "<html>", false, 0},
                  {"a scalar", "7", false, 0}};
    for (const auto &b : bodies) {
        const sync_rows::PulledPage p = sync_rows::pulled(b.body);
        EXPECT_EQ(p.read, b.read) << b.name;
        EXPECT_EQ(p.rows.size(), b.rows) << b.name;
    }
}

// Checks which fields the upload drops, renames and adds: the local synced mark goes, the stored
// server_at travels as base_at, and the branch comes from the argument.
TEST(SyncRows, AnUploadBodyCarriesTheRowAsStoredWithItsBaseVersionAndBranch)
{
    const Row row{{"id", "r1"},
                  {"synced", 0},
                  {"server_at", "2026-03-05T10:00:00.000000+00:00"},
                  {"home_amount", qint64(9007199254740993LL)},
                  {"note", QVariant()},
                  {"reader_name", QStringLiteral("عمر \"الأول\"")}};
    const QJsonObject body = sync_rows::upload(row, QStringLiteral("b1"));
    EXPECT_EQ(body.value("id").toString(), "r1");
    EXPECT_FALSE(body.contains("synced"));
    EXPECT_FALSE(body.contains("server_at"));
    EXPECT_EQ(body.value("base_at").toString(), "2026-03-05T10:00:00.000000+00:00");
    EXPECT_EQ(body.value("branch_id").toString(), "b1");
    // A missing key would give an undefined value, for which isNull() is false, so this proves
    // that the empty note is sent as an explicit null.
    EXPECT_TRUE(body.value("note").isNull());
    EXPECT_EQ(body.value("reader_name").toString(), QStringLiteral("عمر \"الأول\""));
    // Looks at the written text, since that is what travels and where a rounded integer would
    // show. The compact form puts no space after the colon, which the searched text relies on.
    EXPECT_TRUE(QJsonDocument(body).toJson(QJsonDocument::Compact).contains(R"("home_amount":9007199254740993)"));
    // Without its id (a PATCH names the row in its filter).
    EXPECT_FALSE(sync_rows::upload(row, QStringLiteral("b1"), false).contains("id"));
    // The branch is this device's, whatever the row says.
    EXPECT_EQ(sync_rows::upload(Row{{"branch_id", "other"}}, QStringLiteral("b1")).value("branch_id").toString(), "b1");
}

// A stamp is taken only if a stored row matches a sent one in both id and updated_at and has a
// server_at. Row b went out as u2 and came back as u9, so taking s2 would claim this device holds
// a version it has never seen.
TEST(VersionsTaken, OnlyRowsStoredAsSentTakeTheServersStamp)
{
    const Rows sent{Row{{"id", "a"}, {"updated_at", "u1"}}, Row{{"id", "b"}, {"updated_at", "u2"}},
                    Row{{"id", "c"}, {"updated_at", "u3"}}};
    const QJsonArray stored = QJsonDocument::fromJson(R"([
        {"id":"a","updated_at":"u1","server_at":"s1"},
        {"id":"b","updated_at":"u9","server_at":"s2"},
        {"id":"c","updated_at":"u3","server_at":""},
        {"id":"z","updated_at":"u1","server_at":"s4"}])")
                                  .array();
    // Starts with an entry of its own to show that take() adds to the map and does not replace it.
    QHash<QString, QString> versions{{"old", "s0"}};
    versions_taken::take(stored, sent, versions);
    // a as sent; b kept newer by the server (a true conflict if edited here
    // since); c without a stamp; z never sent; what was there stays.
    EXPECT_EQ(versions, (QHash<QString, QString>{{"old", "s0"}, {"a", "s1"}}));
}

// Needs only the store: the page is read straight from it, without a backend or client.
class UploadPage : public testing_support::TempSupport
{
protected:
    void SetUp() override
    {
        TempSupport::SetUp();
        openRepo();
    }
    QString addReader(const QString &name, qint64 seal = 7)
    {
        return Repo::instance().upsert(
            QStringLiteral("readers"), {},
            {{QStringLiteral("name"), name}, {QStringLiteral("seal_no"), QString::number(seal)}});
    }
};

// Walks through five rows, one already sent, in pages of 3: rows 0, 2 and 3, then row 4, then
// nothing.
TEST_F(UploadPage, APassIsTheWaitingRowsInOrderWrittenByTheStore)
{
    QStringList ids;
    // The quotes, backslash and bracket in the names would break the JSON if the store didn't
    // escape them.
    for (int i = 0; i < 5; ++i)
        ids.append(addReader(QStringLiteral("ق \"%1\" \\ [").arg(i)));
    // Marks the second row as sent directly in the table, so no push is needed to leave a gap in
    // the order.
    Repo::instance().exec(QStringLiteral("UPDATE readers SET synced = 1 WHERE id = ?"), {ids.at(1)});

    // Starts from position 0 and takes at most 3 rows; the page's last is the position to go on
    // from.
    const upload_page::Page first = upload_page::read(QStringLiteral("readers"), 0, QStringLiteral("b1"), 3);
    const QJsonArray body = QJsonDocument::fromJson(first.json).array();
    ASSERT_EQ(body.size(), 3);
    ASSERT_EQ(first.keys.size(), 3);
    QStringList sent;
    // Reads the ids back from the JSON itself, so the order checked is the order that would be
    // sent.
    for (const QJsonValue &v : body) {
        const QJsonObject o = v.toObject();
        sent.append(o.value("id").toString());
        EXPECT_EQ(o.value("branch_id").toString(), "b1");
        EXPECT_FALSE(o.contains("server_at"));
        // Only the key's presence is asked for: these readers have never been on the server, yet
        // base_at is still written.
        EXPECT_TRUE(o.contains("base_at"));
    }
    EXPECT_EQ(sent, (QStringList{ids.at(0), ids.at(2), ids.at(3)})) << "a sent row is left out, the rest in order";
    EXPECT_EQ(body.at(0).toObject().value("name").toString(), QStringLiteral("ق \"0\" \\ ["));
    // Keys and body must line up index by index. Each key also keeps updated_at, the value by
    // which versions_taken tells whether a row was stored as sent.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(first.keys.at(i).value("id").toString(), sent.at(i));
        EXPECT_FALSE(first.keys.at(i).value("updated_at").toString().isEmpty());
    }

    // Going on from first.last must neither repeat row 3 nor skip row 4, though the page is not
    // full.
    const upload_page::Page rest = upload_page::read(QStringLiteral("readers"), first.last, QStringLiteral("b1"), 3);
    ASSERT_EQ(rest.keys.size(), 1);
    EXPECT_EQ(rest.keys.first().value("id").toString(), ids.at(4));
    // Past the last row the page has no keys and its JSON reads as no rows, which marks the end of
    // the pass.
    const upload_page::Page none = upload_page::read(QStringLiteral("readers"), rest.last, QStringLiteral("b1"), 3);
    EXPECT_TRUE(none.keys.isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(none.json).array().size(), 0);
}

} // namespace
