/*
 * Builds a fixed set of accounts and branches in a PostgreSQL test database and lets tests run
 * statements there as one of those callers. world() does the building on first use: build() drives
 * the accounts function through Tx::entry, commits, and hands back the ids that the other helpers
 * look up. A Tx holds one connection with one open transaction, and the role and claims set last
 * apply to the statements after them. insertRow and seedRows fill tables inside the caller's
 * transaction, while signInFresh commits a new code first and then trades it for a token over
 * HTTP.
 */
#include "sql_world.h"

#include "backend_fixture.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdlib>
#include <stdexcept>

namespace sqlworld {

// Both names are spliced unescaped into JSON request bodies in build(), so they must not contain
// quotes or backslashes.
const char *const kGovM = "ميسان";
const char *const kGovB = "البصرة";
const char *const kCodesKey = "test-codes-key-1";

// A refused statement, a missing row and an SQL null all read as an empty string, so check ok
// first where the difference matters. The column is not range-checked and must exist in the
// result.
std::string Outcome::text(int row, int col) const
{
    if (!ok || static_cast<int>(rows.size()) <= row || rows[row][col].is_null())
        return {};
    return rows[row][col].as<std::string>();
}

// Gives -1 for a refused statement, a missing row or a null. That suits counts, which are never
// negative, but a stored -1 would look the same.
long long Outcome::number(int row, int col) const
{
    if (!ok || static_cast<int>(rows.size()) <= row || rows[row][col].is_null())
        return -1;
    return rows[row][col].as<long long>();
}

std::string connectionString()
{
    // VARNOD_TEST_PG points the tests at a database of one's own (migrations
    // applied on the auth shim); otherwise the shared throw-away cluster.
    if (const char *dsn = std::getenv("VARNOD_TEST_PG"))
        return dsn;
    // The first call to instance() may happen here, so a failed start surfaces as an exception
    // from the Tx constructor, with the backend's own error text.
    testing_support::LocalBackend &backend = testing_support::LocalBackend::instance();
    if (!backend.ok())
        throw std::runtime_error("backend did not start: " + backend.error().toStdString());
    return backend.serviceConnection().toStdString();
}

// Finds the five characters between the severity and the next colon. In "ERROR:  42501: denied"
// the separator is at 5, the code fills 8 to 12 and the closing colon is at 13, which is at + 8. A
// message without that closing colon gives an empty string, so ordinary text is not cut up as a
// code.
std::string stateOf(const std::string &message)
{
    // The separator is a colon and two spaces; a colon followed by one space does not match.
    const std::string::size_type at = message.find(":  ");
    if (at == std::string::npos || message.size() < at + 8 || message[at + 8] != ':')
        return {};
    return message.substr(at + 3, 5);
}

// entry() passes this value to the database and signInFresh() builds the e-mail address from it,
// so both must get the same answer.
std::string domain()
{
    // the stand-in's own domain, so that its sign-in finds these accounts
    if (std::getenv("VARNOD_TEST_PG"))
        return "branches.test";
    return testing_support::LocalBackend::instance().signinDomain().toStdString();
}

Tx::Tx()
    : m_conn(connectionString())
{
    // Verbose messages carry the SQLSTATE in their text, which stateOf() needs when the exception
    // itself has none.
    m_conn.set_verbosity(pqxx::connection_base::verbose);
    m_work = std::make_unique<pqxx::work>(m_conn);
    // Set for this transaction only, so timestamps print and parse the same whatever the server's
    // default zone.
    m_work->exec("set local timezone = 'UTC'");
}

Tx::~Tx()
{
    // After a commit there is nothing to abort. If commit() threw, m_done is still false and the
    // abort is tried. Exceptions are swallowed because one leaving a destructor would end the
    // program.
    if (!m_done) {
        try {
            m_work->abort();
        } catch (...) {
        }
    }
}

// The role and claims are set directly on the transaction, outside the savepoint of run(), so a
// refused statement later on does not undo them. Both are local to the transaction.
void Tx::become(const Who &who)
{
    m_work->exec("reset role");
    // An empty id means no account: the role is anon and the claims carry no sub.
    if (who.id.empty()) {
        m_work->exec("set local role anon");
        m_work->exec_params("select set_config('request.jwt.claims', $1, true)", std::string(R"({"role":"anon"})"));
    } else {
        // The id is spliced into the JSON as it stands, so it must be a plain id such as a uuid.
        // Id "abc" gives {"sub":"abc","role":"authenticated"}.
        m_work->exec("set local role authenticated");
        m_work->exec_params("select set_config('request.jwt.claims', $1, true)",
                            R"({"sub":")" + who.id + R"(","role":"authenticated"})");
    }
}

// There is no anonymous branch here: who.id must name an account, because it always goes into sub.
void Tx::becomeInSession(const Who &who, const std::string &sessionId)
{
    m_work->exec("reset role");
    m_work->exec("set local role authenticated");
    m_work->exec_params("select set_config('request.jwt.claims', $1, true)",
                        R"({"sub":")" + who.id + R"(","role":"authenticated","session_id":")" + sessionId + R"("})");
}

// Returns to the role the connection logged in with, so the connection string must name a
// superuser for this to live up to its name. The claims are blanked too, or the last caller's sub
// would still be visible to SQL that reads them.
void Tx::becomeSuperuser()
{
    m_work->exec("reset role");
    m_work->exec_params("select set_config('request.jwt.claims', '', true)");
}

// Leaves the transaction as service_role with empty claims, so call one of the become functions
// before acting as someone else. An ok outcome only says that the statement raised no error; a
// refusal can still be in the reply's status.
Outcome Tx::entry(const std::string &callerId, const std::string &body, bool withKey)
{
    m_work->exec("reset role");
    m_work->exec_params("select set_config('request.jwt.claims', '', true)");
    m_work->exec("set local role service_role");
    // Both settings last until the transaction ends and are written again on each call, so withKey
    // = false really blanks a key left by an earlier entry().
    m_work->exec_params("select set_config('app.signin_domain', $1, true), "
                        "set_config('app.codes_key', $2, true)",
                        domain(), std::string(withKey ? kCodesKey : ""));
    // An empty caller is sent as SQL null, since an empty string cannot be cast to uuid. build()
    // uses this for the bootstrap.
    if (callerId.empty())
        return run("select private.accounts_entry(null, $1::jsonb)::text", body);
    return run("select private.accounts_entry($1::uuid, $2::jsonb)::text", callerId, body);
}

void Tx::commit()
{
    m_work->commit();
    // Set only after the commit has returned, so that a failed one still leads to the abort in the
    // destructor.
    m_done = true;
}

namespace {

// Runs one action, expects success and returns the new account (looked up
// by the user name in the reply).
Who create(Tx &tx, const std::string &name, const std::string &callerId, const std::string &body, World &w)
{
    // The reply text is kept because it is both the input of the lookup below and the detail in
    // the failure message.
    Outcome out = tx.entry(callerId, body);
    if (!out.ok)
        throw std::runtime_error(name + ": " + out.message);
    Outcome who = tx.run("select a.id::text, a.username from public.accounts a "
                         "where a.username = ($1::jsonb -> 'body' ->> 'username')",
                         out.text());
    // This is the real test of success: a reply that reports an error has no matching user name,
    // so no row is found even though out.ok was true.
    if (who.rows.size() != 1)
        throw std::runtime_error(name + " not created: " + out.text());
    // signInFresh() needs the user name later and finds it by account id.
    w.usernames[who.text(0, 0)] = who.text(0, 1);
    return Who{name, who.text(0, 0)};
}

// Leaves the transaction as superuser, which lets it read any account whoever was acting before.
std::string branchOf(Tx &tx, const Who &who)
{
    tx.becomeSuperuser();
    return tx.run("select branch_id from public.accounts where id = $1::uuid", who.id).text();
}

World build()
{
    World w;
    Tx tx;
    tx.becomeSuperuser();
    // Wipes whatever database connectionString() points at, with cascade reaching tables that
    // refer to these. Never aim VARNOD_TEST_PG at data worth keeping.
    tx.run("truncate public.readers, public.sheets, public.reader_rows, "
           "public.payments, public.costs, "
           "public.transfers, public.closures, public.bills, public.bill_edits, "
           "public.reader_days, "
           "public.account_ranges, public.reserved_accounts, public.sign_ins, "
           "public.notice_reads, public.notices, "
           "public.holidays, public.gov_settings, public.account_uploads, "
           "private.account_codes, "
           "public.accounts, public.branches cascade");
    tx.run("delete from auth.users");

    // Each account is created by one made before it: the bootstrap has no caller, the first admin
    // makes the director, the director makes the second admin, and each admin makes its own
    // branches. Moving a line up would pass an empty caller id.
    w.adminM = create(tx, "adminM", "", std::string(R"({"action":"bootstrap","governorate":")") + kGovM + "\"}", w);
    w.director = create(tx, "director", w.adminM.id, R"({"action":"make_director"})", w);
    w.adminB = create(tx, "adminB", w.director.id,
                      std::string(R"({"action":"create_department","governorate":")") + kGovB + "\"}", w);
    w.sysadmin = create(tx, "sysadmin", w.director.id, R"({"action":"make_sysadmin"})", w);
    w.branchA1 = create(tx, "branchA1", w.adminM.id, R"({"action":"create_branch","name":"فرع الكحلاء"})", w);
    w.branchA2 = create(tx, "branchA2", w.adminM.id, R"({"action":"create_branch","name":"فرع المجر"})", w);
    w.branchB1 = create(tx, "branchB1", w.adminB.id, R"({"action":"create_branch","name":"فرع الزبير"})", w);
    w.branchIdA1 = branchOf(tx, w.branchA1);
    w.branchIdA2 = branchOf(tx, w.branchA2);
    w.branchIdB1 = branchOf(tx, w.branchB1);

    // the readers' rows reach the server with the branch's synchronisation
    w.readerIdA1 = "reader-a1-1";
    w.reader2IdA1 = "reader-a1-2";
    // The rows are written under the branch's own role, with an empty branch_id, and not as
    // superuser. They must be in before the create_reader calls below, which name the same two ids
    // literally.
    tx.become(w.branchA1);
    for (const std::string &id : {w.readerIdA1, w.reader2IdA1}) {
        Outcome ins = tx.run("insert into public.readers (id, name, seal_no, "
                             "created_at, updated_at, branch_id) "
                             "values ($1, 'قارئ', '17', '2026-03-01T08:00:00.000', "
                             "'2026-03-01T08:00:00.000', '')",
                             id);
        if (!ins.ok)
            throw std::runtime_error("reader row: " + ins.message);
    }
    w.readerIdA1 = w.readerIdA1;
    w.readerA1 = create(tx, "readerA1", w.branchA1.id, R"({"action":"create_reader","reader_id":"reader-a1-1"})", w);
    w.reader2A1 = create(tx, "reader2A1", w.branchA1.id, R"({"action":"create_reader","reader_id":"reader-a1-2"})", w);
    w.auditorA1 = create(tx, "auditorA1", w.branchA1.id, R"({"action":"create_auditor"})", w);
    w.bookerA1 = create(tx, "bookerA1", w.branchA1.id, R"({"action":"create_booker"})", w);
    w.disabledA1 = create(tx, "disabledA1", w.branchA1.id, R"({"action":"create_auditor"})", w);
    Outcome off = tx.entry(w.branchA1.id,
                           R"({"action":"set_disabled","account_id":")" + w.disabledA1.id + R"(","disabled":true})");
    // No row lookup follows this action, so the status is read from the reply. The search depends
    // on the exact spacing of that text, one space after the colon.
    if (!off.ok || off.text().find("\"status\": 200") == std::string::npos)
        throw std::runtime_error("disable: " + off.text() + off.message);
    // Later transactions and the HTTP backend use other connections and see the world only once it
    // is committed. A throw before this point rolls everything back.
    tx.commit();
    return w;
}

} // namespace

const World &world()
{
    // The static is initialised once, even with several threads. If build() throws, nothing is
    // kept and the next call tries again.
    static const World w = build();
    return w;
}

std::vector<Who> everyone()
{
    // Branches A2 and B1 and the second reader are left out; the disabled account and the
    // anonymous caller are in.
    const World &w = world();
    return {w.branchA1, w.readerA1, w.auditorA1, w.bookerA1,   w.adminM,
            w.adminB,   w.director, w.sysadmin,  w.disabledA1, w.anon};
}

} // namespace sqlworld

