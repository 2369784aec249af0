// The sync engine on its own: over the store and the small fake backend,
// with a client of its own and no Cloud, each role's run as its plan says,
// and a refusal settled only once the session is confirmed.
#include "engine_fixture.h"

#include "data/cloud/sync_plan.h"
#include "data/store/synced_tables.h"

#include <QJsonDocument>

namespace {


const QString kRest = QStringLiteral("/rest/v1/");

class Engine : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        backend->accounts = {branchAccount()};
        signIn(QStringLiteral("BR000001"), QStringLiteral("22222222"));
        Repo::instance().saveSettings({{QStringLiteral("branch_id"), QStringLiteral("b1")},
                                       {QStringLiteral("account_role"), QStringLiteral("branch")},
                                       // Closed today already: the runs below show only their plans.
                                       {QStringLiteral("bill_years_closed"), Repo::instance().now().left(10)}});
        engine = std::make_unique<SyncEngine>(*client, SyncEngine::Hooks{[this] { return confirm(); },
                                                                         [this] { return notices(); }});
        backend->http.requests.clear();
    }

    QCoro::Task<> confirm()
    {
        ++confirmed;
        if (sessionEnded)
            throw BackendError(BackendError::Kind::Session, 401, QStringLiteral("session_gone"), QStringLiteral("gone"));
        co_return;
    }
    QCoro::Task<> notices()
    {
        ++noticesAsked;
        co_return;
    }

    // The tables asked for in pages by server time, in the order asked.
    QStringList pulled() const
    {
        QStringList out;
        for (const fake::Request &r : backend->http.requests)
            if (r.method == "GET" && r.param(QStringLiteral("order")) == QLatin1String("server_at.asc"))
                out.append(r.path.mid(kRest.size()));
        return out;
    }
    // The tables written to (upserts and updates), in the order written.
    QStringList written() const
    {
        QStringList out;
        for (const fake::Request &r : backend->http.requests)
            if ((r.method == "POST" || r.method == "PATCH") && r.path.startsWith(kRest)
                && !r.path.startsWith(kRest + QStringLiteral("rpc/")))
                out.append(r.path.mid(kRest.size()));
        return out;
    }
    QString addReader(const QString &name)
    {
        return Repo::instance().upsert(QStringLiteral("readers"), {},
                                       {{QStringLiteral("name"), name}, {QStringLiteral("seal_no"), QStringLiteral("7")}});
    }

    int confirmed = 0;
    int noticesAsked = 0;
    bool sessionEnded = false;
};

