// What a pulled row does to the row held under its id, decided on the two
// rows' stamps alone: no store is opened here.

#include "data/store/version_rule.h"

#include <gtest/gtest.h>

using version_rule::decide;
using version_rule::Held;
using version_rule::Pulled;
using version_rule::Verdict;

namespace {

// Turns a verdict into text so that a failed case prints a word instead of a number. The test
// compares these strings, not the enum values, so two verdicts must not share one.
const char *nameOf(Verdict v)
{
    // There is no default label, which lets a compiler that checks switches over enums point out a
    // verdict left off this list.
    switch (v) {
    case Verdict::insert:
        return "insert";
    case Verdict::take:
        return "take";
    case Verdict::remove:
        return "remove";
    case Verdict::rebase:
        return "rebase";
    case Verdict::keepOurs:
        return "keepOurs";
    case Verdict::nothing:
        return "nothing";
    }
    // Reached only by a value that none of the labels above match.
    return "?";
}

// Stamps compare as text, as they are stored.
const QString t1 = QStringLiteral("2026-03-05T08:00:00.000");
// One hour after t1. Both have the same layout and width, so text order is time order: "T08" sorts
// before "T09".
const QString t2 = QStringLiteral("2026-03-05T09:00:00.000");
const QString v1 = QStringLiteral("2026-03-05T06:00:00.000001+00:00");
// Five seconds after v1; the cases use it for a server row that has moved on.
const QString v2 = QStringLiteral("2026-03-05T06:00:05.000001+00:00");
// A null string, for a row with no known version. These strings must stay above `cases`, which is
// initialised from them in order of definition.
const QString none;

struct Case
{
    const char *name;
    // In the cases' order: whether the row is held, whether it is in step with the server, its
    // stamp, its version, whether it was deleted here, whether our rows stand on it.
    Held ours;
    // In the cases' order: whether the server deleted the row, its stamp, its version.
    Pulled theirs;
    Verdict expected;
};

// For a waiting edit the version is weighed before the stamps. Ours at t1 on v1 against an
// undeleted t2 on v1 is kept, though older; against t2 on v2 it gives way. A deletion goes by the
// stamps even when the versions match.
const Case cases[] = {
    // not held
    {"a new row is stored", {}, {false, t1, v1}, Verdict::insert},
    {"the deletion of a row never held does nothing", {}, {true, t1, v1}, Verdict::nothing},
    {"the echo of a row deleted here does not bring it back",
     {false, false, none, none, true}, {false, t1, v1}, Verdict::nothing},

    // in step with the server
    {"the echo at the version we hold: nothing", {true, true, t1, v1}, {false, t1, v1}, Verdict::nothing},
    {"the echo without a version: nothing", {true, true, t1, v1}, {false, t1, none}, Verdict::nothing},
    {"the echo of a row never stored at a version takes it on",
     {true, true, t1, none}, {false, t1, v1}, Verdict::rebase},
    {"the same stamp at a version moved on is another write", {true, true, t1, v1}, {false, t1, v2}, Verdict::take},
    {"a later stamp replaces ours", {true, true, t1, v1}, {false, t2, v2}, Verdict::take},
    {"an earlier stamp replaces ours too: nothing of ours waits", {true, true, t2, v1}, {false, t1, v2},
     Verdict::take},
    {"deleted on the server under the same stamp", {true, true, t1, v1}, {true, t1, v1}, Verdict::remove},
    {"deleted on the server under another stamp", {true, true, t2, v1}, {true, t1, v2}, Verdict::remove},

    // an edit of ours waiting to go up
    {"made on the version the server still holds: ours, whatever the clocks",
     {true, false, t1, v1}, {false, t2, v1}, Verdict::keepOurs},
    {"newer than the server's: ours", {true, false, t2, v1}, {false, t1, v2}, Verdict::keepOurs},
    {"newer than a deletion on the server: ours", {true, false, t2, v1}, {true, t1, v1}, Verdict::keepOurs},
    {"the same stamp without a known version: the server's", {true, false, t1, none}, {false, t1, v1},
     Verdict::take},
    {"older than the server's: the server's", {true, false, t1, v1}, {false, t2, v2}, Verdict::take},
    {"older than a deletion on the server: deleted", {true, false, t1, v1}, {true, t2, v2}, Verdict::remove},
    {"on the version the server holds, but the server deleted it: the later stamp decides",
     {true, false, t1, v1}, {true, t2, v1}, Verdict::remove},

    // a sheet our rows still stand on
    {"a sheet deleted elsewhere that still holds our rows is kept",
     {true, true, t1, v1, false, true}, {true, t2, v2}, Verdict::keepOurs},
    {"that sheet's edit from elsewhere is taken as any row's",
     {true, true, t1, v1, false, true}, {false, t2, v2}, Verdict::take},
};

} // namespace

TEST(VersionRule, CasesOfAPulledRowAgainstOurs)
{
    for (const Case &c : cases) {
        // Adds the case's name to any failure reported until the end of this pass of the loop.
        SCOPED_TRACE(c.name);
        // Compares the text, not the pointers, and does not stop at a mismatch, so one run reports
        // every failing case.
        EXPECT_STREQ(nameOf(decide(c.ours, c.theirs)), nameOf(c.expected));
    }
}
