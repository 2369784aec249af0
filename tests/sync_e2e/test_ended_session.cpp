// A meter reader's phone whose code was renewed meanwhile: its old session
// is refused at once, the session ends on the phone, the bill it holds waits
// (no refusal is logged for it) and goes up once the reader signs in with
// the new code.
#include "e2e_fixture.h"

using namespace e2e;
using namespace models;

namespace {

class EndedSession : public DevicesTest
{
protected:
    QString serverValue(const QString &sql)
    {
        QString out;
        EXPECT_TRUE(testing_support::LocalBackend::instance().sql(sql, &out)) << out.toStdString();
        return out.trimmed();
    }
};

} // namespace

TEST_F(EndedSession, ANewCodeEndsTheOldSessionAndItsBillWaits)
{
    const Credentials branch = Office::instance().newBranch(QStringLiteral("فرع الرمز الجديد"));
    const Device office = newDevice(QStringLiteral("office"));
    use(office);
    at(8, 0);
    signIn(branch);
    const QString branchId = repo.setting(QStringLiteral("branch_id"));
    const QString readerId =
        repo.saveReader({}, QStringLiteral("سالم كاظم"), QStringLiteral("41"), PersonRole::reader, true);
    syncOk();
    const Credentials reader =
        accountsCall({{QStringLiteral("action"), QStringLiteral("create_reader")}, {QStringLiteral("reader_id"), readerId}});
    ASSERT_FALSE(reader.username.isEmpty());

    const Device phone = newDevice(QStringLiteral("reader"));
    const auto newBill = [&](const char *account) {
        Repo::NewBill in;
        in.accountNo = QLatin1String(account);
        in.amount = 15000;
        return QCoro::waitFor(repo.addBill(in)).id;
    };
    use(phone);
    at(9, 0);
    signIn(reader);
    newBill("123456789401");
    syncOk();
    ASSERT_EQ(serverRows(QStringLiteral("bills"), branchId).size(), 1);

    // The branch hands the reader a new code.
    use(office);
    at(9, 10);
    const QString accountId =
        serverValue(QStringLiteral("select id from accounts where username = '%1'").arg(reader.username));
    const Credentials renewed =
        accountsCall({{QStringLiteral("action"), QStringLiteral("reset_code")}, {QStringLiteral("account_id"), accountId}});
    ASSERT_FALSE(renewed.code.isEmpty());

    // The phone, still holding its old access token, is refused at once.
    use(phone);
    at(9, 20);
    const QString second = newBill("123456789402");
    QCoro::waitFor(cloud.sync());
    settle();
    EXPECT_FALSE(cloud.hasSession()) << "the session ends on the phone";
    EXPECT_EQ(serverRows(QStringLiteral("bills"), branchId).size(), 1) << "nothing went up";
    EXPECT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM bills WHERE id = ? AND synced = 0"), {second}), 1)
        << "the bill waits";
    EXPECT_FALSE(repo.setting(QStringLiteral("refused_rows")).contains(second)) << "no refusal is logged";

    // Signed in again with the new code, the bill goes up.
    signIn(renewed);
    syncOk();
    EXPECT_EQ(serverRows(QStringLiteral("bills"), branchId).size(), 2);
}
