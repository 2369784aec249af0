/*
 * Serves HTTP requests from a PostgreSQL database: the Qt side copies each request into a job, a
 * worker thread leases a connection and runs it, and the finished bytes are queued back to the
 * server object's thread. Routing goes by path prefix to the auth service, remote procedures,
 * tables or the one function. Table, procedure and function work shares a single transaction
 * wrapper that sets the role and claims and handles retries. Workers share the catalogue through a
 * mutex, while the per-socket answer queues are touched on the server's own thread. start() must
 * succeed first, as it loads the catalogue and sets the base URL.
 */
#include "server.h"

#include "jwt.h"
#include "rest.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QPointer>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <pqxx/pqxx>

#include <cstdio>

namespace standin {

namespace {

// The first match wins. A missing header and an empty one both give an empty array, so callers
// can't tell them apart.
QByteArray header(const Request &req, const QByteArray &name)
{
    for (const auto &[k, v] : req.headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// The scheme is matched in any case, and 7 is the length of "Bearer " with its space: "bearer abc"
// gives "abc". A header holding only the scheme is trimmed to 6 characters and gives an empty
// token.
QByteArray bearerOf(const Request &req)
{
    const QByteArray auth = header(req, "Authorization").trimmed();
    if (auth.size() > 7 && auth.left(7).compare("Bearer ", Qt::CaseInsensitive) == 0)
        return auth.mid(7).trimmed();
    return {};
}

// Plus signs must be replaced before percent-decoding, or an encoded plus would turn into a space
// too: "a+b%2Bc" becomes "a b+c".
QString decodePart(QByteArray part)
{
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

// Splits the query while it is still encoded, so that an encoded & or = inside a value doesn't cut
// it. Only the first = separates: "id=eq.x=y" gives "id" and "eq.x=y". Repeated keys are kept in
// order, and "a=1&&b" gives two pairs, the second with a null value.
QList<QPair<QString, QString>> queryPairs(const QUrl &url)
{
    QList<QPair<QString, QString>> out;
    const QByteArray q = url.query(QUrl::FullyEncoded).toUtf8();
    if (q.isEmpty())
        return out;
    for (const QByteArray &item : q.split('&')) {
        if (item.isEmpty())
            continue;
        const qsizetype eq = item.indexOf('=');
        if (eq < 0)
            out.append({decodePart(item), QString()});
        else
            out.append({decodePart(item.left(eq)), decodePart(item.mid(eq + 1))});
    }
    return out;
}

QString queryValue(const QList<QPair<QString, QString>> &q, const QString &key)
{
    for (const auto &[k, v] : q)
        if (k == key)
            return v;
    return {};
}

// The error shape of the function routes. functionCall looks for this "error" key to tell whether
// a reply already has it.
Reply functionError(int status, const QString &message)
{
    QJsonObject o;
    o.insert(QLatin1String("error"), message);
    return Reply::json(status, o);
}

Reply notFound()
{
    QJsonObject o;
    o.insert(QLatin1String("message"), QStringLiteral("no Route matched with those values"));
    return Reply::json(404, o);
}

// functionCall can pass on any status from 200 to 599, so codes not listed here still need some
// phrase.
QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 416:
        return "Range Not Satisfiable";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// The whole answer as it goes on the wire.
QByteArray answerBytes(const Reply &reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
    // HTTP allows a 204 no body, so the content headers and the body are both left out; the
    // reply's own headers are still written.
    if (reply.status != 204) {
        out += "Content-Type: " + reply.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    }
    for (const auto &[k, v] : reply.headers)
        out += k + ": " + v + "\r\n";
    out += "\r\n";
    if (reply.status != 204)
        out += reply.body;
    return out;
}

} // namespace

// The auth service and the pool are built from m_config, because the parameter has been moved from
// by then.
Server::Server(Config config)
    : m_config(std::move(config))
    , m_auth(m_config)
    , m_pool(m_config.database, m_config.connections)
{
    // Each job holds one lease for its whole run, so there are as many threads as connections. The
    // negative expiry below keeps idle threads alive.
    m_workers.setMaxThreadCount(m_config.connections);
    m_workers.setExpiryTimeout(-1);
}

Server::~Server()
{
    // Closing the listeners first stops new connections; clearing the queue then drops jobs that
    // have not started, leaving only the running ones to wait for.
    for (QTcpServer *listening : servers())
        listening->close();
    // A statement running now would hold the shutdown up to the statement
    // timeout: it is cancelled, and its transaction rolls back. A request
    // between two statements meets the next cancel.
    m_workers.clear();
    // waitForDone gives false while a job still runs after 100 ms, and the loop then cancels
    // again. The wait can't be skipped: running jobs use this object's pool, settings and
    // catalogue.
    do
        m_pool.cancelAll();
    while (!m_workers.waitForDone(100));
}

// Hands out a shared snapshot. The lock covers only the pointer copy, and a request keeps its
// catalogue alive even if a reload replaces it meanwhile.
std::shared_ptr<const Catalogue> Server::catalogue() const
{
    std::lock_guard<std::mutex> lock(m_catalogueMutex);
    return m_catalogue;
}

// The new catalogue is filled before the lock is taken, so readers don't wait for the queries, and
// a load that throws leaves the old one in place.
void Server::reloadCatalogue(pqxx::connection &conn)
{
    auto fresh = std::make_shared<Catalogue>();
    fresh->load(conn);
    std::lock_guard<std::mutex> lock(m_catalogueMutex);
    m_catalogue = std::move(fresh);
}

// The order matters: the catalogue is loaded before the port opens, so no request meets a null
// one, and the ready file comes last, when the address in it already accepts connections. On
// failure it returns false with the reason in *error.
bool Server::start(QString *error)
{
    const QHostAddress address(m_config.listen);
    if (address.isNull() || !address.isLoopback()) {
        // A stand-in with local secrets must never face a network.
        *error = QStringLiteral("listen must be a loopback address, not %1").arg(m_config.listen);
        return false;
    }
    try {
        ConnectionPool::Lease db = m_pool.acquire();
        reloadCatalogue(db.conn());
    } catch (const std::exception &e) {
        *error = QStringLiteral("database: %1").arg(QString::fromUtf8(e.what()).trimmed());
        return false;
    }
    // Returns the port really bound, which differs from the configured one when that is 0; the
    // base URL is therefore built from this value.
    const quint16 port = listen(address, m_config.port);
    if (port == 0) {
        *error = QStringLiteral("cannot listen on %1:%2").arg(m_config.listen).arg(m_config.port);
        return false;
    }
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                             : address.toString();
    m_baseUrl = QStringLiteral("http://%1:%2").arg(host).arg(port);
    if (!m_config.readyFile.isEmpty()) {
        // QSaveFile puts the file in place only on commit, so a process waiting for it never reads
        // half an address.
        QSaveFile f(m_config.readyFile);
        if (!f.open(QIODevice::WriteOnly) || f.write(m_baseUrl.toUtf8() + '\n') < 0 || !f.commit()) {
            *error = QStringLiteral("cannot write %1").arg(m_config.readyFile);
            return false;
        }
    }
    return true;
}

// Nothing to do here, since handleRequest accepts every request by returning true.
void Server::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    Q_UNUSED(request);
    Q_UNUSED(socket);
}

// Copies what the job needs, because the request object can't be relied on once this call returns,
// and leaves the work to a worker. The answer comes later through deliver.
bool Server::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    auto job = std::make_shared<Request>();
    job->method = request.method();
    job->url = request.url();
    job->headers = request.headers();
    job->body = request.body();
    job->remoteAddress = request.remoteAddress();
    if (!m_pending.contains(socket)) {
        // The answer goes out whole and at once: held back by Nagle (its
        // status line and headers are separate small writes), it waited up
        // to the peer's delayed ACK.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Without this removal a later socket allocated at the same address would inherit the old
        // counters and its answers would be held back or lost.
        connect(socket, &QObject::destroyed, this, [this, socket] { m_pending.remove(socket); });
    }
    // The number is taken here, in order of arrival, since workers may finish in another order.
    // The first request of a socket creates its entry.
    const quint64 number = m_pending[socket].next++;
    QPointer<QTcpSocket> target(socket);
    m_workers.start([this, job, target, number] {
        QElapsedTimer timer;
        timer.start();
        Reply reply;
        // Every outcome must end in a reply: a number that never got its answer would block all
        // later answers on the same socket.
        try {
            ConnectionPool::Lease db = m_pool.acquire();
            reply = serve(*job, db);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "varnod-standin: request failed: %s\n", e.what());
            reply = ApiError(500, QStringLiteral("XX000"), QStringLiteral("internal error")).reply();
        }
        if (m_config.logRequests)
            // The path only: bodies and headers carry codes and tokens.
            std::fprintf(stderr, "%s %s -> %d (%lld ms)\n",
                         QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(job->method)),
                         job->url.path().toUtf8().constData(), reply.status, static_cast<long long>(timer.elapsed()));
        // Sockets belong to the server's thread, so the worker only builds the bytes and posts
        // them. The pointer is tested there, as the socket may have gone while the request ran.
        QMetaObject::invokeMethod(
            this,
            [this, target, number, answer = answerBytes(reply)]() mutable {
                if (target)
                    deliver(target, number, std::move(answer));
            },
            Qt::QueuedConnection);
    });
    return true;
}

