#include "data/store/version_rule.h"

namespace version_rule {

Verdict decide(const Held &ours, const Pulled &theirs)
{
    if (!ours.exists) {
        // The echo of a row this device deleted (its tombstone may not have
        // gone up yet) must neither bring it back nor, for a sheet, start a
        // merge that would withdraw the sheet our rows just moved onto.
        if (theirs.deleted || ours.deletedHere)
            return Verdict::nothing;
        return Verdict::insert;
    }
    // A sheet withdrawn elsewhere while rows of ours still stand on it is
    // kept, so that no row goes with it; the clash with the sheet that
    // replaced it moves them.
    if (theirs.deleted && ours.sheetHoldsRows)
        return Verdict::keepOurs;
    // The echo of what this device sent (or pulled): nothing to show. A row
    // never stored at a known version only takes on the one the server now
    // holds; one whose version moved on under the same stamp is another write
    // (clocks agreeing to the microsecond), and the server's version is taken.
    const bool movedOn = !ours.base.isEmpty() && !theirs.version.isEmpty() && theirs.version != ours.base;
    if (ours.inStep && ours.stamp == theirs.stamp && !theirs.deleted && !movedOn)
        return !theirs.version.isEmpty() && theirs.version != ours.base ? Verdict::rebase : Verdict::nothing;
    // An unsent edit made on top of the version the server still holds is
    // newer whatever the clocks say; otherwise the later stamp wins, and the
    // local one goes up next time.
    if (!ours.inStep && !theirs.deleted && !ours.base.isEmpty() && ours.base == theirs.version)
        return Verdict::keepOurs;
    if (!ours.inStep && ours.stamp > theirs.stamp)
        return Verdict::keepOurs;
    return theirs.deleted ? Verdict::remove : Verdict::take;
}

} // namespace version_rule
