#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The desktop's settings as GNOME keeps them, read straight from dconf's
// database files. GSettings would answer the same, but opening it loads GIO's
// modules and settings backend, which costs a start more than all of its own
// work before the first frame; these files are a few kilobytes.
//
// Reads follow dconf's own rules: the profile names the databases in order
// (the user's first), a key's value comes from the first database that holds
// it, and a lock in a system database makes the user's value count for
// nothing. What only the dconf service knows (a service database) is not
// read.
namespace dconf {

// Where dconf looks; fromEnvironment() is the session's, tests give their own.
struct Places
{
    QString configHome;       // the user databases' folder holds dconf/<name>
    QString runtimeDir;       // a profile at <runtime>/dconf/profile
    QString sysconfDir;       // profiles in <sysconf>/dconf/profile, system databases in <sysconf>/dconf/db
    QStringList dataDirs;     // more profile folders, after the system's
    QString mandatoryProfile; // a profile the administrator imposes, if it exists
    QByteArray profile;       // DCONF_PROFILE: a profile's name or path
    static Places fromEnvironment();
};

// The boolean at `key` (a path such as "/org/gnome/desktop/interface/x"), or
// nothing when no database holds a boolean there.
std::optional<bool> readBool(const QByteArray &key, const Places &places = Places::fromEnvironment());

} // namespace dconf
