// The desktop's animation setting read from dconf's files, over databases
// that dconf itself compiles, and where the session's places allow, against
// what GSettings answers over the same files.
#include "core/platform/dconf.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The full path of the key: the group and the key name of the key file below, joined by slashes.
// The same text serves as a line in a locks file.
const QByteArray kKey = QByteArrayLiteral("/org/gnome/desktop/interface/enable-animations");

// The value goes in unquoted, so `true` and `false` become booleans in the compiled database.
QString animations(const char *value)
{
    return QStringLiteral("[org/gnome/desktop/interface]\nenable-animations=%1\n").arg(QLatin1String(value));
}

// A folder standing for the session: config home, runtime folder, /etc and
// a data folder, each inside it.
class World
{
public:
    // The folder is temporary and is removed with the object, so each World starts empty.
    World()
    {
        // database() creates the folders of its sources but not the one its output goes to, so the
        // places for databases must exist beforehand.
        for (const char *d : {"config/dconf", "run/dconf", "etc/dconf/db", "etc/dconf/profile", "share/dconf/profile"})
            QDir().mkpath(path(QString::fromLatin1(d)));
    }

    // `rel` has to be relative, as QTemporaryDir refuses an absolute name. This is why database()
    // turns its source folder back into a relative one before calling write().
    QString path(const QString &rel) const { return m_dir.filePath(rel); }

    // Returns void because the ASSERT macros leave the function with a plain return. The file is
    // closed at the end of the scope, so a dconf process started afterwards sees the whole text.
    void write(const QString &rel, const QString &text) const
    {
        QDir().mkpath(QFileInfo(path(rel)).path());
        QFile f(path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    // A database at `rel` compiled by dconf from a key file and locks.
    void database(const QString &rel, const QString &keys, const QString &locks = {}) const
    {
        // A new folder for each call (src/0, src/1 and so on), since dconf compiles whatever key
        // files it finds in the folder; a shared one would mix the keys of two databases.
        const QString src = path(QStringLiteral("src/") + QString::number(m_sources++));
        write(QDir(m_dir.path()).relativeFilePath(src + QStringLiteral("/00-keys")), keys);
        // dconf looks for locks in a subfolder named `locks` beside the key files.
        if (!locks.isEmpty())
            write(QDir(m_dir.path()).relativeFilePath(src + QStringLiteral("/locks/00-locks")), locks);
        QProcess p;
        // The output comes first, then the folder of sources.
        p.start(QStringLiteral("dconf"), {QStringLiteral("compile"), path(rel), src});
        ASSERT_TRUE(p.waitForFinished(20000)) << "dconf compile did not run: install dconf-cli";
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    // A profile of its own, named by DCONF_PROFILE: the user's database, then
    // the database "site".
    void userThenSite(dconf::Places &p) const
    {
        // The order of the lines is the order of precedence: a value in the user's database wins
        // over one in "site", unless "site" locks the key.
        write(QStringLiteral("profile"),
              QStringLiteral("user-db:user\nfile-db:%1\n").arg(path(QStringLiteral("site"))));
        p.profile = path(QStringLiteral("profile")).toLocal8Bit();
    }

    // Each place set here lies inside the world, so the settings of the machine running the test
    // stay out of the result. `profile` is left for the cases to fill in, and the mandatory
    // profile is a file that does not exist until a case writes it.
    dconf::Places places() const
    {
        dconf::Places p;
        p.configHome = path(QStringLiteral("config"));
        p.runtimeDir = path(QStringLiteral("run"));
        p.sysconfDir = path(QStringLiteral("etc"));
        p.dataDirs = {path(QStringLiteral("share"))};
        p.mandatoryProfile = path(QStringLiteral("mandatory"));
        return p;
    }

private:
    QTemporaryDir m_dir;
    // Mutable because database() is const yet has to count its sources.
    mutable int m_sources = 0;
};

struct Case
{
    const char *name;
    // Fills a fresh world with files and may change the places, such as the profile's name, before
    // the read.
    std::function<void(World &, dconf::Places &)> make;
    // Empty when the read should find no boolean at all, which is different from finding false.
    std::optional<bool> expected;
    // The places are ones GSettings can be pointed at too (no /etc of the
    // world's own, no administrator's profile).
    bool gsettingsSees;
};

// What GSettings reads over the same config home, runtime folder, profile
// and data folders (the key's default when nothing holds it).
std::optional<bool> gsettings(const dconf::Places &places)
{
    // An empty result from this function means that no comparison is possible, not that the key is
    // unset; the caller then skips the check.
    if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty() ||
        !QFileInfo::exists(QStringLiteral("/usr/share/glib-2.0/schemas/org.gnome.desktop.interface.gschema.xml")))
        return std::nullopt;
    // GSettings reads this machine's /etc and administrator's profile, which
    // the world does not hold.
    if (QFileInfo::exists(QStringLiteral("/etc/dconf/profile/user")) ||
        QFileInfo::exists(dconf::Places::fromEnvironment().mandatoryProfile))
        return std::nullopt;
    // Starts from the real environment so that PATH and the like still work, then replaces what
    // decides where settings are read.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("dconf"));
    // Needed because XDG_DATA_DIRS is pointed at the world below, which holds no schemas; without
    // it gsettings would not know the key.
    env.insert(QStringLiteral("GSETTINGS_SCHEMA_DIR"), QStringLiteral("/usr/share/glib-2.0/schemas"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), places.configHome);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), places.runtimeDir);
    env.insert(QStringLiteral("XDG_DATA_DIRS"), places.dataDirs.join(QLatin1Char(':')));
    // Removed first, so that a profile named in the tester's own session cannot take effect when
    // the case names none.
    env.remove(QStringLiteral("DCONF_PROFILE"));
    if (!places.profile.isEmpty())
        env.insert(QStringLiteral("DCONF_PROFILE"), QString::fromLocal8Bit(places.profile));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("gsettings"), {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                                          QStringLiteral("enable-animations")});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return std::nullopt;
    return p.readAllStandardOutput().trimmed() == "true";
}

