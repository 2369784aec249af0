#include "standin_schema.h"

using namespace testing_support;

// Static because the test framework builds a new object for each test, while the users and tokens
// have to last for the whole run.
QString StandinTest::user1;
QString StandinTest::user2;
QByteArray StandinTest::token1;
QByteArray StandinTest::token2;

// The stamp uses clock_timestamp because now() stands still within a transaction. If the last
// stamp ends in .000005 and the clock reads .000003, the row gets .000006; in an empty table last
// is null, which greatest ignores. Running as the definer, the trigger sees the newest stamp of
// all branches, not just the caller's. st_notes has only an insert policy, so callers can add
// notes but read none. The REVOKE lines create the cases where a right is missing.
static const char *schemaSql = R"SQL(
CREATE TABLE st_branches (id uuid PRIMARY KEY, name text, governorate text);
CREATE TABLE st_accounts (id uuid PRIMARY KEY, username text NOT NULL, role text, disabled boolean NOT NULL DEFAULT false,
                          branch_id uuid REFERENCES st_branches (id), created_at timestamptz NOT NULL DEFAULT now());
CREATE TABLE st_notes (id uuid PRIMARY KEY DEFAULT gen_random_uuid(), account_id uuid REFERENCES st_accounts (id), body text);
CREATE TABLE st_rows (id text PRIMARY KEY, branch_id uuid, account_no text, amount bigint CHECK (amount >= 0), note text,
                      updated_at text, deleted boolean NOT NULL DEFAULT false, server_at timestamptz);
CREATE UNIQUE INDEX st_rows_live_account ON st_rows (account_no) WHERE NOT deleted;
CREATE TABLE st_canary (id int PRIMARY KEY);
CREATE TABLE st_secret (x int);
REVOKE ALL ON st_secret FROM anon, authenticated;
INSERT INTO st_canary VALUES (1);

-- Writers of the table queue on a lock held to commit, so stamps rise in
-- commit order; within a transaction the last stamp is kept in a local
-- setting instead of a counter row (updating one row per inserted row costs
-- quadratic time in a 500-row statement).
CREATE FUNCTION st_stamp_row() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path = public AS $$
DECLARE
  last timestamptz;
BEGIN
  PERFORM pg_advisory_xact_lock('public.st_rows'::regclass::oid::bigint);
  last := nullif(current_setting('stamp.st_rows', true), '')::timestamptz;
  IF last IS NULL THEN
    SELECT max(server_at) INTO last FROM st_rows;
  END IF;
  NEW.server_at := greatest(clock_timestamp(), last + interval '1 microsecond');
  PERFORM set_config('stamp.st_rows', NEW.server_at::text, true);
  RETURN NEW;
END $$;
CREATE TRIGGER st_rows_stamp BEFORE INSERT OR UPDATE ON st_rows FOR EACH ROW EXECUTE FUNCTION st_stamp_row();

CREATE FUNCTION st_my_branch() RETURNS uuid LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public AS $$
  SELECT branch_id FROM st_accounts WHERE id = auth.uid()
$$;
ALTER TABLE st_rows ENABLE ROW LEVEL SECURITY;
CREATE POLICY st_rows_branch ON st_rows TO authenticated
  USING (branch_id = (SELECT st_my_branch())) WITH CHECK (branch_id = (SELECT st_my_branch()));
ALTER TABLE st_accounts ENABLE ROW LEVEL SECURITY;
CREATE POLICY st_accounts_own ON st_accounts FOR SELECT TO authenticated USING (id = (SELECT auth.uid()));
ALTER TABLE st_branches ENABLE ROW LEVEL SECURITY;
CREATE POLICY st_branches_read ON st_branches FOR SELECT TO authenticated USING (true);
ALTER TABLE st_notes ENABLE ROW LEVEL SECURITY;
CREATE POLICY st_notes_insert ON st_notes FOR INSERT TO authenticated WITH CHECK (account_id = (SELECT auth.uid()));

CREATE FUNCTION st_add(a int, b int DEFAULT 10) RETURNS int LANGUAGE sql AS $$ SELECT a + b $$;
CREATE FUNCTION st_echo(p_list text[], p_obj jsonb) RETURNS jsonb LANGUAGE sql AS $$
  SELECT jsonb_build_object('n', cardinality(p_list), 'list', to_jsonb(p_list), 'obj', p_obj)
