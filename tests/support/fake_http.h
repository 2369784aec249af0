#pragma once

#include "data/cloud/backend_client.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

#include <functional>
#include <optional>

namespace fake {

struct Request
{
    QByteArray method;
    QString path;
    QUrlQuery query;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QString param(const QString &key) const { return query.queryItemValue(key, QUrl::FullyDecoded); }
};

struct Response
{
    int status = 200;
    QByteArray body;
    int delayMs = 0; // before the answer's headers
    QList<QPair<QByteArray, QByteArray>> headers = {};

    static Response json(int status, const QByteArray &body) { return Response{status, body, 0, {}}; }
};

// Takes the first whole HTTP request off the front of `buffer` (bytes as they
// came off a socket), or nothing while it is still partly there.
std::optional<Request> takeRequest(QByteArray &buffer);

// A tiny HTTP/1.1 server on loopback; every request goes to `handler`, and
// to `otherwise` while there is none. It serves the replies the real backend
// never gives (odd statuses, bodies that are no JSON, slow answers) and
// counts the requests.
class Http : public QObject
{
    Q_OBJECT

public:
    Http();
    QString url() const;
    std::function<Response(const Request &)> handler;
    Response otherwise{404, {}, 0, {}};
    // Keeps a connection open after each answer, as the hosted backend does;
    // by default each answer closes its connection.
    bool keepAlive = false;
    // A list answered to a paged read of a table (one with an offset) is the
    // whole table, of which the page asked for is served, as the backend
    // does; a handler that serves pages itself turns this off.
    bool pagesFixedAnswers = true;
    QList<Request> requests;
    // Requests whose path is `path` (and method, when given).
    QList<Request> to(const QString &path, const QByteArray &method = {}) const;

private:
    void serve(class QTcpSocket *socket);
    Response pageOf(const Request &req, Response res) const;
    QTcpServer m_server;
};

// A small stand-in of the hosted backend good enough to drive the client:
// password sign-in, tables with upsert/select/patch ordered by a server
// stamp, and remote procedures answered by callbacks.
class Backend
{
public:
    Backend();
    QString url() const { return http.url(); }
    // A client's configuration for this backend.
    BackendConfig config() const;

    struct Account
    {
        QString id, username, code, role, branchId, governorate, readerId;
        bool disabled = false;
    };
    QList<Account> accounts;
    QMap<QString, QJsonArray> tables; // server rows per table
    QMap<QString, std::function<QJsonValue(const QJsonObject &)>> rpcs;
    // Refuses a written row with (status, code) when it returns one.
    std::function<std::optional<std::pair<int, QString>>(const QString &table, const QJsonObject &row)> refuse;
    // Answers a request before the tables see it (failures, delays).
    std::function<std::optional<Response>(const Request &)> intercept;
    bool logoutFails = false;
    QString domain = QStringLiteral("example.test");
    // Ends every session of the account, as a new code or a sign-out
    // elsewhere does: its tokens are refused (401 PT401), its refresh tokens
    // are gone and the auth service no longer knows its sessions.
    void endSessions(const QString &accountId);

    // Rows of `table` written with a fresh server stamp each.
    void put(const QString &table, QJsonObject row);
    int count(const QString &table) const { return int(tables.value(table).size()); }
    QJsonObject row(const QString &table, const QString &id) const;
    // The next server stamp, for rows a test appends to `tables` itself.
    QString stamp();

    Http http;

private:
    Response handle(const Request &r);
    Response auth(const Request &r);
    qint64 m_clock = 0;
    int m_tokens = 0;
    QMap<QString, QString> m_tokenUser; // access token -> account id
    QSet<QString> m_endedTokens;        // tokens of sessions ended on the server
};

} // namespace fake