TEST(Dconf, ReadsAsDconfDoes)
{
    // Many keys beside the one read, so that its bucket holds others.
    QString crowd;
    // Gives 30 groups of 10 keys, 300 in all; group 3 holds key-4=12, for example.
    for (int d = 0; d < 30; ++d) {
        crowd += QStringLiteral("[org/gnome/desktop/d%1]\n").arg(d);
        for (int k = 0; k < 10; ++k)
            crowd += QStringLiteral("key-%1=%2\n").arg(k).arg(d * k);
    }
    // The neighbours are one letter shorter and two characters longer than the key, and hold true
    // where the key holds false. A reader that compared only the beginning of a name would give
    // the wrong answer.
    crowd += QStringLiteral("[org/gnome/desktop/interface]\nenable-animation=true\nenable-animations=false\n"
                            "enable-animations-x=true\n");

    const Case cases[] = {
        {"nothing anywhere", [](World &, dconf::Places &) {}, std::nullopt, true},
        {"the user's database says off",
         [](World &w, dconf::Places &) { w.database(QStringLiteral("config/dconf/user"), animations("false")); }, false,
         true},
        {"the user's database says on",
         [](World &w, dconf::Places &) { w.database(QStringLiteral("config/dconf/user"), animations("true")); }, true,
         true},
        {"among hundreds of other keys and near names",
         [crowd](World &w, dconf::Places &) { w.database(QStringLiteral("config/dconf/user"), crowd); }, false, true},
        {"other keys only",
         [](World &w, dconf::Places &) {
             w.database(QStringLiteral("config/dconf/user"),
                        QStringLiteral("[org/gnome/desktop/interface]\nclock-format='24h'\n"));
         },
         std::nullopt, true},
        {"not a boolean there",
         [](World &w, dconf::Places &) {
             // A string under the right name counts as no value. GSettings likewise drops a value
             // of the wrong type and answers its default, so both can be compared.
             w.database(QStringLiteral("config/dconf/user"),
                        QStringLiteral("[org/gnome/desktop/interface]\nenable-animations='no'\n"));
         },
         std::nullopt, true},
        {"a later database gives what the user's does not hold",
         [](World &w, dconf::Places &p) {
             // The user's database is never written here, so the search has to go on past a
             // missing file to "site".
             w.database(QStringLiteral("site"), animations("false"));
             w.userThenSite(p);
         },
         false, true},
        {"the user's value before a later database's",
         [](World &w, dconf::Places &p) {
             w.database(QStringLiteral("config/dconf/user"), animations("true"));
             w.database(QStringLiteral("site"), animations("false"));
             w.userThenSite(p);
         },
         true, true},
        {"a lock in a later database overrules the user",
         [](World &w, dconf::Places &p) {
             w.database(QStringLiteral("config/dconf/user"), animations("true"));
             // Without the lock this would be the case above, with true as the answer; the lock
             // makes the search start at "site" and give false.
             w.database(QStringLiteral("site"), animations("false"), QString::fromLatin1(kKey) + QLatin1Char('\n'));
             w.userThenSite(p);
         },
         false, true},
        {"a lock in the user's own database counts for nothing",
         [](World &w, dconf::Places &p) {
             // The same lock text, now compiled into the first database of the profile, where the
             // user's own value must still be the answer.
             w.database(QStringLiteral("config/dconf/user"), animations("true"),
                        QString::fromLatin1(kKey) + QLatin1Char('\n'));
             w.database(QStringLiteral("site"), animations("false"));
             w.userThenSite(p);
         },
         true, true},
        {"comments, blanks and unknown lines in a profile",
         [](World &w, dconf::Places &p) {
             w.database(QStringLiteral("site"), animations("false"));
             // Only the file-db line leads to a database with the key, so getting false shows that
             // its indentation and trailing comment were stripped and that the lines before it did
             // not end the parsing.
             w.write(QStringLiteral("profile"),
                     QStringLiteral("# the site's\n\n  bogus-db:x\nuser-db:\n  file-db:%1   # trailing\n")
                         .arg(w.path("site")));
             p.profile = w.path(QStringLiteral("profile")).toLocal8Bit();
         },
         false, true},
        {"a named profile that is missing reads nothing",
         [](World &w, dconf::Places &p) {
             // The user's database does hold a value, so an empty result shows that a missing
             // named profile does not fall back to the usual one.
             w.database(QStringLiteral("config/dconf/user"), animations("false"));
             p.profile = "missing";
         },
         std::nullopt, true},
        {"the session's profile before the user profile",
         [](World &w, dconf::Places &) {
             // The two databases disagree, so the answer tells which profile was taken: true comes
             // from "other", named by the runtime folder's profile.
             w.database(QStringLiteral("config/dconf/user"), animations("false"));
             w.database(QStringLiteral("config/dconf/other"), animations("true"));
             w.write(QStringLiteral("run/dconf/profile"), QStringLiteral("user-db:other\n"));
             w.write(QStringLiteral("share/dconf/profile/user"), QStringLiteral("user-db:user\n"));
         },
         true, true},
        {"the user profile from a data folder",
         [](World &w, dconf::Places &) {
             // The name after `user-db:` is the file's name under config/dconf, so a profile may
             // point to another database than "user".
             w.database(QStringLiteral("config/dconf/other"), animations("false"));
             w.write(QStringLiteral("share/dconf/profile/user"), QStringLiteral("user-db:other\n"));
         },
         false, true},
        {"a profile named by DCONF_PROFILE from a data folder",
         [](World &w, dconf::Places &p) {
             w.database(QStringLiteral("config/dconf/other"), animations("false"));
             w.write(QStringLiteral("share/dconf/profile/mine"), QStringLiteral("user-db:other\n"));
             // A bare name, unlike the absolute path userThenSite() sets, is looked up in the
             // profile folders.
             p.profile = "mine";
         },
         false, true},
        {"a system database, its profile in /etc before the data folders",
         [](World &w, dconf::Places &) {
             // `system-db:local` stands for etc/dconf/db/local. Had the data folder's profile been
             // taken, only the absent user database would be searched and the result would be
             // empty.
             w.database(QStringLiteral("etc/dconf/db/local"), animations("false"));
             w.write(QStringLiteral("etc/dconf/profile/user"), QStringLiteral("user-db:user\nsystem-db:local\n"));
             w.write(QStringLiteral("share/dconf/profile/user"), QStringLiteral("user-db:user\n"));
         },
         false, false},
        {"the administrator's profile before DCONF_PROFILE",
         [](World &w, dconf::Places &p) {
             // Here the mandatory profile leads to false and the user's database holds true, so
             // false shows that DCONF_PROFILE was passed over.
             w.database(QStringLiteral("etc/dconf/db/locked"), animations("false"));
             w.write(QStringLiteral("mandatory"), QStringLiteral("system-db:locked\n"));
             w.database(QStringLiteral("config/dconf/user"), animations("true"));
             p.profile = "user";
         },
         false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        // Taken before `make` runs, since the case may still set the profile in it.
        dconf::Places places = w.places();
        c.make(w, places);
        EXPECT_EQ(dconf::readBool(kKey, places), c.expected);
        if (c.gsettingsSees) {
            // GSettings answers the schema's default (on) where no database
            // holds a boolean.
            if (const auto seen = gsettings(places)) {
                // dconf::readBool tells "not set" apart from false while GSettings does not, so an
                // empty expectation is compared as true, the schema's default.
                EXPECT_EQ(*seen, c.expected.value_or(true)) << "GSettings reads otherwise";
            }
        }
    }
}

// A damaged database, cut anywhere or with bytes overwritten, reads as
// holding nothing or as what it held: never out of bounds.
TEST(Dconf, DamagedDatabasesReadSafely)
{
    World w;
    QString keys = animations("false");
    for (int k = 0; k < 20; ++k)
        keys += QStringLiteral("[org/gnome/x%1]\na=%1\n").arg(k);
    // Compiled under another name than the one read, so the intact bytes stay at hand while "user"
    // is rewritten for each trial.
    w.database(QStringLiteral("config/dconf/good"), keys);
    QFile f(w.path(QStringLiteral("config/dconf/good")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    dconf::Places places = w.places();
    // Limits the search to the one damaged file, so no other database can supply a value.
    w.write(QStringLiteral("run/dconf/profile"), QStringLiteral("user-db:user\n"));
    // Replaces the user's database with the given bytes and reads the key again. The file is
    // closed before the read, as buffered bytes might otherwise not have reached the disk.
    const auto readOf = [&](const QByteArray &bytes) {
        QFile out(w.path(QStringLiteral("config/dconf/user")));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        return dconf::readBool(kKey, places);
    };
    // The undamaged copy must read as false first; otherwise the loop below would also pass with a
    // reader that never finds anything.
    ASSERT_EQ(readOf(good), std::optional<bool>(false));
    // Tries each shorter length, from an empty file to one lacking its last byte.
    for (qsizetype n = 0; n < good.size(); ++n) {
        const auto v = readOf(good.left(n));
        // The database held false, so true could only come from misread bytes.
        EXPECT_TRUE(!v || *v == false) << "cut at " << n;
    }
    // Puts three different values at each position in turn. The result is not compared, because a
    // changed byte may fall on the stored boolean itself and rightly alter the answer.
    for (qsizetype at = 0; at < good.size(); ++at)
        for (const char byte : {'\x00', '\xff', '\x7f'}) {
            // A new copy each time, so that exactly one position is overwritten and damage does
            // not add up.
            QByteArray bad = good;
            bad[at] = byte;
            (void)readOf(bad); // must not crash or read outside the file
        }
}

} // namespace
