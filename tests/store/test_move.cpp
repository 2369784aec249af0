/*
 * Moves the store's data to other folders and checks that a move either completes or leaves
 * everything as it was. The tests start from a store with one setting, one sheet and one reader
 * row, which expectIntact() looks for again after moves and refusals. They also follow the path
 * the store reports, the pointer file that leads the next start to the data, and the old database,
 * which is renamed rather than deleted. Failures come from files placed in the way or from a
 * replaced copy function, which is shared state and has to be cleared again.
 */
#include "store_fixture.h"

#include <QFile>

using namespace testing_support;

namespace {

class Move : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        repo().saveSettings({{QStringLiteral("branch_name"), QStringLiteral("فرع")}});
        // The sheet comes first and its id is kept: the reader row refers to it, and the store
        // enforces foreign keys.
        m_sheet = repo().upsert(QStringLiteral("sheets"), {},
                                {{QStringLiteral("channel"), QStringLiteral("cash")},
                                 {QStringLiteral("date"), QStringLiteral("2026-03-05")}});
        repo().upsert(QStringLiteral("reader_rows"), {},
                      {{QStringLiteral("sheet_id"), m_sheet},
                       {QStringLiteral("reader_name"), QStringLiteral("r")},
                       {QStringLiteral("home_amount"), 500}});
        // Sets the counter back to zero after the rows written above, so that a test can expect
        // exactly one notification from a move.
        listen();
    }
    void TearDown() override
    {
        // Needed even though the test clears the copier itself: an unexpected exception would skip
        // that line and leave a function holding references to the test's dead locals.
        Repo::setMoveCopierForTests({});
        StoreTest::TearDown();
    }
    QString folder(const QString &name)
    {
        const QString f = path(name);
        QDir().mkpath(f);
        return f;
    }
    // A move does not put the database straight into the chosen folder but into a data folder
    // inside it, and that inner folder is what it returns.
    static QString dataIn(const QString &f) { return QDir(f).filePath(Repo::dataFolderName()); }
    static QString read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
    }
    static void write(const QString &file, const QByteArray &bytes)
    {
        // The data folder inside a chosen folder does not exist yet, and QFile does not create
        // folders on opening.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The store still holds its rows and settings and enforces foreign keys.
    void expectIntact()
    {
        // A failure here leaves only this helper, not the calling test; it keeps the queries below
        // from running on a closed store.
        ASSERT_TRUE(repo().isOpen());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reader_rows WHERE sheet_id = ?"), {m_sheet}), 1);
        EXPECT_EQ(repo().setting(QStringLiteral("branch_name")), QStringLiteral("فرع"));
        // In SQLite this setting belongs to the connection, not to the file, so a connection
        // opened on the moved file has to switch it on again. The insert below shows that it takes
        // effect.
        EXPECT_EQ(count(QStringLiteral("PRAGMA foreign_keys")), 1);
        EXPECT_ANY_THROW(repo().upsert(QStringLiteral("reader_rows"), {},
                                       {{QStringLiteral("sheet_id"), QStringLiteral("no sheet")},
                                        {QStringLiteral("reader_name"), QStringLiteral("x")}}));
    }

    QString m_sheet;
};

} // namespace

TEST_F(Move, TwiceInARow)
{
    const QString first = Repo::defaultPath();
    const QString e = folder(QStringLiteral("E"));
    const QString f = folder(QStringLiteral("F"));

    EXPECT_EQ(repo().moveDataTo(e), dataIn(e));
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(repo().dbPath(), QDir(dataIn(e)).filePath(QStringLiteral("varnod.db")));
    EXPECT_EQ(repo().dataFolder(), dataIn(e));
    // The pointer holds the data folder, not the database file, written with the platform's own
    // separators.
    EXPECT_EQ(read(Repo::pointerPath()), QDir::toNativeSeparators(dataIn(e)));
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(first + QStringLiteral(".نقلت")));
    expectIntact();

    // The second move renames the file in E and leaves the first renamed one alone, so a copy
    // remains at each earlier place.
    EXPECT_EQ(repo().moveDataTo(f), dataIn(f));
    EXPECT_TRUE(QFileInfo::exists(QDir(dataIn(e)).filePath(QStringLiteral("varnod.db.نقلت"))));
    EXPECT_TRUE(QFileInfo::exists(first + QStringLiteral(".نقلت")));
    EXPECT_EQ(read(Repo::pointerPath()), QDir::toNativeSeparators(dataIn(f)));
    expectIntact();

    // The next start finds the moved file through the pointer.
    EXPECT_EQ(Repo::whereData(), repo().dbPath());
    repo().open();
    expectIntact();
}