TEST_F(Engine, EachRoleRunsItsOwnPlan)
{
    const QStringList branch{"readers",  "transfers", "sheets",   "reader_rows", "payments",
                             "costs",    "closures",  "reader_days"};
    const QStringList book{"account_ranges", "reserved_accounts"};
    const QStringList readings{"bills", "bill_edits", "reader_days"};
    struct Case
    {
        account_role::Role role;
        QStringList pulls;
        bool notices;
    };
    using account_role::Role;
    const QList<Case> cases = {
        {Role::reader, readings + book, false},
        {Role::booker, book, false},
        {Role::auditor, QStringList{"readers"} + readings + book, false},
        {Role::branch, branch + book, true},
        // The roles that do not synchronise (an unknown one reads as signed
        // out) run nothing at all.
        {Role::admin, {}, false},
        {Role::director, {}, false},
        {Role::sysadmin, {}, false},
        {Role::signedOut, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(account_role::name(c.role).toStdString());
        backend->http.requests.clear();
        noticesAsked = 0;
        testing_support::waitFor(engine->run(c.role));
        EXPECT_EQ(pulled(), c.pulls);
        if (!account_role::synchronises(c.role)) {
            EXPECT_TRUE(backend->http.requests.isEmpty());
        }
        EXPECT_EQ(noticesAsked, c.notices ? 1 : 0);
        // Nothing waited, so nothing was refused and nothing was asked.
        EXPECT_EQ(confirmed, 0);
    }
}

TEST_F(Engine, TheBranchPushGoesParentsFirstAndItsEchoesChangeNothing)
{
    const QString reader = addReader(QStringLiteral("عمر"));
    const QString sheet = Repo::instance().upsert(
        QStringLiteral("sheets"), {},
        {{QStringLiteral("channel"), QStringLiteral("cash")}, {QStringLiteral("date"), QStringLiteral("2026-03-05")}});
    Repo::instance().upsert(QStringLiteral("reader_rows"), {},
                            {{QStringLiteral("sheet_id"), sheet},
                             {QStringLiteral("reader_id"), reader},
                             {QStringLiteral("reader_name"), QStringLiteral("عمر")},
                             {QStringLiteral("home_amount"), 25000}});
    ASSERT_EQ(Repo::instance().pendingTotal(), 3);
    testing_support::waitFor(engine->run(account_role::Role::branch));
    EXPECT_EQ(written(), (QStringList{"readers", "sheets", "reader_rows"}));
    EXPECT_EQ(Repo::instance().pendingTotal(), 0);
    EXPECT_EQ(backend->row(QStringLiteral("readers"), reader).value(QStringLiteral("branch_id")).toString(),
              QStringLiteral("b1"));
    // The pull brought the three back; the watermark of each table is saved.
    EXPECT_FALSE(Repo::instance().setting(QStringLiteral("pull_reader_rows")).isEmpty());
    EXPECT_EQ(Repo::instance().sum(QStringLiteral("SELECT home_amount FROM reader_rows")), 25000);
}

TEST_F(Engine, ARefusedRowIsLoggedOnlyOnceTheSessionIsConfirmed)
{
    backend->refuse = [](const QString &table, const QJsonObject &) -> std::optional<std::pair<int, QString>> {
        if (table == QLatin1String("readers"))
            return std::pair{400, QStringLiteral("23514")};
        return std::nullopt;
    };
    const QStringList readers{QStringLiteral("readers")};

    // An ended session's refusal is none of the row's: it waits, unlogged.
    addReader(QStringLiteral("عمر"));
    sessionEnded = true;
    EXPECT_THROW(testing_support::waitFor(engine->push(readers, true)), BackendError);
    EXPECT_EQ(confirmed, 1);
    EXPECT_EQ(Repo::instance().pendingTotal(), 1);
    EXPECT_TRUE(Repo::instance().refusedRows().isEmpty());

    // A live one's: the row is marked sent and logged with the server's words.
    sessionEnded = false;
    testing_support::waitFor(engine->push(readers, true));
    EXPECT_EQ(confirmed, 2);
    EXPECT_EQ(Repo::instance().pendingTotal(), 0);
    EXPECT_EQ(Repo::instance().refusedRows().size(), 1);
    EXPECT_TRUE(engine->kept().isEmpty());

    // Not forgiving (the branch's own push), the refusal stops the push and
    // nothing is asked: the row waits for the cause to be removed.
    addReader(QStringLiteral("علي"));
    EXPECT_THROW(testing_support::waitFor(engine->push(readers, false)), BackendError);
    EXPECT_EQ(confirmed, 2);
    EXPECT_EQ(Repo::instance().pendingTotal(), 1);
}

TEST_F(Engine, ABillIsAskedAboutOnlyWithASession)
{
    backend->rpcs.insert(QStringLiteral("bill_taken"), [](const QJsonObject &args) {
        return QJsonValue(args.value(QStringLiteral("account")).toString() == QLatin1String("123456789012"));
    });
    EXPECT_TRUE(testing_support::waitFor(engine->billTaken(QStringLiteral("123456789012"), 5000)));
    EXPECT_FALSE(testing_support::waitFor(engine->billTaken(QStringLiteral("123456789013"), 5000)));
    client->forgetSession();
    backend->http.requests.clear();
    EXPECT_FALSE(testing_support::waitFor(engine->billTaken(QStringLiteral("123456789012"), 5000)));
    EXPECT_TRUE(backend->http.requests.isEmpty());
}

// The plan as data: every table a stage names is synchronised, and a push
// never sends a row before the row it points to.
TEST(SyncPlan, EveryPushSendsParentsBeforeTheirRows)
{
    const QList<std::pair<QString, QString>> pointsTo = {
        {"reader_rows", "readers"}, {"reader_rows", "sheets"}, {"payments", "sheets"},  {"costs", "sheets"},
        {"costs", "transfers"},     {"sheets", "transfers"},   {"bill_edits", "bills"}, {"reader_days", "sheets"},
        {"bills", "readers"},       {"reader_days", "readers"}};
    QList<QList<sync_plan::Stage>> plans{sync_plan::branchPlan()};
    for (const sync_plan::RolePlan &p : sync_plan::rolePlans())
        plans.append(p.stages);
    for (const auto &stages : plans) {
        for (const sync_plan::Stage &stage : stages) {
            const QStringList tables = stage.tableNames();
            for (const QString &t : tables)
                EXPECT_TRUE(synced_tables::names().contains(t)) << t.toStdString();
            for (const QString &t : stage.updateOnly)
                EXPECT_TRUE(tables.contains(t)) << t.toStdString();
            for (const auto &[child, parent] : pointsTo) {
                if (tables.contains(child) && tables.contains(parent)) {
                    EXPECT_LT(tables.indexOf(parent), tables.indexOf(child)) << child.toStdString();
                }
            }
        }
    }
    // A synchronising role without a plan of its own runs the branch's.
    EXPECT_EQ(&sync_plan::stagesOf(account_role::Role::branch), &sync_plan::branchPlan());
    EXPECT_EQ(&sync_plan::stagesOf(account_role::Role::reader), &sync_plan::rolePlans().first().stages);
    // A role that does not synchronise has no stages.
    for (const account_role::Role r : {account_role::Role::admin, account_role::Role::director,
                                       account_role::Role::sysadmin, account_role::Role::signedOut})
        EXPECT_TRUE(sync_plan::stagesOf(r).isEmpty());
}

} // namespace
