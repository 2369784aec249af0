#pragma once

#include <QByteArray>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include <pqxx/pqxx>

namespace standin {

// A fixed number of database connections, each lent to one request at a
// time. A connection is opened on its first use and again after it broke.
class ConnectionPool
{
public:
    ConnectionPool(QByteArray database, int size);
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool &) = delete;
    ConnectionPool &operator=(const ConnectionPool &) = delete;

    class Lease
    {
    public:
        Lease(Lease &&other) noexcept;
        Lease &operator=(Lease &&) = delete;
        ~Lease();

        // The lent connection, opened first when it is not open.
        pqxx::connection &conn();
        // The connection broke: it is closed, and the next conn() opens another.
        void drop();

    private:
        friend class ConnectionPool;
        Lease(ConnectionPool *pool, std::unique_ptr<pqxx::connection> c);
        ConnectionPool *m_pool;
        std::unique_ptr<pqxx::connection> m_conn;
    };

    // Waits until a connection is free.
    Lease acquire();
    // Asks the server to cancel the statement of every lent connection
    // (shutting down: no request is left waiting for its end).
    void cancelAll();

private:
    void giveBack(std::unique_ptr<pqxx::connection> c);
    void lent(pqxx::connection *c);
    void unlent(pqxx::connection *c);

    const QByteArray m_database;
    std::mutex m_mutex;
    std::condition_variable m_free;
    std::vector<std::unique_ptr<pqxx::connection>> m_idle; // null: not opened yet
    std::set<pqxx::connection *> m_busy;                   // open and lent, for cancelAll
};

} // namespace standin