// Last catch for a lost connection, such as one lost while inRequestTransaction reloads the
// catalogue: that happens inside a catch block, which its neighbouring catch blocks don't cover.
Reply Server::serve(const Request &request, ConnectionPool::Lease &db)
{
    try {
        return dispatch(request, db);
    } catch (const pqxx::broken_connection &) {
        db.drop();
        return ApiError(503, QStringLiteral("PGRST001"), QStringLiteral("Database connection lost")).reply();
    }
}

// Writes answers in request order, as HTTP/1.1 requires on one connection. If written is 0 and
// answer 1 comes first, it waits in ready; when answer 0 arrives, both are written and written
// becomes 2. If the socket's entry is gone, the answer is dropped.
void Server::deliver(QTcpSocket *socket, quint64 number, QByteArray answer)
{
    auto it = m_pending.find(socket);
    if (it == m_pending.end())
        return;
    it->ready.insert(number, std::move(answer));
    bool wrote = false;
    for (auto next = it->ready.find(it->written); next != it->ready.end(); next = it->ready.find(it->written)) {
        socket->write(next.value());
        it->ready.erase(next);
        ++it->written;
        wrote = true;
    }
    if (wrote)
        socket->flush();
}

// Two credentials are checked: the apikey header must equal the configured key, and the token
// decides the role. On true only *caller is filled, on false only *refusal.
bool Server::identify(const Request &request, Caller *caller, Reply *refusal)
{
    const QByteArray apikey = header(request, "apikey");
    if (apikey.isEmpty()) {
        QJsonObject o;
        o.insert(QLatin1String("message"), QStringLiteral("No API key found in request"));
        *refusal = Reply::json(401, o);
        return false;
    }
    if (apikey != m_config.anonKey) {
        QJsonObject o;
        o.insert(QLatin1String("message"), QStringLiteral("Invalid API key"));
        *refusal = Reply::json(401, o);
        return false;
    }
    // Without a bearer token the key itself is verified as the token, so the caller gets the role
    // named in the key's claims.
    QByteArray token = bearerOf(request);
    if (token.isEmpty())
        token = apikey;
    QJsonObject claims;
    switch (jwt::verify(token, m_config.jwtSecret, QDateTime::currentSecsSinceEpoch(), &claims)) {
    case jwt::Check::Valid:
        break;
    case jwt::Check::Expired:
        *refusal = ApiError(401, QStringLiteral("PGRST303"), QStringLiteral("JWT expired")).reply();
        refusal->addHeader("WWW-Authenticate", "Bearer error=\"invalid_token\", error_description=\"JWT expired\"");
        return false;
    default:
        *refusal =
            ApiError(401, QStringLiteral("PGRST301"), QStringLiteral("JWT could not be decoded or verified")).reply();
        refusal->addHeader("WWW-Authenticate", "Bearer error=\"invalid_token\"");
        return false;
    }
    const QString role = claims.value(QLatin1String("role")).toString();
    // This role is later set as the database role, so even a correctly signed token may name only
    // one of these three.
    if (role != QLatin1String("anon") && role != QLatin1String("authenticated") &&
        role != QLatin1String("service_role")) {
        *refusal = ApiError(401, QStringLiteral("PGRST301"), QStringLiteral("JWT role is not served")).reply();
        return false;
    }
    caller->role = role;
    caller->claims = claims;
    return true;
}

