/*
 * Checks when ui::WaitingDot is lit, using reader_days rows written straight into the store. A dot
 * is built with a list of channels, and a row counts for a channel through its status, pay and
 * overrun columns together. The tests write rows, notify through Repo and then ask dots built
 * earlier, or built between the write and the notification, what they show.
 */
#include "frame_fixture.h"

#include "ui/frame/waiting_dot.h"

namespace {

class WaitingDotTest : public FrameTest
{
protected:
    // Reader and date are the same in each call, so the answers differ by status, pay and overrun
    // alone. The notification comes after the write, because dots already on hand learn of the new
    // row through it.
    void addDay(const QString &status, const QString &pay, int overrun)
    {
        Repo::instance().upsert(QStringLiteral("reader_days"), {},
                                {{QStringLiteral("reader_id"), QStringLiteral("r1")},
                                 {QStringLiteral("date"), QStringLiteral("2026-03-05")},
                                 {QStringLiteral("status"), status},
                                 {QStringLiteral("pay"), pay},
                                 {QStringLiteral("overrun"), overrun}});
        Repo::instance().notify();
    }
};

} // namespace

TEST_F(WaitingDotTest, LightsOnlyForDaysOfItsChannelsWaitingInTheCashBox)
{
    using models::Channel;
    ui::WaitingDot cash({Channel::cash});
    ui::WaitingDot electronic({Channel::eReaders});
    ui::WaitingDot overruns({Channel::overruns, Channel::eOverruns});
    EXPECT_FALSE(cash.lit());

    addDay(QStringLiteral("audited"), QStringLiteral("cash"), 0); // not yet in the cash box
    EXPECT_FALSE(cash.lit());

    // The overrun flag outweighs the pay: an electronic day with overrun 1 lights the overruns dot
    // and leaves the electronic one dark.
    addDay(QStringLiteral("cashbox"), QStringLiteral("electronic"), 1);
    EXPECT_FALSE(cash.lit());
    EXPECT_FALSE(electronic.lit());
    EXPECT_TRUE(overruns.lit());

    addDay(QStringLiteral("cashbox"), QStringLiteral("cash"), 0);
    EXPECT_TRUE(cash.lit());
    EXPECT_FALSE(electronic.lit());
}

TEST_F(WaitingDotTest, EveryWriteRenewsTheSharedAnswer)
{
    using models::Channel;
    ui::WaitingDot cash({Channel::cash});
    ui::WaitingDot overruns({Channel::overruns});
    addDay(QStringLiteral("cashbox"), QStringLiteral("cash"), 0);
    EXPECT_TRUE(cash.lit());

    // A dot made after a write that has not notified yet still sees it.
    Repo::instance().upsert(QStringLiteral("reader_days"), {},
                            {{QStringLiteral("reader_id"), QStringLiteral("r2")},
                             {QStringLiteral("date"), QStringLiteral("2026-03-05")},
                             {QStringLiteral("status"), QStringLiteral("cashbox")},
                             {QStringLiteral("overrun"), 1}});
    ui::WaitingDot later({Channel::overruns});
    EXPECT_TRUE(later.lit());

    // Every day leaves the cash box: all dots go out on the notification.
    Repo::instance().exec(QStringLiteral("UPDATE reader_days SET status = 'received'"));
    // The raw UPDATE is followed by a notification sent by hand, which the three existing dots
    // need to look again.
    Repo::instance().notify();
    EXPECT_FALSE(cash.lit());
    EXPECT_FALSE(overruns.lit());
    EXPECT_FALSE(later.lit());
}
