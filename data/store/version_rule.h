#pragma once

// Where a sync conflict is settled: what a pulled row does to the row this
// store holds under its id. A plain decision over the two rows' stamps, with
// no database; `Repo::applyRemote` asks it for every pulled row that meets a
// row of ours (or a deletion log) and carries out the verdict.

#include <QString>
#include <QStringView>

namespace version_rule {

// The row this store holds under the pulled row's id.
struct Held
{
    bool exists = false;
    // `synced` = 1: nothing of ours waits to go up.
    bool inStep = false;
    // Our `updated_at`.
    QStringView stamp;
    // Our `server_at`: the server's version last pulled or stored ("" when
    // never stored at a known version).
    QStringView base;
    // Not held, but this device deleted it and the deletion may not have gone
    // up yet. Only asked when the row is not held and the pulled one is not a
    // deletion.
    bool deletedHere = false;
    // A sheet our rows still stand on. Only asked of a held sheet the server
    // says is deleted.
    bool sheetHoldsRows = false;
};

// The row the server sent.
struct Pulled
{
    bool deleted = false;
    // Its `updated_at`.
    QStringView stamp;
    // Its `server_at`: the version the server holds now ("" when it sent none).
    QStringView version;
};

enum class Verdict {
    insert,   // not held: store it as it came
    take,     // the server's version replaces ours
    remove,   // the server deleted it: so do we
    rebase,   // the echo of what we hold, at a version we did not know: note it
    keepOurs, // ours stands and goes up (or stays) as it is
    nothing,  // nothing to do: an echo, or the deletion of a row we never held
};

Verdict decide(const Held &ours, const Pulled &theirs);

} // namespace version_rule
