// Account administration through the accounts function and the account
// reads, against the local backend.
#include "admin_world.h"
#include "wait_for.h"

using namespace admintest;
using namespace models;

// Runs account administration through the cloud client as different signed-in accounts, and checks
// the results against the known world of branches and credentials or directly against the
// database. Each signInAs() changes whose rights the following management calls run with, so the
// order of sign-ins is part of each test. The tests share that world, so a test that changes a
// name or adds an account must not disturb what another one expects.
class Accounts : public AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        startReal();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // against a half-built world.
        ASSERT_TRUE(world().error.isEmpty()) << world().error.toStdString();
    }
    QString idOf(const Credentials &c)
    {
        // Credentials are matched to an account by username, while the management calls below take
        // the account's id. Asking the database directly keeps the lookup independent of the
        // client being tested.
        return sql(QStringLiteral("select id from accounts where username = '%1'").arg(c.username));
    }
};

TEST_F(Accounts, ManagementListsAndCodes)
{
    const World &w = world();
    signInAs(w.adminA);
    QStringList mine;
    // The list is narrowed to branch accounts before comparing, so an account with another role
    // cannot upset the exact order expected below.
    for (const BranchAccount &a : resultOf(cloud.management().accounts()))
        if (a.role == QLatin1String("branch"))
            mine.append(a.username + QLatin1Char(' ') + a.name + QLatin1Char(' ') + a.governorate);
    EXPECT_EQ(mine, (QStringList{w.br2.username + " فرع مبيعات المجر ميسان", w.br1.username + " فرع مبيعات العمارة ميسان"}))
        << "newest first, only the own governorate";
    // The function's own refusal, word for word.
    EXPECT_EQ(failureOfValue(cloud.management().createBranch(QStringLiteral("فرع مبيعات المجر"))).value_or(""),
              QStringLiteral("يوجد فرع بهذا الاسم"));
    EXPECT_EQ(resultOf(cloud.management().hasDirector()), std::optional(true));

    signInAs(w.sysadmin);
    QMap<QString, AccountEntry> every;
    for (const AccountEntry &a : resultOf(cloud.management().everyAccount()))
        every.insert(a.username, a);
    // Checks that the known accounts are present rather than comparing the whole list, since other
    // tests here create further accounts.
    for (const Credentials *c : {&w.adminA, &w.adminB, &w.director, &w.sysadmin, &w.br1, &w.br2, &w.br3})
        EXPECT_TRUE(every.contains(c->username)) << c->username.toStdString();
    EXPECT_EQ(every.value(w.br3.username).branchId.value_or(""), w.b3);
    EXPECT_EQ(every.value(w.adminB.username).governorate, "البصرة");

    // The kept codes are those handed out; the ids come without them.
    const QSet<QString> kept = resultOf(cloud.management().keptCodeIds());
    EXPECT_TRUE(kept.contains(idOf(w.br1)));
    EXPECT_TRUE(kept.contains(idOf(w.adminB)));
    // Asks for two accounts of different branches at once; the size check then shows that nothing
    // beyond the requested ids came back.
    const QMap<QString, QString> codes = resultOf(cloud.management().keptCodesOf({idOf(w.br1), idOf(w.adminB)}));
    EXPECT_EQ(codes.size(), 2);
    EXPECT_EQ(codes.value(idOf(w.br1)), w.br1.code);
    EXPECT_EQ(codes.value(idOf(w.adminB)), w.adminB.code);
    EXPECT_EQ(resultOf(cloud.management().renewCodes(w.b1, false)), 0) << "nothing was missing";
}

