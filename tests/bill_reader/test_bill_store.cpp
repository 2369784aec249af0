#include "testsupport.h"

#include "data/store/repo.h"

#include "core/await_signal.h"

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

struct Outcome
{
    bool done = false;
    std::optional<models::Bill> bill;
    QString error;
};

QCoro::Task<> add(Repo::NewBill b, Outcome *out)
{
    try {
        QCoro::Task<models::Bill> adding = Repo::instance().addBill(std::move(b));
        out->bill = co_await adding;
    } catch (const RepoError &e) {
        out->error = e.message();
    }
    out->done = true;
}

Repo::NewBill bill(std::chrono::milliseconds serverDelay)
{
    Repo::NewBill b;
    b.accountNo = QStringLiteral("591234000170");
    b.amount = 5000;
    // The server knows nothing of it, but takes its time to say so.
    b.serverCheck = [serverDelay](const QString &) -> QCoro::Task<bool> {
        co_await async::sleepFor(serverDelay);
        co_return false;
    };
    return b;
}

class BillStore : public TempSupport
{
protected:
    void SetUp() override
    {
        TempSupport::SetUp();
        openRepo();
        Repo::instance().saveSettings({{QStringLiteral("reader_id"), QStringLiteral("r1")}});
    }
};

} // namespace

// Two entries of one account while the server is asked: the first waits
// longer, so the second stores the bill during the first's wait.
TEST_F(BillStore, AnEntryDuringTheServersWaitIsNotStoredTwice)
{
    Outcome first, second;
    add(bill(80ms), &first);
    add(bill(10ms), &second);
    ASSERT_TRUE(waitUntil([&] { return first.done && second.done; }));
    EXPECT_TRUE(second.bill.has_value()) << second.error.toStdString();
    EXPECT_FALSE(first.bill.has_value());
    EXPECT_TRUE(first.error.startsWith(QStringLiteral("هذه القائمة مكررة ولا يمكن استلامها"))) << first.error.toStdString();
    EXPECT_EQ(Repo::instance().bills().size(), 1);
    // The refusal is logged like any duplicate at entry.
    const QList<models::RefusedBill> log = Repo::instance().refusedLog();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log.first().reason, QStringLiteral("مكررة — رقم الحساب مستلَم في هذا النصف من الشهر"));
}
