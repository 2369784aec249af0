// Where a table's next pull starts: the overlap before the watermark until a
// complete pull began a whole overlap after the watermark was known, then
// from the watermark every row before which is in.
#include "data/cloud/pull_window.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace {

constexpr int kOverlap = 120;
const QDateTime kBase = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00.000Z"), Qt::ISODateWithMs);

// A server stamp `secs` after the base, as the server writes it.
QString stamp(int secs)
{
    return kBase.addSecs(secs).toUTC().toString(Qt::ISODateWithMs);
}
qint64 ms(int secs)
{
    return qint64(secs) * 1000;
}

struct Pull
{
    int watermark;      // the stamp the pull ended with (seconds after the base)
    int started, ended; // its steady clock, seconds
};

struct Case
{
    const char *name;
    QList<Pull> pulls;
    int asked;    // the watermark the next pull starts from
    int expected; // the stamp it asks after
};

TEST(PullWindow, AsksAgainOnlyWhatMayStillCommitLate)
{
    const QList<Case> cases = {
        {"nothing pulled yet: the overlap before the watermark", {}, 500, 500 - kOverlap},
        {"the next run 45 s later: the overlap still", {{500, 0, 1}, {500, 46, 47}}, 500, 500 - kOverlap},
        {"a run a whole overlap after the watermark was known: from the watermark",
         {{500, 0, 1}, {500, 46, 47}, {500, 91, 92}, {500, 136, 137}},
         500,
         500},
        {"the overlap counts from the end of the pull that brought the watermark",
         {{500, 0, 30}, {500, 121, 122}},
         500,
         500 - kOverlap},
        {"a newer row after it settled: from the settled stamp, not before",
         {{500, 0, 1}, {500, 130, 131}, {520, 175, 176}},
         520,
         500},
        {"far newer rows: their own overlap", {{500, 0, 1}, {500, 130, 131}, {900, 175, 176}}, 900, 900 - kOverlap},
        {"a busy table settles the first watermark while newer ones come",
         {{500, 0, 1}, {540, 46, 47}, {580, 91, 92}, {600, 136, 137}},
         600,
         500},
        {"a watermark behind what settled (the store emptied): the overlap",
         {{500, 0, 1}, {500, 130, 131}},
         300,
         300 - kOverlap},
    };
    for (const Case &c : cases) {
        PullWindow window(kOverlap);
        for (const Pull &p : c.pulls)
            window.completed(QStringLiteral("bills"), stamp(p.watermark), ms(p.started), ms(p.ended));
        EXPECT_EQ(window.after(QStringLiteral("bills"), stamp(c.asked)), stamp(c.expected)) << c.name;
    }
}

TEST(PullWindow, EveryRowIsAskedForWithoutAWatermarkAndTablesStandApart)
{
    PullWindow window(kOverlap);
    EXPECT_EQ(window.after(QStringLiteral("bills"), QString()), QString());
    window.completed(QStringLiteral("bills"), stamp(500), 0, ms(1));
    window.completed(QStringLiteral("bills"), stamp(500), ms(200), ms(201));
    EXPECT_EQ(window.after(QStringLiteral("bills"), stamp(500)), stamp(500));
    // Another table learns nothing from this one's pulls.
    EXPECT_EQ(window.after(QStringLiteral("costs"), stamp(500)), stamp(500 - kOverlap));
    // A failed pull is never completed: what was settled stays.
    EXPECT_EQ(window.after(QStringLiteral("bills"), stamp(500)), stamp(500));
    window.clear();
    EXPECT_EQ(window.after(QStringLiteral("bills"), stamp(500)), stamp(500 - kOverlap));
}

// The runs of a download cut at its cap of pages go on from the last row
// each took; once the download completes, the overlap is the next pull's.
TEST(PullWindow, ACutPullGoesOnFromWhereItStopped)
{
    const QString bills = QStringLiteral("bills");
    PullWindow window(kOverlap);
    window.cut(bills, stamp(500));
    EXPECT_EQ(window.after(bills, stamp(500)), stamp(500)) << "the rest of the cut pull";
    EXPECT_EQ(window.after(bills, stamp(300)), stamp(300 - kOverlap)) << "another watermark (a store emptied) asks as ever";
    EXPECT_EQ(window.after(QStringLiteral("costs"), stamp(500)), stamp(500 - kOverlap)) << "tables stand apart";
    window.cut(bills, stamp(520));
    EXPECT_EQ(window.after(bills, stamp(520)), stamp(520));
    EXPECT_EQ(window.after(bills, stamp(500)), stamp(500 - kOverlap)) << "only the last stop is gone on from";
    window.completed(bills, stamp(540), 0, ms(1));
    EXPECT_EQ(window.after(bills, stamp(540)), stamp(540 - kOverlap)) << "the completed pull's overlap";
    window.cut(bills, stamp(560));
    window.clear();
    EXPECT_EQ(window.after(bills, stamp(560)), stamp(560 - kOverlap)) << "a new store or account forgets the stop";
    window.cut(bills, QStringLiteral("not a stamp"));
    EXPECT_EQ(window.after(bills, stamp(560)), stamp(560 - kOverlap));
}

} // namespace