TEST_F(Move, RefusalsChangeNothing)
{
    const QString e = folder(QStringLiteral("E"));
    // One real move first, so that a pointer file exists and its text can be compared after each
    // refusal.
    repo().moveDataTo(e);
    const QString here = repo().dbPath();
    const QString pointer = read(Repo::pointerPath());

    const QString taken = folder(QStringLiteral("taken"));
    // The name alone is enough for a refusal: the content is no database, and it must still be
    // there untouched at the end.
    write(QDir(dataIn(taken)).filePath(QStringLiteral("varnod.db")), "another program's data");
    const QString blocked = folder(QStringLiteral("blocked"));
    write(dataIn(blocked), "a file where the folder would go");

    struct Case
    {
        const char *name;
        QString folder;
        QString message;
    };
    // The second case names the same folder through "/./", which a plain comparison of the texts
    // would take for a different place.
    const Case cases[] = {
        {"the folder that already holds the data", e, QStringLiteral("البيانات محفوظة في هذا المكان أصلاً")},
        {"the same folder written differently", e + QStringLiteral("/./"),
         QStringLiteral("البيانات محفوظة في هذا المكان أصلاً")},
        {"a place that holds a database", taken,
         QStringLiteral("يوجد ملف بيانات للبرنامج في هذا المكان — اختر مجلداً آخر")},
        {"a folder that cannot be made", blocked, QStringLiteral("تعذّر إنشاء المجلد — اختر قرصاً أو مجلداً آخر")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        notes = 0;
        EXPECT_EQ(message([&] { repo().moveDataTo(c.folder); }), c.message);
        EXPECT_EQ(notes, 0);
        EXPECT_EQ(repo().dbPath(), here);
        EXPECT_EQ(read(Repo::pointerPath()), pointer);
        EXPECT_FALSE(QFileInfo::exists(here + QStringLiteral(".نقلت")));
        expectIntact();
    }
    EXPECT_EQ(read(QDir(dataIn(taken)).filePath(QStringLiteral("varnod.db"))),
              QStringLiteral("another program's data"));
}

TEST_F(Move, FailedCopyLeavesNoTraceAndKeepsTheOldFile)
{
    const QString old = repo().dbPath();
    struct Case
    {
        const char *name;
        bool copyResult;     // what the copy reports
        const char *content; // what it leaves at the target
        bool arabicMessage;  // the copy's own message, else the engine's error
    };
    // In the second case the copy claims success, so the failure appears only when the store uses
    // the new file. That error's text is not fixed here; the test only expects an exception.
    const Case cases[] = {
        {"the copy fails half-way", false, "partial", true},
        {"the copy is no database", true, "not a database file, not at all, and long enough to be read as one.....",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString g = folder(QStringLiteral("G_%1").arg(c.copyResult));
        const QString target = dataIn(g);
        const QString newFile = QDir(target).filePath(QStringLiteral("varnod.db"));
        Repo::setMoveCopierForTests([&](const QString &, const QString &to) {
            write(to, c.content);
            // SQLite keeps a -wal file beside a database in write-ahead mode. One left behind
            // would lie next to any later database of that name, so the cleanup must remove it
            // along with the main file.
            write(to + QStringLiteral("-wal"), "companion");
            return c.copyResult;
        });
        notes = 0;
        if (c.arabicMessage) {
            EXPECT_EQ(message([&] { repo().moveDataTo(g); }), QStringLiteral("تعذّر نسخ البيانات إلى المكان الجديد"));
        } else {
            EXPECT_ANY_THROW(repo().moveDataTo(g));
        }
        // Back to the real copy before the loop variables the lambda refers to go away, and for
        // the move to H at the end.
        Repo::setMoveCopierForTests({});
        EXPECT_EQ(notes, 0);
        EXPECT_FALSE(QFileInfo::exists(newFile));
        EXPECT_FALSE(QFileInfo::exists(newFile + QStringLiteral("-wal")));
        EXPECT_FALSE(QFileInfo::exists(newFile + QStringLiteral("-shm")));
        EXPECT_FALSE(QFileInfo::exists(target)) << "the folder the move made goes too";
        EXPECT_FALSE(QFileInfo::exists(Repo::pointerPath())) << "the pointer is as it was: absent";
        EXPECT_EQ(repo().dbPath(), old);
        EXPECT_TRUE(QFileInfo::exists(old));
        EXPECT_FALSE(QFileInfo::exists(old + QStringLiteral(".نقلت")));
        // This is where the next start would look, so a failed move must not have redirected it.
        EXPECT_EQ(Repo::whereData(), old);
        expectIntact();
    }
    // And a later move still works.
    const QString h = folder(QStringLiteral("H"));
    EXPECT_EQ(repo().moveDataTo(h), dataIn(h));
    expectIntact();
}