namespace sqlworld {

const std::vector<std::string> &syncTables()
{
    // seedRows() inserts in this order, so bills come before the bill_edits that name them, and
    // account_ranges before the reserved account that falls in the range.
    static const std::vector<std::string> t = {"readers",    "sheets",      "reader_rows",    "payments",
                                               "costs",      "transfers",   "closures",       "bills",
                                               "bill_edits", "reader_days", "account_ranges", "reserved_accounts"};
    return t;
}

// Values that must fit together are derived from the id: "bill_edits-A1" refers to bill
// "bills-A1", and a bill's account number is a hash of its id padded to 12 digits. A reserved
// account is 123456, a serial from 0 to 99 and the one last digit that makes the Luhn sum a
// multiple of ten. With serial 42 the first eleven digits sum to 29, so the digit is 1 and the
// number 123456000421.
Outcome insertRow(Tx &tx, const std::string &table, const std::string &id, const std::string &branchId,
                  const std::string &readerId)
{
    // The table name comes from the fixed list above only.
    static const std::map<std::string, std::string> sql = {
        {"readers", "insert into public.readers (id, name, seal_no, created_at, "
                    "updated_at, branch_id) "
                    "values ($1, 'قارئ', '5', 'c', 'u', $2)"},
        {"sheets", "insert into public.sheets (id, channel, date, created_at, "
                   "updated_at, branch_id) "
                   "values ($1, 'cash', '2026-03-01', 'c', 'u', $2)"},
        {"reader_rows", "insert into public.reader_rows (id, sheet_id, "
                        "reader_name, home_amount, created_at, updated_at, "
                        "branch_id) values ($1, 's', 'قارئ', 10, 'c', 'u', $2)"},
        {"payments", "insert into public.payments (id, sheet_id, account_no, "
                     "account_type, amount, created_at, "
                     "updated_at, branch_id) values ($1, 's', '123456789012', "
                     "'home', 5, 'c', 'u', $2)"},
        {"costs", "insert into public.costs (id, date, type, created_at, "
                  "updated_at, branch_id) "
                  "values ($1, '2026-03-01', 1, 'c', 'u', $2)"},
        {"transfers", "insert into public.transfers (id, date, created_at, "
                      "updated_at, branch_id) "
                      "values ($1, '2026-03-01', 'c', 'u', $2)"},
        {"closures", "insert into public.closures (id, kind, date_from, date_to, created_at, "
                     "updated_at, branch_id) "
                     "values ($1, 'month', '2026-03-01', '2026-03-31', 'c', 'u', $2)"},
        {"bills", "insert into public.bills (id, reader_id, account_no, amount, "
                  "taken_at, half, created_at, updated_at, "
                  "branch_id) values ($1, $3, lpad((abs(hashtext($1)) % "
                  "1000000000000)::text, 12, '1'), 100, "
                  "'2026-03-01T08:00:00.000Z', '2026-03-1', 'c', 'u', $2)"},
        {"bill_edits", "insert into public.bill_edits (id, bill_id, field, "
                       "old_value, new_value, created_at, updated_at, "
                       "branch_id) values ($1, replace($1, 'bill_edits', "
                       "'bills'), 'amount', '1', '2', 'c', 'u', $2)"},
        {"reader_days", "insert into public.reader_days (id, reader_id, date, "
                        "created_at, updated_at, branch_id) "
                        "values ($1, $3, '2026-03-01', 'c', 'u', $2)"},
        {"account_ranges", "insert into public.account_ranges (id, prefix, from_serial, to_serial, "
                           "created_at, "
                           "updated_at, branch_id) values ($1, '123456', 0, 99, 'c', 'u', $2)"},
        // an account of the range above, with its check digit
        {"reserved_accounts", "insert into public.reserved_accounts (id, account_no, source, "
                              "reserved_on, created_at, updated_at, branch_id) "
                              "select $1, n, 'book', '2026-03-01', 'c', 'u', $2 from ("
                              "select '123456' || lpad((abs(hashtext($1)) % 100)::text, 5, '0') || d as n "
                              "from generate_series(0, 9) d) c "
                              "where (select sum(case when i % 2 = 1 then 2 * substr(n, 12 - i, 1)::int "
                              "- case when substr(n, 12 - i, 1)::int > 4 then 9 else 0 end "
                              "else substr(n, 12 - i, 1)::int end) from generate_series(0, 11) i) % 10 = 0"},
    };
    // An unknown table name throws std::out_of_range here and never reaches the server.
    const std::string &q = sql.at(table);
    // PostgreSQL refuses a statement bound with more parameters than it uses, so the reader id is
    // passed only where $3 appears.
    if (q.find("$3") != std::string::npos)
        return tx.run(q, id, branchId, readerId);
    return tx.run(q, id, branchId);
}

void seedRows(Tx &tx)
{
    const World &w = world();
    tx.becomeSuperuser();
    const std::vector<std::pair<std::string, std::string>> branches = {
        {"A1", w.branchIdA1}, {"A2", w.branchIdA2}, {"B1", w.branchIdB1}};
    for (const std::string &table : syncTables()) {
        for (const auto &[tag, id] : branches) {
            // The rows of A2 and B1 also carry the A1 reader's id; only the branch id sets them
            // apart.
            Outcome out = insertRow(tx, table, table + "-" + tag, id, w.readerIdA1);
            if (!out.ok)
                throw std::runtime_error("seed " + table + ": " + out.message);
        }
    }
    // bills comes before bill_edits here as well, since "bill_edits-A1-other" points at
    // "bills-A1-other".
    for (const std::string table : {"bills", "reader_days", "bill_edits"}) {
        Outcome out = insertRow(tx, table, table + "-A1-other", w.branchIdA1, w.reader2IdA1);
        if (!out.ok)
            throw std::runtime_error("seed " + table + ": " + out.message);
    }
}

// Returns void with an output parameter because the ASSERT macros can only be used in a function
// returning void.
void signInFresh(const Who &manager, const Who &who, QByteArray &token)
{
    token.clear();
    const World &w = world();
    std::string code;
    {
        Tx tx;
        Outcome reset = tx.entry(manager.id, R"({"action":"reset_code","account_id":")" + who.id + "\"}");
        ASSERT_TRUE(reset.ok) << reset.message;
        tx.becomeSuperuser();
        // If the reply holds no code this is empty, and the failure then shows as a status other
        // than 200 at the sign-in.
        code = tx.run("select $1::jsonb -> 'body' ->> 'code'", reset.text()).text();
        // The sign-in runs on another connection, so the new code must be committed first. The
        // account's previous code is not restored afterwards.
        tx.commit();
    }
    // The user name is lower-cased for the address; at() throws for an account that create() did
    // not make.
    const QString email =
        QString::fromStdString(w.usernames.at(who.id)).toLower() + "@" + QString::fromStdString(domain());
    const testing_support::HttpReply reply =
        testing_support::httpCall("POST", "/auth/v1/token?grant_type=password", {{"Content-Type", "application/json"}},
                                  QJsonDocument(QJsonObject{{"email", email}, {"password", QString::fromStdString(code)}})
                                      .toJson());
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    token = reply.object().value("access_token").toString().toUtf8();
}

} // namespace sqlworld
