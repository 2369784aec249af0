// The management and administration calls on their own, with a client of
// their own and no Cloud: nothing goes out before a start, listeners hear of
// a change only after the server took it, and a booking that met a clash
// brings the book up to date through its hook.
#include "failure_of.h"
#include "fake_http.h"
#include "testsupport.h"
#include "wait_for.h"

#include "data/cloud/backend_client.h"
#include "data/cloud/cloud_session.h"
#include "data/cloud/management_calls.h"
#include "data/store/repo.h"

#include <QJsonDocument>

#include <memory>
#include <optional>

namespace {

using testing_support::failureOf;

// The wording expected from calls made before attach().
const QString kNoServer = QStringLiteral("لا يوجد اتصال بالخادم");

// The calls with their protected attach opened to the test.
class Calls : public ManagementCalls
{
public:
    using ManagementCalls::attach;
    using ManagementCalls::ManagementCalls;
};

class CallsTest : public testing_support::TempSupport
{
protected:
    // Signs a client in but leaves the calls unattached, so a test starts them itself with
    // attach(), and the first test can see them before that.
    void SetUp() override
    {
        TempSupport::SetUp();
        openRepo();
        backend = std::make_unique<fake::Backend>();
        backend->accounts = {{QStringLiteral("u-admin"), QStringLiteral("AD000001"), QStringLiteral("11111111"),
                              QStringLiteral("admin"), {}, QStringLiteral("بغداد"), {}}};
        client = std::make_unique<BackendClient>(backend->config());
        testing_support::waitFor(
            client->signInWithPassword(QStringLiteral("ad000001@") + backend->domain, QStringLiteral("11111111")));
        session.attach(client.get());
        // The hooks only count, which lets a test tell that a listener was told, and how often.
        calls = std::make_unique<Calls>(ManagementCalls::Hooks{[this] { ++changes; }, [this] { return bookChanged(); }});
    }
    // Takes things down from the user to the used: the calls go before the client and session they
    // were given, the session lets go of the client before it is destroyed, and the client goes
    // before the backend it talks to.
    void TearDown() override
    {
        calls.reset();
        session.attach(nullptr);
        client.reset();
        backend.reset();
        TempSupport::TearDown();
    }
    // The hook has to be a coroutine; the bare co_return makes it one that finishes at once.
    QCoro::Task<> bookChanged()
    {
        ++bookRefreshes;
        co_return;
    }
    // The accounts function answers `status` with `body`.
    void functionAnswers(int status, QByteArray body)
    {
        // Copies status and body, because the handler runs long after this function has returned.
        // nullopt leaves requests for other paths to the backend's usual answer.
        backend->intercept = [status, body](const fake::Request &r) -> std::optional<fake::Response> {
            if (r.path == QLatin1String("/functions/v1/accounts"))
                return fake::Response::json(status, body);
            return std::nullopt;
        };
    }

    std::unique_ptr<fake::Backend> backend;
    std::unique_ptr<BackendClient> client;
    CloudSession session;
    std::unique_ptr<Calls> calls;
    int changes = 0;
    int bookRefreshes = 0;
};

TEST_F(CallsTest, BeforeAStartEveryCallFailsOrAnswersAsOfflineAndSendsNothing)
{
    // The sign-in in SetUp has already left requests in the record; without clearing them the
    // check for silence below would fail.
    backend->http.requests.clear();
    EXPECT_EQ(failureOf(calls->branches()), kNoServer);
    EXPECT_EQ(failureOf(calls->accounts()), kNoServer);
    EXPECT_EQ(failureOf(calls->signIns()), kNoServer);
    EXPECT_EQ(failureOf(calls->accountsCall({})), kNoServer);
    EXPECT_EQ(failureOf(calls->setDisabled(QStringLiteral("u-x"), true)), kNoServer);
    // Checks only that the booking fails, not in which words.
    EXPECT_TRUE(failureOf(calls->bookAccounts({QStringLiteral("123456789012")}, QStringLiteral("أحمد"), {}, {}, false,
                                              {}, 1)));
    // The reads that never fail answer with their defaults.
    EXPECT_TRUE(testing_support::waitFor(calls->holidays()).isEmpty());
    EXPECT_TRUE(testing_support::waitFor(calls->allLimits()).isEmpty());
    EXPECT_TRUE(backend->http.requests.isEmpty());
    EXPECT_EQ(changes, 0);
}

// The change hook must follow the server's confirmation, not the sending. A 200 whose body is an
// HTML page confirms nothing, so it reads as a lack of internet and is not announced, just like
// the 403, whose own error text is passed on.
TEST_F(CallsTest, ListenersHearOfAStoppedAccountOnlyOnceTheServerTookIt)
{
    calls->attach(client.get(), &session);
    struct Case
    {
        const char *name;
        int status;
        QByteArray body;
        std::optional<QString> failure;
        int changes;
    };
    const QList<Case> cases = {
        {"taken", 200, R"({"ok":true})", std::nullopt, 1},
        {"refused in the function's words", 403, R"({"error":"لا تملك هذه الصلاحية"})",
         QStringLiteral("لا تملك هذه الصلاحية"), 0},
        {"a 2xx that is no answer", 200, "<html>portal</html>", QStringLiteral("لا يوجد اتصال بالإنترنت"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's counter runs on between rows, so each starts from zero.
        changes = 0;
        functionAnswers(c.status, c.body);
        EXPECT_EQ(failureOf(calls->setDisabled(QStringLiteral("u-x"), true)), c.failure);
        EXPECT_EQ(changes, c.changes);
    }
}

TEST_F(CallsTest, ABookingThatMetAClashBringsTheBookUpToDate)
{
    calls->attach(client.get(), &session);
    Repo::instance().saveSettings({{QStringLiteral("branch_id"), QStringLiteral("b1")}});
    // 409 with PostgreSQL's unique violation 23505 is how the server reports a number that is
    // already booked. Other tables are left to answer normally.
    backend->refuse = [](const QString &table, const QJsonObject &) -> std::optional<std::pair<int, QString>> {
        if (table == QLatin1String("reserved_accounts"))
            return std::pair{409, QStringLiteral("23505")};
        return std::nullopt;
    };
    const auto clash = failureOf(
        calls->bookAccounts({QStringLiteral("123456789012")}, QStringLiteral("أحمد"), {}, {}, false, {}, 1));
    // Stops here if the booking went through, since the message is dereferenced next.
    ASSERT_TRUE(clash);
    EXPECT_TRUE(clash->contains(QStringLiteral("من جهاز آخر"))) << clash->toStdString();
    EXPECT_EQ(bookRefreshes, 1);

    // Taken: no refresh is asked for.
    backend->refuse = nullptr;
    EXPECT_FALSE(failureOf(
        calls->bookAccounts({QStringLiteral("123456789013")}, QStringLiteral("أحمد"), {}, {}, false, {}, 1)));
    // Still 1 from the clash above, as the counter isn't reset: the successful booking added none.
    EXPECT_EQ(bookRefreshes, 1);
    // Only the second number is stored; the refused booking left no row behind.
    EXPECT_EQ(backend->count(QStringLiteral("reserved_accounts")), 1);
}

} // namespace
