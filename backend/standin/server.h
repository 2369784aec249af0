#pragma once

#include "api.h"
#include "auth.h"
#include "catalogue.h"
#include "config.h"

#include <QAbstractHttpServer>
#include <QJsonObject>

#include <functional>
#include <memory>

#include <pqxx/pqxx>

namespace standin {

// The local stand-in of the hosted HTTP interface: auth, REST tables and
// procedures, and the accounts function, over one PostgreSQL connection.
// Requests are served one at a time on the event loop, each in its own
// transaction under the caller's role, so that PostgreSQL's own grants and
// row-level security decide what the caller sees.
class Server : public QAbstractHttpServer
{
public:
    explicit Server(Config config);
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

    Reply dispatch(const QHttpServerRequest &request);
    bool identify(const QHttpServerRequest &request, Caller *caller, Reply *refusal);
    Reply inRequestTransaction(const Caller &caller, const QString &role,
                               const std::function<Reply(pqxx::work &)> &body);
    Reply functionCall(const QHttpServerRequest &request, const QString &name);
    pqxx::connection &connection();

    Config m_config;
    AuthService m_auth;
    Catalogue m_catalogue;
    std::unique_ptr<pqxx::connection> m_conn;
    QString m_baseUrl;
};

} // namespace standin