// Runs body in one transaction under `role`, which may differ from the caller's own role, while
// the claims stay the caller's. One reload and one reconnect are allowed, so body can run up to
// three times and must not carry state from one run to the next. An exception rolls the
// transaction back.
Reply Server::inRequestTransaction(ConnectionPool::Lease &db, const Caller &caller, const QString &role,
                                   const std::function<Reply(pqxx::work &, const Catalogue &)> &body,
                                   const std::function<bool(const Catalogue &)> &readOnly)
{
    const bool authenticated = caller.role != QLatin1String("anon");
    bool reloaded = false;
    bool reconnected = false;
    for (;;) {
        try {
            // Fetched anew in each round, so that a retry sees the reloaded catalogue and a fresh
            // connection after a drop.
            const std::shared_ptr<const Catalogue> names = catalogue();
            pqxx::connection &conn = db.conn();
            pqxx::work tx(conn);
            // Read-only in the same statement as the settings: no round trip more.
            const bool onlyReads = readOnly && readOnly(*names);
            // The third argument `true` limits each setting to this transaction, so a pooled
            // connection carries no role or claims into the next request. This must run before
            // body, whose statements depend on it.
            tx.exec_params("SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
                           "set_config('search_path', 'public, extensions', true), "
                           "set_config('statement_timeout', $3, true), set_config('app.codes_key', $4, true), "
                           "set_config('app.signin_domain', $5, true), set_config('transaction_read_only', $6, true)",
                           role.toStdString(),
                           QJsonDocument(caller.claims).toJson(QJsonDocument::Compact).toStdString(),
                           std::to_string(m_config.statementTimeoutMs), m_config.codesKey.toStdString(),
                           m_config.signinDomain.toStdString(), std::string(onlyReads ? "on" : "off"));
            Reply reply = body(tx, *names);
            // The reply leaves only after a successful commit. Errors that PostgreSQL raises at
            // commit, such as a deferred constraint, still reach the handlers below.
            tx.commit();
            return reply;
        } catch (const UnknownName &e) {
            // The schema may have changed since the catalogue was read.
            if (!reloaded) {
                reloaded = true;
                // The transaction has already been unwound here, which frees the connection for
                // the reload. A table created after startup thus fails once, is found after the
                // reload and is served in the second round.
                reloadCatalogue(db.conn());
                continue;
            }
            return e.reply();
        } catch (const ApiError &e) {
            return e.reply();
        } catch (const pqxx::broken_connection &) {
            // Nothing was committed (a lost commit is in_doubt_error, not
            // this), so a server restart costs one retry, not a failure.
            db.drop();
            if (!reconnected) {
                reconnected = true;
                continue;
            }
            return ApiError(503, QStringLiteral("PGRST001"), QStringLiteral("Database connection lost")).reply();
        } catch (const pqxx::in_doubt_error &) {
            // Not retried: the commit may have taken effect, and a second run could apply the same
            // writes twice.
            db.drop();
            return ApiError(503, QStringLiteral("PGRST001"),
                            QStringLiteral("Database connection lost while committing"))
                .reply();
        } catch (const pqxx::sql_error &e) {
            std::string state = e.sqlstate();
            // libpqxx 6 drops the state of this one refusal.
            if (state.empty() && dynamic_cast<const pqxx::insufficient_privilege *>(&e))
                state = "42501";
            return fromSqlError(e.what(), state, authenticated).reply();
        }
    }
}

