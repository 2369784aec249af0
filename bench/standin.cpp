// Throughput of the local backend stand-in on loopback: pushes of 500-row
// upserts and pulls of 1000-row pages, the shapes the program's
// synchronisation sends, under a signed-in user with row-level security.
#include "backend_fixture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace testing_support;

namespace {

// The bench account and the rows pushed to bench_rows both carry this id; the table's policy
// compares the two, so a differing id would have the pushes refused.
const char *branch = "33333333-3333-4333-8333-333333333333";

// The first row a transaction writes takes the highest stored stamp, and later rows take the one
// kept in the setting. Each new stamp is the clock or the last stamp plus a microsecond, whichever
// is later, so two rows never share one. On an empty table the last stamp is null, which greatest
// ignores, and the clock is used. The policy calls bench_my_branch inside a sub-select so that it
// can be evaluated once for a statement instead of once for each row.
const char *schemaSql = R"SQL(
CREATE TABLE bench_accounts (id uuid PRIMARY KEY, branch_id uuid NOT NULL);
CREATE TABLE bench_rows (id text PRIMARY KEY, branch_id uuid, sheet_id text, reader_id text, home bigint, commercial bigint,
                         agricultural bigint, government bigint, industrial bigint, high bigint, receipts bigint,
                         held integer NOT NULL DEFAULT 0, created_at text, updated_at text,
                         deleted boolean NOT NULL DEFAULT false, server_at timestamptz);
CREATE INDEX bench_rows_server_at ON bench_rows (server_at);
-- Writers of the table queue on a lock held to commit, so stamps rise in
-- commit order; within a transaction the last stamp is kept in a local
-- setting instead of a counter row (updating one row per inserted row costs
-- quadratic time in a 500-row statement).
CREATE FUNCTION bench_stamp_row() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path = public AS $$
DECLARE
  last timestamptz;
BEGIN
  PERFORM pg_advisory_xact_lock('public.bench_rows'::regclass::oid::bigint);
  last := nullif(current_setting('stamp.bench_rows', true), '')::timestamptz;
  IF last IS NULL THEN
    SELECT max(server_at) INTO last FROM bench_rows;
  END IF;
  NEW.server_at := greatest(clock_timestamp(), last + interval '1 microsecond');
  PERFORM set_config('stamp.bench_rows', NEW.server_at::text, true);
  RETURN NEW;
END $$;
CREATE TRIGGER bench_rows_stamp BEFORE INSERT OR UPDATE ON bench_rows FOR EACH ROW EXECUTE FUNCTION bench_stamp_row();
CREATE FUNCTION bench_my_branch() RETURNS uuid LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public AS $$
  SELECT branch_id FROM bench_accounts WHERE id = auth.uid()
$$;
ALTER TABLE bench_rows ENABLE ROW LEVEL SECURITY;
CREATE POLICY bench_rows_branch ON bench_rows TO authenticated
  USING (branch_id = (SELECT bench_my_branch())) WITH CHECK (branch_id = (SELECT bench_my_branch()));
)SQL";

// The bench's own table, or the backend's reader_rows when its schema is there.
struct Target
{
    QString table;
    QByteArray token;
    // Chooses the column set that batch writes, so it has to agree with table.
    bool readerRows = false;
};