$$;
CREATE FUNCTION st_touch() RETURNS void LANGUAGE sql AS $$ SELECT $$;
CREATE FUNCTION st_branch_rows(p_branch uuid) RETURNS SETOF st_rows LANGUAGE sql STABLE AS $$
  SELECT * FROM st_rows WHERE branch_id = p_branch ORDER BY id
$$;
CREATE FUNCTION st_hidden() RETURNS int LANGUAGE sql AS $$ SELECT 42 $$;
-- As on the backend, the synchronised rows are never deleted over the wire.
REVOKE DELETE ON st_rows FROM anon, authenticated;
CREATE TABLE st_scratch (id text PRIMARY KEY, body text);
CREATE TABLE st_calls (n int);
CREATE FUNCTION st_numbers(n int) RETURNS SETOF int LANGUAGE sql STABLE AS $$ SELECT generate_series(1, n) $$;
CREATE FUNCTION st_bump() RETURNS int LANGUAGE sql AS $$
  INSERT INTO st_calls VALUES (1);
  SELECT count(*)::int FROM st_calls
$$;
REVOKE EXECUTE ON FUNCTION st_hidden() FROM PUBLIC, anon, authenticated;
)SQL";

// Called once for every suite derived from this class, all on the same database.
void StandinTest::SetUpTestSuite()
{
    BackendTest::SetUpTestSuite();
    LocalBackend &b = LocalBackend::instance();
    // A filled user1 marks the schema as loaded; a second run would fail at the first CREATE
    // TABLE.
    if (!b.ok() || !user1.isEmpty())
        return;
    QString out;
    ASSERT_TRUE(b.sql(QString::fromUtf8(schemaSql), &out)) << out.toStdString();
    // The users come before the rows because their ids become the keys of st_accounts, which the
    // policies compare with auth.uid().
    user1 = b.addUser("one@varnod.test", "1234");
    user2 = b.addUser("two@varnod.test", "5678");
    ASSERT_FALSE(user1.isEmpty());
    // Branches go in first, since the accounts refer to them. One arg call with four values fills
    // every marker in a single pass, including %1 and %2, which occur twice.
    ASSERT_TRUE(
        b.sql(QStringLiteral(
                  "INSERT INTO st_branches VALUES ('%1', 'الفرع الأول', 'بغداد'), ('%2', 'الفرع الثاني', 'البصرة');"
                  "INSERT INTO st_accounts (id, username, role, branch_id) VALUES "
                  "('%3', 'ONE', 'branch', '%1'), ('%4', 'TWO', 'branch', '%2');")
                  .arg(branch1, branch2, user1, user2),
              &out))
        << out.toStdString();
    // The third element is a pointer, so the loop's copy of the tuple still writes to the static
    // member.
    for (auto [email, code, token] :
         {std::tuple{"one@varnod.test", "1234", &token1}, std::tuple{"two@varnod.test", "5678", &token2}}) {
        const HttpReply r = httpCall("POST", "/auth/v1/token?grant_type=password", {},
                                     QJsonDocument(QJsonObject{{"email", email}, {"password", code}}).toJson());
        ASSERT_EQ(r.status, 200) << r.body.constData();
        *token = r.object().value("access_token").toString().toLatin1();
    }
}

// The list is taken by value, so constants such as the tests' shared Prefer lists are not changed
// by the added header.
HeaderList StandinTest::as(const QByteArray &token, HeaderList more)
{
    more.append({"Authorization", "Bearer " + token});
    return more;
}

// Order and repeats are lost in a set. An error reply is no array and gives an empty set, so the
// status needs its own check.
QSet<QString> StandinTest::ids(const HttpReply &r)
{
    QSet<QString> out;
    for (const QJsonValue &v : rows(r))
        out.insert(v.toObject().value("id").toString());
    return out;
}

// A failed query is reported but does not end the test, as the fatal macros cannot be used in a
// function that returns a value. The text returned is then whatever sql left in out.
QString StandinTest::scalar(const QString &sql)
{
    QString out;
    EXPECT_TRUE(LocalBackend::instance().sql(sql, &out)) << out.toStdString();
    return out;
}