// Tests prefixes from the more specific to the general: were the table route tested before the
// procedure route, "/rest/v1/rpc/add" would be read as a table named "rpc/add".
Reply Server::dispatch(const Request &request, ConnectionPool::Lease &db)
{
    const QString path = request.url.path();
    const auto method = request.method;
    const auto query = queryPairs(request.url);
    const QString issuer = m_baseUrl + QStringLiteral("/auth/v1");

    // The gateway checks the key on every route.
    const QByteArray apikey = header(request, "apikey");
    // Comes before routing, so an unknown path without the right key gets 401, not 404.
    if (apikey != m_config.anonKey) {
        QJsonObject o;
        o.insert(QLatin1String("message"),
                 apikey.isEmpty() ? QStringLiteral("No API key found in request") : QStringLiteral("Invalid API key"));
        return Reply::json(401, o);
    }

    // These calls get the plain connection, without the role settings or the retry of
    // inRequestTransaction. A known path with another method falls through to the 404 below.
    if (path.startsWith(QLatin1String("/auth/v1/"))) {
        try {
            if (path == QLatin1String("/auth/v1/token") && method == QHttpServerRequest::Method::Post)
                return m_auth.token(db.conn(), queryValue(query, QStringLiteral("grant_type")), request.body, issuer,
                                    request.remoteAddress.toString());
            if (path == QLatin1String("/auth/v1/logout") && method == QHttpServerRequest::Method::Post)
                return m_auth.logout(db.conn(), bearerOf(request), queryValue(query, QStringLiteral("scope")));
            if (path == QLatin1String("/auth/v1/user") && method == QHttpServerRequest::Method::Get)
                return m_auth.user(db.conn(), bearerOf(request));
        } catch (const pqxx::broken_connection &) {
            // The broken connection is dropped from the lease, and the error is given in the auth
            // service's own shape.
            db.drop();
            return AuthService::error(503, QStringLiteral("unexpected_failure"),
                                      QStringLiteral("Database connection lost"));
        } catch (const pqxx::sql_error &e) {
            std::fprintf(stderr, "varnod-standin: auth: %s\n", e.what());
            return AuthService::error(500, QStringLiteral("unexpected_failure"), QStringLiteral("Database error"));
        }
        return notFound();
    }

    if (path.startsWith(QLatin1String("/rest/v1/rpc/"))) {
        const bool get = method == QHttpServerRequest::Method::Get || method == QHttpServerRequest::Method::Head;
        if (method != QHttpServerRequest::Method::Post && !get)
            return ApiError(405, QStringLiteral("PGRST101"),
                            QStringLiteral("For functions, only GET, HEAD and POST verbs are allowed"))
                .reply();
        Caller caller;
        Reply refusal;
        if (!identify(request, &caller, &refusal))
            return refusal;
        RpcRequest call;
        call.overGet = get;
        call.head = method == QHttpServerRequest::Method::Head;
        // 13 is the length of "/rest/v1/rpc/", so "/rest/v1/rpc/add" gives "add".
        call.name = path.mid(13);
        call.query = query;
        call.body = request.body;
        call.maxRows = m_config.maxRows;
        // Capturing by reference works because both functions are called before
        // inRequestTransaction returns.
        return inRequestTransaction(
            db, caller, caller.role, [&](pqxx::work &tx, const Catalogue &names) { return runRpc(tx, names, call); },
            [&](const Catalogue &names) { return rpcReadOnly(names, call); });
    }

    if (path.startsWith(QLatin1String("/rest/v1/"))) {
        RestRequest rr;
        switch (method) {
        case QHttpServerRequest::Method::Get:
            rr.method = RestRequest::Method::Get;
            break;
        case QHttpServerRequest::Method::Head:
            rr.method = RestRequest::Method::Head;
            break;
        case QHttpServerRequest::Method::Post:
            rr.method = RestRequest::Method::Post;
            break;
        case QHttpServerRequest::Method::Patch:
            rr.method = RestRequest::Method::Patch;
            break;
        case QHttpServerRequest::Method::Delete:
            rr.method = RestRequest::Method::Delete;
            break;
        default:
            return ApiError(405, QStringLiteral("PGRST117"), QStringLiteral("Unsupported HTTP method")).reply();
        }
        Caller caller;
        Reply refusal;
        if (!identify(request, &caller, &refusal))
            return refusal;
        // Everything after the 9 characters of "/rest/v1/" is taken as the table name, further
        // slashes included.
        rr.table = path.mid(9);
        rr.query = query;
        rr.prefer = header(request, "Prefer");
        rr.accept = header(request, "Accept");
        rr.range = header(request, "Range");
        rr.body = request.body;
        rr.authenticated = caller.role != QLatin1String("anon");
        rr.maxRows = m_config.maxRows;
        // Reads run read-only, as the hosted REST layer runs them.
        const bool read = rr.method == RestRequest::Method::Get || rr.method == RestRequest::Method::Head;
        return inRequestTransaction(
            db, caller, caller.role, [&](pqxx::work &tx, const Catalogue &names) { return runTable(tx, names, rr); },
            [read](const Catalogue &) { return read; });
    }

    if (path.startsWith(QLatin1String("/functions/v1/"))) {
        if (method != QHttpServerRequest::Method::Post)
            return functionError(405, QStringLiteral("method not allowed"));
        return functionCall(request, path.mid(14), db);
    }
    return notFound();
}

