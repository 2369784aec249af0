#pragma once

#include "api.h"
#include "catalogue.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <string>
#include <vector>

#include <pqxx/pqxx>

namespace standin {

// What the REST layer needs of one request.
struct RestRequest
{
    enum class Method { Get, Head, Post, Patch, Delete };
    Method method = Method::Get;
    QString table;
    QList<QPair<QString, QString>> query; // decoded key/value pairs in order
    QByteArray prefer;
    QByteArray accept;
    QByteArray range;
    QByteArray body;
    bool authenticated = false; // for 401 against 403 on refusals
    qint64 maxRows = 0;         // the most rows a read answers with; 0: no cap
};

// A statement with its bound values. Names in `sql` come from the
// catalogue; everything from the request is in `params`.
struct Statement
{
    QString sql;
    std::vector<std::string> params;

    QString bind(const QString &value);
};

// Builds the statement of a table request; throws ApiError for a request
// that names what does not exist or does not parse.
struct TablePlan
{
    Statement statement;
    bool single = false;    // one object asked for
    bool returnRows = true; // false: return=minimal
    bool countExact = false;
    Statement countStatement;
    qint64 offset = 0;
    int successStatus = 200;
};
TablePlan planTable(const Catalogue &cat, const RestRequest &req);

// Runs a table request inside `tx`.
Reply runTable(pqxx::dbtransaction &tx, const Catalogue &cat, const RestRequest &req);

// A call of a remote procedure: over POST its arguments are the body's JSON
// object; over GET and HEAD they are the query's parameters.
struct RpcRequest
{
    bool overGet = false; // GET or HEAD
    bool head = false;
    QString name;
    QList<QPair<QString, QString>> query;
    QByteArray body;
    qint64 maxRows = 0; // the most rows a set-returning function answers with; 0: no cap
};

// Whether the call runs in a read-only transaction, as the hosted REST layer
// runs it: every call over GET or HEAD, and a stable or immutable function
// over POST. A call that does not resolve is not read-only; running it
// gives its refusal.
bool rpcReadOnly(const Catalogue &cat, const RpcRequest &req);

// Runs the remote procedure with its named arguments.
Reply runRpc(pqxx::dbtransaction &tx, const Catalogue &cat, const RpcRequest &req);

// Thrown when a name is missing from the catalogue, so that the caller can
// reload it once and try again.
struct UnknownName : ApiError
{
    using ApiError::ApiError;
};

} // namespace standin