// Rows are numbered from first to first + count - 1 and their ids depend on that number alone, so
// pushing the same range again hits the same rows. The amount carries the round, which makes a
// repeat a real change: row 500 has 500001 in round 1 and 500002 in round 2.
QByteArray batch(const Target &t, int first, int count, int round)
{
    QJsonArray rows;
    for (int i = first; i < first + count; ++i) {
        // Kept to two digits below 60 so that the time stays valid: round 7 gives 09:15:07.123,
        // and so does round 67.
        const QString updated = QStringLiteral("2026-03-01T09:15:%1.123").arg(round % 60, 2, 10, QLatin1Char('0'));
        if (t.readerRows)
            rows.append(QJsonObject{{"id", QStringLiteral("row-%1").arg(i)},
                                    {"sheet_id", "sheet-1"},
                                    {"reader_id", QStringLiteral("reader-%1").arg(i % 40)},
                                    {"reader_name", "قارئ المقياس"},
                                    {"seal_no", "17"},
                                    {"home_amount", 1000 * i + round},
                                    {"commercial_amount", 250000},
                                    {"high_amount", 0},
                                    {"agricultural_amount", 0},
                                    {"government_amount", 75000},
                                    {"high_commercial_amount", 0},
                                    {"receipts", 12},
                                    {"held", 0},
                                    {"created_at", "2026-03-01T09:15:00.123"},
                                    {"updated_at", updated}});
        else
            rows.append(QJsonObject{{"id", QStringLiteral("row-%1").arg(i)},
                                    {"branch_id", branch},
                                    {"sheet_id", "sheet-1"},
                                    {"reader_id", QStringLiteral("reader-%1").arg(i % 40)},
                                    {"home", 1000 * i + round},
                                    {"commercial", 250000},
                                    {"agricultural", 0},
                                    {"government", 75000},
                                    {"industrial", 0},
                                    {"high", 0},
                                    {"receipts", 12},
                                    {"held", 0},
                                    {"created_at", "2026-03-01T09:15:00.123"},
                                    {"updated_at", updated}});
    }
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

HeaderList pushHeaders(const Target &t)
{
    // The Prefer header turns the insert into an upsert on the primary key; without it a repeated
    // id would fail as a duplicate.
    return {{"Authorization", "Bearer " + t.token}, {"Prefer", "resolution=merge-duplicates"}};
}

// The body is built inside the timed loop, so a push's time includes making its JSON as well as
// the request.
void push500(benchmark::State &state, const Target &t)
{
    const HeaderList h = pushHeaders(t);
    // The pushes walk 40 windows of 500 rows: round 1 starts at row 500, round 39 at row 19500,
    // and round 40 is back at row 0. Round 0 is left to the seeding in main.
    int round = 1;
    for (auto _ : state) {
        // New rows and merges of existing ones, as a device's passes are.
        const int first = (round % 40) * 500;
        const HttpReply r = httpCall("POST", "/rest/v1/" + t.table, h, batch(t, first, 500, round));
        // The library wants the loop left after SkipWithError, hence the break.
        if (r.status != 201) {
            state.SkipWithError(r.body.constData());
            break;
        }
        ++round;
    }
    // This kind of counter is multiplied by the iterations and divided by the time: 20 pushes in 2
    // seconds show as 10 pushes/s and 5000 rows/s.
    state.counters["pushes/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rows/s"] = benchmark::Counter(500, benchmark::Counter::kIsIterationInvariantRate);
}

// Pages by key instead of by offset: each request asks for rows stamped later than the last one
// received, so a page deep in the table needs no skipping over earlier rows. The strict comparison
// loses nothing in bench_rows, because its trigger gives no two rows the same stamp.
void pull1000(benchmark::State &state, const Target &t)
{
    const HeaderList h{{"Authorization", "Bearer " + t.token}};
    // The stamp to read on from; empty means the start of the table.
    QString last;
    for (auto _ : state) {
        QString path = QStringLiteral("/rest/v1/%1?select=*&order=server_at.asc&limit=1000").arg(t.table);
        // The stamp goes through enc because a time-zone offset can hold a plus sign, which a
        // query string reads as a space.
        if (!last.isEmpty())
            path += QStringLiteral("&server_at=gt.") + enc(last);
        const HttpReply r = httpCall("GET", path, h);
        const QJsonArray rows = QJsonDocument::fromJson(r.body).array();
        // With 20,000 rows the twentieth page is full, so the end shows only when the next request
        // comes back empty. That is no error as long as a page came before it.
        if (r.status == 200 && rows.isEmpty() && !last.isEmpty()) {
            last.clear(); // past the end: a full last page is followed by an empty one
            continue;
        }
        // An empty reply to a request from the start means there is nothing to measure, so it ends
        // the run like a failed request; otherwise the loop would go on timing empty replies.
        if (r.status != 200 || rows.isEmpty()) {
            state.SkipWithError(r.body.constData());
            break;
        }
        // Walk the table page by page, and start again at its end.
        last = rows.size() < 1000 ? QString() : rows.last().toObject().value("server_at").toString();
    }
    state.counters["pages/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["rows/s"] = benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate);
}

QByteArray signIn(const QString &email, const QString &code)
{
    const HttpReply r = httpCall("POST", "/auth/v1/token?grant_type=password", {},
                                 QJsonDocument(QJsonObject{{"email", email}, {"password", code}}).toJson());
    // A reply without an access_token gives an empty token here, not an error.
    return r.object().value("access_token").toString().toLatin1();
}

// A branch account of the backend's own schema: bootstrap, then the admin creates it.
QByteArray backendBranchToken(LocalBackend &b)
{
    // The cast to regprocedure fails when no such function exists, which makes this a test for the
    // backend's schema. The empty token returned then makes main leave out reader_rows.
    if (!b.sql("SELECT 'private.accounts_entry(uuid,jsonb)'::regprocedure"))
        return {};
    // Sign-in goes by email, so one is formed from the account's user name in lower case: BR000001
    // becomes br000001 at the sign-in domain.
    const auto email = [&](const QJsonObject &o) {
        return o.value("username").toString().toLower() + "@" + b.signinDomain();
    };
    // The order is fixed: bootstrap needs no token and returns the admin's user name and code, and
    // only the admin's token can then be used to create the branch.
    const QJsonObject admin = httpCall("POST", "/functions/v1/accounts", {}, R"({"action":"bootstrap"})").object();
    const QByteArray adminToken = signIn(email(admin), admin.value("code").toString());
    const QJsonObject br = httpCall("POST", "/functions/v1/accounts", {{"Authorization", "Bearer " + adminToken}},
                                    R"({"action":"create_branch","name":"فرع القياس"})")
                               .object();
    return signIn(email(br), br.value("code").toString());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    LocalBackend &b = LocalBackend::instance();
    if (!b.ok()) {
        std::fprintf(stderr, "local backend: %s\n", b.error().toUtf8().constData());
        return 1;
    }
    QString out;
    const QString user = b.addUser("bench@varnod.test", "1234");
    // The tables have to exist before the account row goes in; the second statement is not tried
    // if the first fails, so out holds the message of the one that did.
    if (!b.sql(QString::fromUtf8(schemaSql), &out) ||
        !b.sql(QStringLiteral("INSERT INTO bench_accounts VALUES ('%1', '%2')").arg(user, branch), &out)) {
        std::fprintf(stderr, "schema: %s\n", out.toUtf8().constData());
        return 1;
    }
    static QList<Target> targets;
    targets.append(Target{"bench_rows", signIn("bench@varnod.test", "1234"), false});
    const QByteArray branchToken = backendBranchToken(b);
    if (!branchToken.isEmpty())
        targets.append(Target{"reader_rows", branchToken, true});
    // Seeding is done while registering, before any benchmark runs, so it is never timed, and it
    // happens for each target even if a filter later picks just one benchmark.
    for (const Target &t : targets) {
        // 20,000 rows to pull from.
        for (int first = 0; first < 20000; first += 500)
            httpCall("POST", "/rest/v1/" + t.table, pushHeaders(t), batch(t, first, 500, 0));
        const std::string name = t.table.toStdString();
        // Real time is used because the work is mostly done in the backend, and this process's CPU
        // time would leave out the wait for it.
        benchmark::RegisterBenchmark(("Push500/" + name).c_str(), push500, t)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(3);
        benchmark::RegisterBenchmark(("Pull1000/" + name).c_str(), pull1000, t)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(3);
    }
    // Takes the library's own flags, such as a filter, out of the arguments, so it has to come
    // before the run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    b.stop();
    return 0;
}
