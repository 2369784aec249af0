#pragma once

#include "api.h"
#include "auth.h"
#include "catalogue.h"
#include "config.h"
#include "pool.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QThreadPool>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>

#include <pqxx/pqxx>

namespace standin {

// One request as a worker serves it: taken off the connection's parser,
// which goes on to the next request of the same connection meanwhile.
struct Request
{
    QHttpServerRequest::Method method = QHttpServerRequest::Method::Unknown;
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHostAddress remoteAddress;
};

// The local stand-in of the hosted HTTP interface: auth, REST tables and
// procedures, and the accounts function, over a pool of PostgreSQL
// connections. The event loop reads requests and writes answers; workers,
// one per connection, serve the requests at once, each in its own
// transaction under the caller's role, so that PostgreSQL's own grants and
// row-level security decide what the caller sees. Answers of one client
// connection leave in the order its requests came.
class Server : public QAbstractHttpServer
{
public:
    explicit Server(Config config);
    // Cancels the statements still running and waits for their workers.
    ~Server() override;

    bool start(QString *error);
    QString baseUrl() const { return m_baseUrl; }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Caller
    {
        QString role;
        QJsonObject claims;
    };

    // What a client connection waits for: answers leave in request order.
    struct Pending
    {
        quint64 next = 0;    // number of the next request read
        quint64 written = 0; // number of the next answer to write
        QMap<quint64, QByteArray> ready;
    };

    Reply serve(const Request &request, ConnectionPool::Lease &db);
    void deliver(QTcpSocket *socket, quint64 number, QByteArray answer);
    Reply dispatch(const Request &request, ConnectionPool::Lease &db);
    bool identify(const Request &request, Caller *caller, Reply *refusal);
    // Runs `body` in one transaction as `role`; read-only where `readOnly`
    // says so for the catalogue it runs with.
    Reply inRequestTransaction(ConnectionPool::Lease &db, const Caller &caller, const QString &role,
                               const std::function<Reply(pqxx::work &, const Catalogue &)> &body,
                               const std::function<bool(const Catalogue &)> &readOnly = {});
    Reply functionCall(const Request &request, const QString &name, ConnectionPool::Lease &db);
    std::shared_ptr<const Catalogue> catalogue() const;
    void reloadCatalogue(pqxx::connection &conn);

    Config m_config;
    AuthService m_auth;
    ConnectionPool m_pool;
    mutable std::mutex m_catalogueMutex;
    std::shared_ptr<const Catalogue> m_catalogue;
    QThreadPool m_workers;
    QHash<QTcpSocket *, Pending> m_pending; // event loop only
    QString m_baseUrl;
};

} // namespace standin
