// The management's archive of every branch, read from the local backend.
#include "admin_world.h"

#include "printing/archive.h"

#include <QBuffer>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

using namespace Qt::StringLiterals;

using namespace admintest;

namespace {

// Entry name -> text after the byte-order mark.
QMap<QString, QString> unzipped(QByteArray bytes, QStringList *order)
{
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    EXPECT_TRUE(zip.open(QuaZip::mdUnzip));
    QMap<QString, QString> out;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile file(&zip);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        EXPECT_TRUE(data.startsWith("\xEF\xBB\xBF"));
        out.insert(zip.getCurrentFileName(), QString::fromUtf8(data.mid(3)));
        *order << zip.getCurrentFileName();
    }
    return out;
}

} // namespace

class ServerArchiveTest : public AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        startReal();
        ASSERT_TRUE(world().error.isEmpty()) << world().error.toStdString();
    }
    ServerArchive source()
    {
        return ServerArchive(
            u"قسم مبيعات ميسان"_s,
            [this](QString table, std::optional<QString> column, std::optional<QString> pattern) {
                return cloud.management().archiveRows(table, column, pattern);
            },
            [this] { return cloud.management().archiveBranches(); });
    }
};

TEST_F(ServerArchiveTest, RowsOfEveryBranchByBranchNameThenCreation)
{
    const World &w = world();
    sql(QStringLiteral(
            "delete from sheets; delete from reader_rows; delete from closures;"
            "insert into sheets (id, channel, date, created_at, updated_at, branch_id, server_at) values "
            "('a2', 'cash', '2026-03-02', '2026-03-02T09:00:00', '2026-03-02T09:00:00', '%1', now()),"
            "('a1', 'e_readers', '2026-03-01', '2026-03-01T09:00:00', '2026-03-01T09:00:00', '%1', now()),"
            "('b1', 'cash', '2026-02-01', '2026-02-01T09:00:00', '2026-02-01T09:00:00', '%2', now()),"
            "('old', 'cash', '2025-12-31', '2025-12-31T09:00:00', '2025-12-31T09:00:00', '%2', now());"
            "insert into sheets (id, channel, date, created_at, updated_at, branch_id, deleted, server_at) values "
            "('gone', 'cash', '2026-03-03', '2026-03-03T09:00:00', '2026-03-03T09:00:00', '%1', true, now());"
            "insert into reader_rows (id, sheet_id, reader_name, home_amount, created_at, updated_at, branch_id, "
            "server_at) values ('r1', 'b1', '=1+1', 1234567, '2026-02-01T09:00:00', '2026-02-01T09:00:00', '%2', "
            "now());")
            .arg(w.b1, w.b2));
    signInAs(w.adminA);
    const auto branches = resultOf(cloud.management().archiveBranches());
    ASSERT_TRUE(branches.contains(w.b1) && branches.contains(w.b2));
    const QString n1 = branches.value(w.b1).first, n2 = branches.value(w.b2).first;

    ServerArchive archive = source();
    const auto read = resultOf(archive.readParts(2026));
    ASSERT_EQ(read.parts.size(), 10); // every part, also without rows
    EXPECT_EQ(read.branches, branches.size());
    const archive::Part &sheets = read.parts[0];
    EXPECT_EQ(sheets.columns.mid(0, 2), (QStringList{"_branch", "_governorate"}));
    // The backend's own column order, not the alphabetical one of a JSON
    // object: the record id first, home before agricultural.
    EXPECT_EQ(sheets.columns.mid(2, 7),
              (QStringList{"id", "channel", "date", "status", "transfer_id", "created_at", "updated_at"}));
    for (qsizetype i = 0; i < read.parts.size(); ++i)
        if (archive::partSpecs().at(i).table == QLatin1String("reader_rows")) {
            const QStringList &columns = read.parts[i].columns;
            ASSERT_GT(columns.size(), 2);
            EXPECT_EQ(columns.at(2), QStringLiteral("id"));
            EXPECT_LT(columns.indexOf("home_amount"), columns.indexOf("agricultural_amount"));
        }
    for (const char *key : {"branch_id", "server_at", "deleted", "account_id", "edited_by"})
        EXPECT_FALSE(sheets.columns.contains(QLatin1String(key))) << key;
    QStringList ids;
    for (const auto &row : sheets.rows)
        ids << row.value("id").toString();
    // Branches in name order, each branch's rows by creation; deleted and
    // other years' rows left out.
    const QStringList byB1{"a1", "a2"}, byB2{"b1"};
    EXPECT_EQ(ids, n1 < n2 ? byB1 + byB2 : byB2 + byB1);
    EXPECT_EQ(sheets.rows[0].value("_governorate").toString(), u"ميسان"_s);

    const auto built = resultOf(archive.build(2026));
    qint64 records = 0;
    for (const auto &part : read.parts)
        records += part.rows.size();
    EXPECT_EQ(built.records, records);
    QStringList order;
    const auto files = unzipped(built.zip, &order);
    ASSERT_EQ(order.size(), 11);
    EXPECT_EQ(order.first(), u"01 الكشوفات اليومية.csv"_s);
    EXPECT_EQ(order.last(), u"00 اقرأني.txt"_s);
    EXPECT_TRUE(files.value(order[0]).startsWith(u"الفرع,المحافظة,"_s)) << files.value(order[0]).toStdString();
    const QString rows = files.value(u"02 مبالغ قارئي المقياس.csv"_s);
    EXPECT_TRUE(rows.contains(u",1234567,"_s)) << rows.toStdString();
    EXPECT_TRUE(rows.contains(u",\"=\"\"=1+1\"\"\","_s)) << rows.toStdString();
    EXPECT_TRUE(rows.startsWith(u"الفرع,المحافظة,"_s)) << rows.toStdString();
    // A part without rows keeps its header.
    EXPECT_EQ(files.value(u"06 الغلق النصف شهري والشهري.csv"_s), u"الفرع,المحافظة\r\n"_s);
    const QString readMe = files.value(order.last());
    EXPECT_TRUE(readMe.contains(u"\nالجهة: قسم مبيعات ميسان\n"_s));
    EXPECT_TRUE(readMe.contains(u"\nالأفرع: "_s + QString::number(branches.size()) + u" فرع\n"_s)) << readMe.toStdString();

    // Without a year every live row is read.
    const auto all = resultOf(archive.readParts(std::nullopt));
    EXPECT_EQ(all.parts[0].rows.size(), 4);
}

TEST_F(ServerArchiveTest, OfflineBuildFailsWithTheClientsText)
{
    cloud.resetForTests();
    ServerArchive archive = source();
    EXPECT_EQ(failureOfValue(archive.build(2026)).value_or(""), u"لا يوجد اتصال بالخادم"_s);
}
