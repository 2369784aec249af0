/*
 * Checks which database file the store picks at start: the one in the folder the pointer file
 * names, then the default file in the support folder, then the drives by letter, and the default
 * path when none of them has one. The first test builds a file tree for each row of a table, asks
 * Repo::whereData once, and compares the path and the pointer left behind. The second opens real
 * stores and closes them between choices.
 */
#include "testsupport.h"

#include "data/store/repo.h"
#include "data/store/schema.h"

#include <QFile>

using namespace testing_support;

namespace {

// An empty file is enough here, as whereData is expected to take it for a database. A failed
// ASSERT leaves this function only, not the test that called it.
void touch(const QString &file)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// A file that cannot be opened gives a marker text, so a missing pointer differs from an empty one
// and "same" also proves that none was created.
QString readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
}

class Location : public TempSupport
{
};

struct Case
{
    const char *name;
    const char *pointer;     // pointer content ("" none, "@X" the folder of drive X, "@other" another folder)
    bool defaultFile;        // varnod.db in the support folder
    const char *drivesWithDb; // letters whose data folder holds varnod.db
    const char *expect;      // "default", "other", or a drive letter
    const char *pointerAfter; // "same" (unchanged) or a drive letter
};

// The sixth row lists G before E and still expects E: the order of the letters decides. A pointer
// to a folder without a database is kept when the default file answers (third row) and replaced
// when a drive does (last row).
const Case cases[] = {
    {"nothing anywhere gives the default", "", false, "", "default", "same"},
    {"white-space pointer is ignored", "  \n\t", true, "", "default", "same"},
    {"pointer to a folder without db is ignored", "@empty", true, "", "default", "same"},
    {"valid pointer wins over default", "@other", true, "", "other", "same"},
    {"default file stops the drive search", "", true, "E", "default", "same"},
    {"first drive in order wins and is remembered", "", false, "GE", "E", "E"},
    {"drive C is never searched", "", false, "C", "default", "same"},
    {"pointer naming a folder without db falls to the drives", "@empty", false, "F", "F", "F"},
};

} // namespace

TEST_F(Location, Rules)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        platform::setSupportDir(QDir(root.path()).filePath(QStringLiteral("support")));
        auto d = std::make_unique<FakeDrives>();
        // C gets a folder too, so the row with a database on C shows it skipped, not absent.
        for (char letter = 'C'; letter <= 'Z'; ++letter) {
            const QString r = QDir(root.path()).filePath(QStringLiteral("drive_%1/").arg(QLatin1Char(letter)));
            QDir().mkpath(r);
            d->roots.insert(QLatin1Char(letter), r);
        }
        const auto rootOf = [&](char letter) { return d->roots.value(QLatin1Char(letter)); };
        for (const char *l = c.drivesWithDb; *l; ++l)
            touch(rootOf(*l) + Repo::dataFolderName() + QStringLiteral("/varnod.db"));
        const QString other = QDir(root.path()).filePath(QStringLiteral("other"));
        const QString empty = QDir(root.path()).filePath(QStringLiteral("empty"));
        QDir().mkpath(empty);
        touch(other + QStringLiteral("/varnod.db"));
        if (c.defaultFile)
            touch(Repo::defaultPath());
        // Only the two marks are replaced. Other text is written as it stands, which is how the
        // white space reaches the file; an empty text makes no pointer file.
        QString pointer = QString::fromUtf8(c.pointer);
        if (pointer == QLatin1String("@other"))
            pointer = other;
        else if (pointer == QLatin1String("@empty"))
            pointer = empty;
        if (!pointer.isEmpty()) {
            touch(Repo::pointerPath());
            QFile f(Repo::pointerPath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(pointer.toUtf8());
        }
        const QString before = readAll(Repo::pointerPath());
        // rootOf holds d by reference and must not be called after this move; the roots are then
        // read through platform::drives().
        platform::setDrives(std::move(d));
        auto *drivesNow = static_cast<const FakeDrives *>(&platform::drives());

        const QString got = Repo::whereData();

        const QString expect = QString::fromUtf8(c.expect);
        if (expect == QLatin1String("default"))
            EXPECT_EQ(got, Repo::defaultPath());
        else if (expect == QLatin1String("other"))
            EXPECT_EQ(got, QDir(other).filePath(QStringLiteral("varnod.db")));
        else
            EXPECT_EQ(got, drivesNow->roots.value(expect.at(0)) + Repo::dataFolderName() + QStringLiteral("/varnod.db"));
        const QString after = QString::fromUtf8(c.pointerAfter);
        if (after == QLatin1String("same"))
            EXPECT_EQ(readAll(Repo::pointerPath()), before);
        else
            EXPECT_EQ(readAll(Repo::pointerPath()),
                      QDir::toNativeSeparators(drivesNow->roots.value(after.at(0)) + Repo::dataFolderName()));
    }
}

TEST_F(Location, StartsEmptyThenReopensSameFileAndFollowsPointer)
{
    openRepo();
    Repo &repo = Repo::instance();
    EXPECT_EQ(repo.dbPath(), QFileInfo(Repo::defaultPath()).absoluteFilePath());
    EXPECT_EQ(repo.sum(QStringLiteral("PRAGMA user_version")), schema::version);
    EXPECT_EQ(repo.sum(QStringLiteral("PRAGMA foreign_keys")), 1);
    repo.upsert(QStringLiteral("readers"), {}, {{QStringLiteral("name"), QStringLiteral("علي")}, {QStringLiteral("seal_no"), QStringLiteral("7")}});
    repo.resetForTests();
    openRepo();
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM readers")), 1);

    // A pointer to a folder holding a database moves the store there.
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    // The database is made first, since a pointer to a folder without one is ignored.
    repo.open(QDir(elsewhere).filePath(QStringLiteral("varnod.db")));
    repo.resetForTests();
    QFile f(Repo::pointerPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(elsewhere.toUtf8());
    f.close();
    openRepo();
    EXPECT_EQ(repo.dbPath(), QFileInfo(QDir(elsewhere).filePath(QStringLiteral("varnod.db"))).absoluteFilePath());
    // The reader saved above is in the default file, which still exists but loses to the pointer.
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM readers")), 0);
}
