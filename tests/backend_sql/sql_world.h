#pragma once

// A small world of accounts and branches on the test cluster, and a
// transaction that speaks to PostgreSQL the way the hosted interface does:
// one role and one set of JWT claims at a time, row-level security enforced by
// the server. Every Tx is rolled back unless committed, so tests leave the
// world as they found it.

#include <pqxx/pqxx>

#include <QByteArray>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sqlworld {

// Who is calling: an account id (empty for anonymous callers).
struct Who
{
    std::string name; // shown in failure messages
    std::string id;   // auth user id; empty = anon
};

// What a statement came to: rows, or the SQLSTATE of its refusal.
struct Outcome
{
    bool ok = false;
    std::string state;   // SQLSTATE when refused
    std::string message; // server message when refused
    pqxx::result rows;
    long affected = 0;

    std::string text(int row = 0, int col = 0) const;
    long long number(int row = 0, int col = 0) const;
};

std::string connectionString();

// The SQLSTATE of a verbose server message ("ERROR:  42501: ...").
std::string stateOf(const std::string &message);

class Tx
{
public:
    Tx();
    ~Tx();
    Tx(const Tx &) = delete;
    Tx &operator=(const Tx &) = delete;

    // Switches role and claims for the statements that follow.
    void become(const Who &who);
    // As become, with the claims of a token of the given auth session.
    void becomeInSession(const Who &who, const std::string &sessionId);
    void becomeSuperuser();

    // Runs one statement in a savepoint, so a refusal leaves the transaction
    // usable. Parameters are bound, never spliced.
    template <typename... Args> Outcome run(const std::string &sql, Args &&...args)
    {
        Outcome out;
        m_work->exec("savepoint step");
        try {
            out.rows = m_work->exec_params(sql, std::forward<Args>(args)...);
            out.affected = out.rows.affected_rows();
            out.ok = true;
        } catch (const pqxx::sql_error &e) {
            out.state = e.sqlstate();
            out.message = e.what();
            if (out.state.empty())
                out.state = stateOf(out.message);
        }
        m_work->exec(out.ok ? "release savepoint step" : "rollback to savepoint step");
        return out;
    }

    // The accounts function as the stand-in calls it: service role, the
    // verified caller and the body; returns the {status, body} reply text.
    Outcome entry(const std::string &callerId, const std::string &body, bool withKey = true);

    void commit();

private:
    pqxx::connection m_conn;
    std::unique_ptr<pqxx::work> m_work;
    bool m_done = false;
};

// The accounts of the shared world, created once per test program through
// the accounts function and committed.
struct World
{
    Who anon{"anon", ""};
    Who adminM, adminB, director, sysadmin;
    Who branchA1, branchA2, branchB1;
    Who readerA1, reader2A1, auditorA1, bookerA1, disabledA1;
    std::string branchIdA1, branchIdA2, branchIdB1;
    std::string readerIdA1, reader2IdA1;          // ids of their readers rows
    std::map<std::string, std::string> usernames; // account id -> user name
};

// Builds the world on first use (empty database, migrations applied).
const World &world();

// The branch-side and management accounts together, for tables of cases.
std::vector<Who> everyone();

extern const char *const kGovM; // the first admin's governorate
extern const char *const kGovB;
// The sign-in domain of the accounts made here.
std::string domain();
extern const char *const kCodesKey;

// Gives `who` a fresh code from its manager and signs it in over HTTP: the
// access token in `token`, left empty where a step fails (the failure is
// reported; wrap the call in ASSERT_NO_FATAL_FAILURE to stop there).
void signInFresh(const Who &manager, const Who &who, QByteArray &token);

} // namespace sqlworld

namespace sqlworld {

// The twelve synchronised tables.
const std::vector<std::string> &syncTables();

// Inserts (as superuser, inside tx) one row per synchronised table for each of
// the branches A1, A2 and B1, with ids "<table>-A1" and so on. Bills, days
// and edits of A1 belong to readerA1; "<table>-A1-other" rows of bills,
// reader_days and bill_edits belong to reader2A1.
void seedRows(Tx &tx);

// Inserts one row of the table with the given id and branch (as whoever tx
// currently is) and returns the outcome.
Outcome insertRow(Tx &tx, const std::string &table, const std::string &id, const std::string &branchId,
                  const std::string &readerId = "reader-a1-1");

} // namespace sqlworld
