// A bill's half-month as the store decides it and as the server's
// `private.half_of` does, on the days where the key turns over: they must
// agree, or a bill the store took would clash (or fail to clash) on the
// server. The moments are instants; each side turns them into Iraq's time.

#include "sql_world.h"

#include "data/store/bill_half.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace sqlworld;

TEST(HalfMonth, TheStoreAndTheServerAgreeWhereTheKeyTurnsOver)
{
    // UTC instants; Iraq is three hours ahead all year.
    const char *const moments[] = {
        "2026-03-01T00:00:00.000Z", // 03:00 on the 1st
        "2026-02-28T21:00:00.000Z", // the 1st of March at midnight
        "2026-02-28T20:59:59.999Z", // the last moment of February
        "2026-03-15T20:59:59.999Z", // the last moment of the 15th
        "2026-03-15T21:00:00.000Z", // the 16th at midnight
        "2026-03-15T22:30:00.000Z", // the 16th, still the 15th in UTC
        "2026-03-16T00:00:00.000Z",
        "2026-03-31T20:59:59.999Z", // the last moment of March
        "2026-03-31T21:00:00.000Z", // April
        "2026-12-31T20:59:59.999Z", // the last moment of the year
        "2026-12-31T21:00:00.000Z", // the new year
        "2028-02-29T20:59:59.999Z", // a leap day
        "2028-02-29T21:00:00.000Z",
        "2026-06-15T12:00:00.000Z",
        "2026-06-16T12:00:00.000Z",
    };
    Tx tx;
    tx.becomeSuperuser();
    for (const char *moment : moments) {
        SCOPED_TRACE(moment);
        const QDateTime at = QDateTime::fromString(QString::fromLatin1(moment), Qt::ISODateWithMs);
        ASSERT_TRUE(at.isValid());
        const qint64 micros = at.toMSecsSinceEpoch() * 1000 + 999; // the store's clock counts microseconds
        const Outcome server =
            tx.run("select private.half_of($1::timestamptz at time zone 'Asia/Baghdad')", std::string(moment));
        ASSERT_TRUE(server.ok) << server.message;
        EXPECT_EQ(bill_half::at(micros).toStdString(), server.text());
    }
}