// Answers the accounts function by calling one SQL function, which returns a JSON object with the
// HTTP status and the body to send.
Reply Server::functionCall(const Request &request, const QString &name, ConnectionPool::Lease &db)
{
    if (name != QLatin1String("accounts")) {
        QJsonObject o;
        o.insert(QLatin1String("code"), QStringLiteral("NOT_FOUND"));
        o.insert(QLatin1String("message"), QStringLiteral("Requested function was not found"));
        return Reply::json(404, o);
    }
    Caller caller;
    Reply refusal;
    // The refusal from identify is replaced, so a bad key and an expired token look the same to
    // callers of this route.
    if (!identify(request, &caller, &refusal)) {
        QJsonObject o;
        o.insert(QLatin1String("code"), 401);
        o.insert(QLatin1String("message"), QStringLiteral("Invalid JWT"));
        return Reply::json(401, o);
    }
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &perr);
    // The body goes to SQL as the raw text received, not as the parsed document, so it has to pass
    // these checks first.
    if (perr.error != QJsonParseError::NoError || !doc.isObject() || !storableJson(request.body))
        return functionError(400, QStringLiteral("invalid request body"));
    // Only a signed-in user is a caller; the publishable key is nobody.
    const QString callerId = caller.role == QLatin1String("authenticated")
                                 ? caller.claims.value(QLatin1String("sub")).toString()
                                 : QString();
    // Runs as service_role whoever calls. The SQL function learns the caller from its first
    // argument, where an empty id becomes NULL.
    Reply reply =
        inRequestTransaction(db, caller, QStringLiteral("service_role"), [&](pqxx::work &tx, const Catalogue &) {
            const pqxx::result r =
                tx.exec_params("SELECT private.accounts_entry(nullif($1, '')::uuid, $2::jsonb)::text",
                               callerId.toStdString(), request.body.toStdString());
            const QJsonObject out =
                QJsonDocument::fromJson(QByteArray(r[0][0].is_null() ? "" : r[0][0].c_str())).object();
            // A NULL result, unreadable JSON or a missing status all end up as 0, which is out of
            // range; the exception then rolls back what the SQL function did.
            const int status = out.value(QLatin1String("status")).toInt(0);
            if (status < 200 || status > 599)
                throw ApiError(500, QStringLiteral("XX000"), QStringLiteral("the accounts entry gave no status"));
            Reply ok;
            // A refusal such as 409 given by the SQL function is returned, not thrown, so the
            // transaction commits and its writes stay.
            ok.status = status;
            const QJsonValue body = out.value(QLatin1String("body"));
            // A body that is neither an object nor an array, or is missing, is sent as an empty
            // object.
            ok.body = body.isObject()  ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                      : body.isArray() ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                                       : QByteArray("{}");
            return ok;
        });
    // Refusals of the SQL layer reach the caller in the function's own shape.
    if (reply.status >= 400 && !reply.body.contains("\"error\"")) {
        const QJsonObject err = QJsonDocument::fromJson(reply.body).object();
        return functionError(reply.status >= 500 ? 500 : reply.status,
                             err.value(QLatin1String("message")).toString(QStringLiteral("internal error")));
    }
    return reply;
}

} // namespace standin