TEST_F(Accounts, BranchAccountsOfReadersAuditorsAndTheBookingUnit)
{
    const World &w = world();
    // The reader row must exist before an account can be made for it by its id. The conflict
    // clause lets the insert run again on a database that already holds ra1.
    sql(QStringLiteral("insert into readers (id, name, seal_no, active, created_at, updated_at, role, branch_id) values "
                       "('ra1', 'سعد', '', 1, 'x', 'x', 'reader', '%1') on conflict do nothing;").arg(w.b1));
    signInAs(w.br1);
    const Credentials reader = resultOf(cloud.management().createReaderAccount("ra1"));
    const Credentials auditor = resultOf(cloud.management().createAuditorAccount());
    const Credentials booker = resultOf(cloud.management().createBookerAccount());
    // Passes only when the second attempt fails with a message: both a success and an empty
    // message end up as an empty string here.
    EXPECT_EQ(failureOfValue(cloud.management().createBookerAccount()).value_or("").isEmpty(), false)
        << "one booking unit per branch";

    const QMap<QString, BranchAccount> readers = resultOf(cloud.management().readerAccounts());
    // Reading a missing key from a const map yields a default account, so presence is settled
    // before the fields are compared.
    ASSERT_TRUE(readers.contains("ra1"));
    EXPECT_EQ(readers["ra1"].username, reader.username);
    EXPECT_EQ(readers["ra1"].role, "reader");
    EXPECT_FALSE(readers["ra1"].disabled);
    const QList<BranchAccount> auditors = resultOf(cloud.management().auditorAccounts());
    // The count of one holds because the other auditor in these tests is created under w.br3, not
    // in this branch.
    ASSERT_EQ(auditors.size(), 1);
    EXPECT_EQ(auditors.first().username, auditor.username);
    const QList<BranchAccount> bookers = resultOf(cloud.management().bookerAccounts());
    ASSERT_EQ(bookers.size(), 1);
    EXPECT_EQ(bookers.first().username, booker.username);

    signInAs(w.sysadmin);
    const auto names = resultOf(cloud.management().readerNames());
    EXPECT_EQ(names.value("ra1"), std::make_pair(QStringLiteral("سعد"), QString()));

    // A new code replaces the kept one and signs in.
    const QString auditorId = idOf(auditor);
    const Credentials fresh = resultOf(cloud.management().resetCode(auditorId));
    EXPECT_EQ(fresh.username, auditor.username);
    EXPECT_NE(fresh.code, auditor.code);
    EXPECT_EQ(resultOf(cloud.management().keptCodesOf({auditorId})).value(auditorId), fresh.code);

    // Disabled accounts cannot sign in.
    ASSERT_FALSE(failureOf(cloud.management().setDisabled(auditorId, true)).has_value());
    EXPECT_EQ(sql(QStringLiteral("select disabled from accounts where id = '%1'").arg(auditorId)), "t");
    // The code was issued a moment ago and is correct, so the refusal can come only from the
    // account being disabled.
    EXPECT_EQ(failureOf(cloud.signIn(fresh.username, fresh.code)).value_or(""), QStringLiteral("هذا الحساب موقوف — راجع الدائرة"));

    // Renaming through the branch's account.
    signInAs(w.adminA);
    // The call takes the id of the branch's account, yet the new name must land in the branches
    // row, which the query below reads by w.b2.
    ASSERT_FALSE(
        failureOf(cloud.management().renameBranch(idOf(w.br2), QStringLiteral("فرع مبيعات المجر الكبير"))).has_value());
    EXPECT_EQ(sql(QStringLiteral("select name from branches where id = '%1'").arg(w.b2)), "فرع مبيعات المجر الكبير");
    // Puts the old name back, since ManagementListsAndCodes expects it in the list and expects a
    // second branch of that name to be refused.
    ASSERT_FALSE(
        failureOf(cloud.management().renameBranch(idOf(w.br2), QStringLiteral("فرع مبيعات المجر"))).has_value());
}

// The account row of a reader, auditor or booker carries no governorate of
// its own: the refresh at every start must keep the branch's.
TEST_F(Accounts, ABranchSideAccountKeepsItsBranchsGovernorateAcrossRestarts)
{
    const World &w = world();
    signInAs(w.br3);
    const Credentials auditor = resultOf(cloud.management().createAuditorAccount());
    signInAs(auditor);
    ASSERT_EQ(Repo::instance().setting(QStringLiteral("governorate")), QStringLiteral("البصرة"));

    // A restart: the kept session, a fresh client, the refresh at start.
    settle();
    // There is no signInAs() after this reset on purpose: the new client has to pick up the kept
    // session by itself.
    cloud.resetForTests();
    startReal();
    testing_support::waitFor(cloud.refreshAccount());
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("account_role")), QStringLiteral("auditor"));
    EXPECT_EQ(Repo::instance().setting(QStringLiteral("governorate")), QStringLiteral("البصرة"));
    // Without a session the settings stored at sign-in would still be there and the two checks
    // above would pass without any refresh having happened.
    ASSERT_TRUE(cloud.hasSession()) << "the refresh must have run with the kept session";
}
