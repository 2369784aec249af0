/*
 * Lends database connections through Lease objects, whose destructor returns them. A slot may be
 * null, in which case Lease::conn opens the connection on demand; m_mutex guards both the idle
 * slots and the set of busy connections.
 */
#include "pool.h"

#include <utility>

namespace standin {

ConnectionPool::ConnectionPool(QByteArray database, int size)
    : m_database(std::move(database))
{
    m_idle.resize(size_t(size < 1 ? 1 : size));
}

ConnectionPool::~ConnectionPool() = default;

ConnectionPool::Lease ConnectionPool::acquire()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_free.wait(lock, [this] { return !m_idle.empty(); });
    // The slot returned last is lent first, so open connections are reused before null slots are
    // touched.
    std::unique_ptr<pqxx::connection> c = std::move(m_idle.back());
    m_idle.pop_back();
    if (c)
        m_busy.insert(c.get());
    return Lease(this, std::move(c));
}

void ConnectionPool::cancelAll()
{
    // Holding the lock keeps listed connections alive, as giving back and dropping must first
    // unlist them.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (pqxx::connection *c : m_busy) {
        try {
            c->cancel_query();
        } catch (const std::exception &) {
            // the statement ends on its own, or the connection is gone
        }
    }
}

void ConnectionPool::giveBack(std::unique_ptr<pqxx::connection> c)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (c)
            m_busy.erase(c.get());
        // A null slot goes back too; losing it would shrink the pool for good.
        m_idle.push_back(std::move(c));
    }
    m_free.notify_one();
}

void ConnectionPool::lent(pqxx::connection *c)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_busy.insert(c);
}

void ConnectionPool::unlent(pqxx::connection *c)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_busy.erase(c);
}

ConnectionPool::Lease::Lease(ConnectionPool *pool, std::unique_ptr<pqxx::connection> c)
    : m_pool(pool)
    , m_conn(std::move(c))
{
}

// The emptied source has no pool, so its destructor returns nothing.
ConnectionPool::Lease::Lease(Lease &&other) noexcept
    : m_pool(std::exchange(other.m_pool, nullptr))
    , m_conn(std::move(other.m_conn))
{
}

ConnectionPool::Lease::~Lease()
{
    if (m_pool)
        m_pool->giveBack(std::move(m_conn));
}

pqxx::connection &ConnectionPool::Lease::conn()
{
    if (m_conn && !m_conn->is_open())
        drop();
    if (!m_conn) {
        // If opening throws, m_conn stays null and the slot can be tried again.
        auto c = std::make_unique<pqxx::connection>(m_pool->m_database.toStdString());
        // Stamps leave as UTC text, as on the hosted service.
        pqxx::nontransaction tx(*c);
        tx.exec("SET TIME ZONE 'UTC'");
        tx.commit();
        m_conn = std::move(c);
        m_pool->lent(m_conn.get());
    }
    return *m_conn;
}

void ConnectionPool::Lease::drop()
{
    if (!m_conn)
        return;
    m_pool->unlent(m_conn.get());
    m_conn.reset();
}

} // namespace standin
