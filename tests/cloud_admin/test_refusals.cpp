// Refused calls end: every role's refused insert, update and procedure call
// comes back to its caller as the server's refusal, and waiting for a task
// that throws gives the throw.
#include "admin_world.h"
#include "wait_for.h"

#include "core/await_signal.h"

#include "data/records/models.h"

#include <QTimer>
#include <QUuid>

using namespace admintest;

namespace {

QCoro::Task<int> refusedLater()
{
    QTimer t;
    t.setSingleShot(true);
    auto fired = async::awaitSignal(&t, &QTimer::timeout);
    t.start(20);
    co_await std::move(fired);
    throw BackendError(BackendError::Kind::Server, 400, QStringLiteral("23514"), QStringLiteral("مرفوض"));
}

QCoro::Task<> refusedAtOnce() { throw RepoError(QStringLiteral("مرفوض في الحال")); co_return; }

// What a call of the client came to: "status code" of its refusal, or "stored".
template <typename T> std::string outcomeOf(QCoro::Task<T> task)
{
    try {
        testing_support::waitFor(std::move(task));
        return "stored";
    } catch (const BackendError &e) {
        return e.kind() == BackendError::Kind::Server ? std::to_string(e.status()) + " " + e.code().toStdString()
                                                      : "no answer: " + std::string(e.what());
    }
}

} // namespace

// QCoro's own waitFor never returns once the task throws, which is how a
// refused call waited for ever; the tests' waitFor hands the throw on.
TEST(WaitFor, ATaskThatThrowsHandsItsThrowOn)
{
    try {
        testing_support::waitFor(refusedLater());
        ADD_FAILURE() << "no throw";
    } catch (const BackendError &e) {
        EXPECT_EQ(e.code(), QStringLiteral("23514"));
    }
    EXPECT_THROW(testing_support::waitFor(refusedAtOnce()), RepoError);
    EXPECT_EQ(testing_support::waitFor([]() -> QCoro::Task<int> { co_return 7; }()), 7);
}

class Refusals : public AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        startReal();
        ASSERT_TRUE(world().error.isEmpty()) << world().error.toStdString();
    }
};

TEST_F(Refusals, EveryRolesRefusedInsertUpdateAndCallComeBack)
{
    const World &w = world();
    // The second branch: the accounts tests make the first one's booking unit.
    signInAs(w.br2);
    const QString readerId =
        Repo::instance().saveReader({}, QStringLiteral("حسين علي"), QStringLiteral("31"), models::PersonRole::reader, true);
    testing_support::waitFor(cloud.sync());
    const Credentials reader = testing_support::waitFor(cloud.management().createReaderAccount(readerId));
    const Credentials auditor = testing_support::waitFor(cloud.management().createAuditorAccount());
    const Credentials booker = testing_support::waitFor(cloud.management().createBookerAccount());
    struct Role
    {
        const char *name;
        Credentials who;
        const char *insert; // what each call comes to for this role
        const char *update;
        const char *call;
    };
    const Role roles[] = {
        {"sysadmin", w.sysadmin, "403 42501", "403 42501", "400 22023"},
        {"director", w.director, "403 42501", "403 42501", "403 42501"},
        {"admin", w.adminA, "403 42501", "403 42501", "403 42501"},
        {"branch", w.br2, "400 23514", "403 42501", "403 42501"},
        {"reader", reader, "400 23514", "403 42501", "403 42501"},
        {"auditor", auditor, "400 23514", "403 42501", "403 42501"},
        {"booker", booker, "400 23514", "403 42501", "403 42501"},
    };
    for (const Role &r : roles) {
        signInAs(r.who);
        BackendClient *client = cloud.client();
        // A number in no register of the branch, with the rows returned.
        const QJsonArray rows{QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                          {"branch_id", w.b2},
                                          {"account_no", "250299000068"},
                                          {"overruns", 0},
                                          {"source", "book"},
                                          {"holder", "x"},
                                          {"reserved_on", "2026-03-05"},
                                          {"created_at", "2026-03-05T00:00:00Z"},
                                          {"updated_at", "2026-03-05T00:00:00Z"}}};
        EXPECT_EQ(outcomeOf(client->insert(QStringLiteral("reserved_accounts"), rows, true)), r.insert) << r.name;
        QUrlQuery every;
        every.addQueryItem(QStringLiteral("file_name"), QStringLiteral("neq.x"));
        EXPECT_EQ(outcomeOf(client->update(QStringLiteral("account_uploads"), every, {{"file_name", "x"}})), r.update)
            << r.name;
        const QJsonObject args{{"p_branch", w.b2}, {"p_overruns", 0}, {"p_file", "f"}, {"p_ranges", QJsonObject{}},
                               {"p_starred", QJsonArray{}}};
        EXPECT_EQ(outcomeOf(client->rpc(QStringLiteral("upload_register"), args)), r.call) << r.name;
    }
}
