/*
 * Runs a small HTTP server on loopback and, on top of it, an in-memory imitation of the sign-in
 * and table routes the client uses. Http cuts requests out of the socket's bytes, records them and
 * sends what its handler returns, or a fixed answer when there is none. Backend installs itself as
 * that handler: auth hands out tokens, handle checks them and routes to the accounts, the rpcs or
 * the tables. Writes to the tables go through put, whose rising stamps give the order in which
 * rows are read back.
 */
#include "fake_http.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QTimeZone>

namespace fake {

Http::Http()
{
    // Port 0 lets the system pick a free one, so test programs running side by side do not
    // collide; url() reads the chosen port back.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so all of them are taken.
        while (QTcpSocket *s = m_server.nextPendingConnection())
            serve(s);
    });
}

QString Http::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

QList<Request> Http::to(const QString &path, const QByteArray &method) const
{
    QList<Request> out;
    for (const Request &r : requests) {
        if (r.path == path && (method.isEmpty() || r.method == method))
            out.append(r);
    }
    return out;
}

// Cuts one whole request off the front of the buffer. Until the headers and the full body have
// arrived it returns nullopt and leaves the buffer as it is, so the caller can try again after the
// next read.
std::optional<Request> takeRequest(QByteArray &buffer)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    Request req;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    req.method = first.value(0);
    // The request line holds only a path, so a dummy host completes the URL: "GET
    // /rest/v1/costs?limit=2 HTTP/1.1" gives the path /rest/v1/costs and the query limit=2.
    const QUrl target(QString::fromUtf8("http://x" + first.value(1)));
    req.path = target.path();
    // Kept encoded, as an escaped & or = inside a value would otherwise split it into separate
    // items.
    req.query = QUrlQuery(target.query(QUrl::FullyEncoded));
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        // Header names are case-insensitive in HTTP; stored in lower case, they are found by
        // lookups such as "authorization".
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        req.headers.insert(name, lines[i].mid(colon + 1).trimmed());
        if (name == "content-length")
            length = lines[i].mid(colon + 1).trimmed().toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n": with the headers ending at 100 and a length of 20, the
    // buffer must hold 124 bytes. Without a Content-Length the body is empty.
    if (buffer.size() < end + 4 + length)
        return std::nullopt;
    req.body = buffer.mid(end + 4, length);
    // Bytes after this request belong to the next one and stay in the buffer.
    buffer.remove(0, end + 4 + length);
    return req;
}

// Cuts a fixed answer into the page asked for, so that a test can give all rows at once to a
// client that reads page by page. Only successful table reads with an offset are cut; calls under
// rpc and answers that are not arrays pass unchanged.
Response Http::pageOf(const Request &req, Response res) const
{
    if (!pagesFixedAnswers || req.method != "GET" || !req.path.startsWith(QLatin1String("/rest/v1/")) ||
        req.path.startsWith(QLatin1String("/rest/v1/rpc/")) || !req.query.hasQueryItem(QStringLiteral("offset")) ||
        res.status < 200 || res.status > 299)
        return res;
    const QJsonDocument answer = QJsonDocument::fromJson(res.body);
    if (!answer.isArray())
        return res;
    const QJsonArray all = answer.array();
    const qsizetype offset = req.param(QStringLiteral("offset")).toLongLong();
    const qsizetype limit =
        req.query.hasQueryItem(QStringLiteral("limit")) ? req.param(QStringLiteral("limit")).toLongLong() : all.size();
    QJsonArray page;
    // With 5 rows, offset 2 and limit 2 give the rows at 2 and 3, offset 4 gives the last one, and
    // offset 5 an empty array.
    for (qsizetype i = offset; i < all.size() && i - offset < limit; ++i)
        page.append(all.at(i));
    res.body = QJsonDocument(page).toJson(QJsonDocument::Compact);
    return res;
}

void Http::serve(QTcpSocket *socket)
{
    // A request can arrive in several pieces, so each connection has its own buffer, kept alive by
    // the lambda that holds it.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        // One read may also bring several requests on a kept connection, hence a loop.
        while (std::optional<Request> taken = takeRequest(*buffer)) {
            const Request &req = *taken;
            // Recorded before the handler runs, so the handler already finds the current request
            // in the list.
            requests.append(req);
            const Response res = pageOf(req, handler ? handler(req) : otherwise);
            QPointer<QTcpSocket> s(socket);
            // The answer may run later from a timer, when the socket could be deleted; the
            // QPointer is null then. keepAlive is read now, so changing it during a delay does not
            // affect this answer.
            auto answer = [s, res, close = !keepAlive] {
                if (!s)
                    return;
                QByteArray out = "HTTP/1.1 " + QByteArray::number(res.status) + " X\r\n";
                out += "Content-Type: application/json\r\n";
                for (const auto &h : res.headers)
                    out += h.first + ": " + h.second + "\r\n";
                out += "Content-Length: " + QByteArray::number(res.body.size()) + "\r\nConnection: "
                     + (close ? "close" : "keep-alive") + "\r\n\r\n";
                out += res.body;
                s->write(out);
                // disconnectFromHost first sends what is still waiting to be written, so the
                // answer is not cut short.
                if (close)
                    s->disconnectFromHost();
            };
            // The delay is a timer and not a sleep, so other requests are served in the meantime.
            if (res.delayMs > 0)
                QTimer::singleShot(res.delayMs, socket, answer);
            else
                answer();
        }
    });
}

// ---- backend ------------------------------------------------------------------------

namespace {

QByteArray doc(const QJsonValue &v)
{
    if (v.isArray())
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    if (v.isObject())
        return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    // QJsonDocument takes only arrays and objects, so a plain value is wrapped in an array and the
    // brackets are cut off again: true becomes [true] and then true.
    return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
}

Response error(int status, const QString &code, const QString &message)
{
    return Response::json(status, doc(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}}));
}

QDateTime instant(const QString &t) { return QDateTime::fromString(t, Qt::ISODateWithMs); }

// PostgREST-style "op.value" filters on plain columns.
bool matches(const QJsonObject &row, const QUrlQuery &q)
{
    for (const auto &item : q.queryItems(QUrl::FullyDecoded)) {
        const QString &col = item.first;
        // These parameters shape the answer or the write and name no column to filter on.
        if (col == QLatin1String("select") || col == QLatin1String("order") || col == QLatin1String("limit") ||
            col == QLatin1String("offset") || col == QLatin1String("on_conflict"))
            continue;
        // Split at the first dot only, since values such as times contain dots:
        // "gt.2026-12-01T00:00:00.005000+00:00" gives gt and the whole time.
        const QString op = item.second.section(QLatin1Char('.'), 0, 0);
        const QString val = item.second.section(QLatin1Char('.'), 1);
        const QJsonValue have = row.value(col);
        // The filter's value is text, so the stored one is turned into text too: true becomes
        // "true" and 3 becomes "3".
        const QString text = have.isString() ? have.toString() : have.isBool() ? (have.toBool() ? "true" : "false")
                                                                                : QString::number(have.toDouble(), 'g', 15);
        if (op == QLatin1String("eq") && text != val)
            return false;
        if (op == QLatin1String("gt")) {
            // server_at is compared as a moment, so two spellings of the same time count as equal;
            // other columns are compared as text.
            if (col == QLatin1String("server_at")) {
                if (!(instant(text) > instant(val)))
                    return false;
            } else if (!(text > val)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

Backend::Backend()
{
    http.handler = [this](const Request &r) { return handle(r); };
    http.pagesFixedAnswers = false; // the tables page themselves
}

QString Backend::stamp()
{
    // Strictly increasing, one millisecond apart, in the server's own form.
    ++m_clock;
    // With m_clock at 5 the stamp is 2026-12-01T00:00:00.005000+00:00. The fixed width makes text
    // order the same as time order, which the sort in handle relies on.
    const QDateTime t = QDateTime(QDate(2026, 12, 1), QTime(0, 0), QTimeZone::utc()).addMSecs(m_clock);
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000+00:00"));
}

// Inserts a row, or merges it into the stored one with the same id. server_at is always replaced
// by a new stamp, whatever the caller sent, so each write moves the row past those written before
// it.
void Backend::put(const QString &table, QJsonObject row)
{
    row.insert(QStringLiteral("server_at"), stamp());
    if (!row.contains(QStringLiteral("deleted")))
        row.insert(QStringLiteral("deleted"), false);
    QJsonArray &t = tables[table];
    // A row without an id is never matched and is simply appended.
    for (int i = 0; row.contains(QStringLiteral("id")) && i < t.size(); ++i) {
        if (t[i].toObject().value(QStringLiteral("id")) == row.value(QStringLiteral("id"))) {
            QJsonObject merged = t[i].toObject();
            // Columns absent from the new row keep their stored values: {id: r1, a: 1, b: 2}
            // merged with {id: r1, b: 3} gives a: 1, b: 3.
            for (auto it = row.constBegin(); it != row.constEnd(); ++it)
                merged.insert(it.key(), it.value());
            // The loop ends right after this, so the shifted indexes do no harm.
            t.removeAt(i);
            t.append(merged);
            return;
        }
    }
    t.append(row);
}

QJsonObject Backend::row(const QString &table, const QString &id) const
{
    for (const QJsonValue &v : tables.value(table)) {
        if (v.toObject().value(QStringLiteral("id")).toString() == id)
            return v.toObject();
    }
    return {};
}

BackendConfig Backend::config() const
{
    BackendConfig c;
    c.url = url();
    c.key = QStringLiteral("publishable-test-key");
    c.signInDomain = domain;
    return c;
}

void Backend::endSessions(const QString &accountId)
{
    // Removes both kinds of token of the account. An access token is remembered as ended and
    // refused from then on; a refresh token is no longer found by auth.
    for (auto it = m_tokenUser.begin(); it != m_tokenUser.end();) {
        if (it.value() == accountId) {
            m_endedTokens.insert(it.key());
            it = m_tokenUser.erase(it);
        } else {
            ++it;
        }
    }
}

Response Backend::auth(const Request &r)
{
    const QJsonObject body = QJsonDocument::fromJson(r.body).object();
    const QString grant = r.param(QStringLiteral("grant_type"));
    QString user;
    if (grant == QLatin1String("password")) {
        for (const Account &a : accounts) {
            // The client signs in with an address built from the user name, so BR000001 must
            // arrive as br000001@ followed by the domain.
            if (a.username.toLower() + "@" + domain == body.value(QStringLiteral("email")).toString()
                && a.code == body.value(QStringLiteral("password")).toString())
                user = a.id;
        }
        if (user.isEmpty())
            return Response::json(400, R"({"code":400,"error_code":"invalid_credentials","msg":"Invalid login credentials"})");
    } else {
        // Any grant other than password is treated as a refresh. Refresh tokens share the map with
        // access tokens under a prefix: the first sign-in hands out tok1 and reftok1, and stores
        // the latter as refresh-reftok1.
        user = m_tokenUser.value(QStringLiteral("refresh-") + body.value(QStringLiteral("refresh_token")).toString());
        if (user.isEmpty())
            return Response::json(400, R"({"code":400,"error_code":"refresh_token_not_found","msg":"Invalid Refresh Token"})");
    }
    const QString token = QStringLiteral("tok%1").arg(++m_tokens);
    m_tokenUser.insert(token, user);
    m_tokenUser.insert(QStringLiteral("refresh-ref") + token, user);
    return Response::json(200, doc(QJsonObject{{QStringLiteral("access_token"), token},
                                               {QStringLiteral("refresh_token"), QStringLiteral("ref") + token},
                                               {QStringLiteral("expires_in"), 3600},
                                               {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), user}}}}));
}

Response Backend::handle(const Request &r)
{
    // A test's own hook comes before everything else, even the session check; when it returns
    // nothing, the request goes on as usual.
    if (intercept) {
        if (auto res = intercept(r))
            return *res;
    }
    // Drops the seven characters of "Bearer ".
    const QString bearer = QString::fromUtf8(r.headers.value("authorization")).mid(7);
    // Answered before the check for ended sessions, so a client still sending an old token can
    // sign in again.
    if (r.path == QLatin1String("/auth/v1/token"))
        return auth(r);
    if (r.path == QLatin1String("/auth/v1/user")) {
        // This route reports an ended session as 403, the routes below as 401 with PT401, so it
        // needs its own check ahead of theirs.
        if (m_endedTokens.contains(bearer))
            return Response::json(403, R"({"code":403,"error_code":"session_not_found","msg":"Session from session_id claim in JWT does not exist"})");
        return Response::json(200, doc(QJsonObject{{QStringLiteral("id"), m_tokenUser.value(bearer)}}));
    }
    if (m_endedTokens.contains(bearer))
        return error(401, QStringLiteral("PT401"), QStringLiteral("انتهت الجلسة — سجّل الدخول من جديد"));
    if (r.path == QLatin1String("/auth/v1/logout"))
        return logoutFails ? error(500, {}, QStringLiteral("down")) : Response{204, {}, 0, {}};
    if (r.path.startsWith(QLatin1String("/rest/v1/rpc/"))) {
        // 13 is the length of "/rest/v1/rpc/", as 9 below is that of "/rest/v1/". A function the
        // test has not set answers null.
        const QString name = r.path.mid(13);
        if (!rpcs.contains(name))
            return Response::json(200, "null");
        return Response::json(200, doc(rpcs[name](QJsonDocument::fromJson(r.body).object())));
    }
    if (!r.path.startsWith(QLatin1String("/rest/v1/")))
        return error(404, {}, QStringLiteral("no route"));
    const QString table = r.path.mid(9);
    // Account rows are built from the accounts list on each read, not taken from tables, so a
    // test's change to an account shows at once. An empty branch or reader id is sent as null.
    if (table == QLatin1String("accounts") && r.method == "GET") {
        QJsonArray out;
        for (const Account &a : accounts) {
            QJsonObject o{{QStringLiteral("id"), a.id},
                          {QStringLiteral("username"), a.username},
                          {QStringLiteral("role"), a.role},
                          {QStringLiteral("disabled"), a.disabled},
                          {QStringLiteral("branch_id"), a.branchId.isEmpty() ? QJsonValue() : QJsonValue(a.branchId)},
                          {QStringLiteral("governorate"), a.governorate},
                          {QStringLiteral("reader_id"), a.readerId.isEmpty() ? QJsonValue() : QJsonValue(a.readerId)}};
            // The branch comes as a nested object, the way PostgREST embeds a related row; an
            // account without a branch has no such field.
            if (!a.branchId.isEmpty())
                o.insert(QStringLiteral("branches"), QJsonObject{{QStringLiteral("name"), QStringLiteral("فرع ") + a.branchId},
                                                                 {QStringLiteral("governorate"), a.governorate}});
            if (matches(o, r.query))
                out.append(o);
        }
        return Response::json(200, doc(out));
    }
    if (r.method == "GET") {
        QList<QJsonObject> rows;
        for (const QJsonValue &v : tables.value(table)) {
            if (matches(v.toObject(), r.query))
                rows.append(v.toObject());
        }
        // Filtering and sorting come before paging, so an offset counts matching rows. Each put
        // gives a new stamp, so the order has no ties and pages neither overlap nor leave gaps
        // while the table is unchanged.
        std::sort(rows.begin(), rows.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return a.value(QStringLiteral("server_at")).toString() < b.value(QStringLiteral("server_at")).toString();
        });
        // A missing limit becomes a number larger than any test table, and a missing offset reads
        // as 0.
        const int limit = r.param(QStringLiteral("limit")).isEmpty() ? 1 << 30 : r.param(QStringLiteral("limit")).toInt();
        const int offset = r.param(QStringLiteral("offset")).toInt();
        QJsonArray out;
        for (int i = offset; i < rows.size() && i - offset < limit; ++i)
            out.append(rows[i]);
        return Response::json(200, doc(out));
    }
    if (r.method == "POST") {
        const QJsonDocument d = QJsonDocument::fromJson(r.body);
        // The body may be a list or a single object; the latter becomes a list of one.
        const QJsonArray rows = d.isArray() ? d.array() : QJsonArray{d.object()};
        // All rows are checked before the first is stored, so one refused row leaves the whole
        // request unwritten.
        if (refuse) {
            for (const QJsonValue &v : rows) {
                if (auto why = refuse(table, v.toObject()))
                    return error(why->first, why->second, QStringLiteral("refused"));
            }
        }
        for (const QJsonValue &v : rows)
            put(table, v.toObject());
        // The rows are returned as they were sent, and only when the Prefer header asks for them.
        return Response{201, r.headers.value("prefer").contains("return=representation") ? doc(rows) : QByteArray(), 0, {}};
    }
    if (r.method == "PATCH") {
        const QJsonObject values = QJsonDocument::fromJson(r.body).object();
        QJsonArray reached;
        // Matches are gathered before the first write, because put moves a changed row to the end
        // of its table.
        QList<QJsonObject> hits;
        for (const QJsonValue &v : tables.value(table)) {
            if (matches(v.toObject(), r.query))
                hits.append(v.toObject());
        }
        for (QJsonObject o : hits) {
            for (auto it = values.constBegin(); it != values.constEnd(); ++it)
                o.insert(it.key(), it.value());
            // refuse sees the whole row as it would be after the change, not just the fields sent.
            if (refuse) {
                if (auto why = refuse(table, o))
                    return error(why->first, why->second, QStringLiteral("refused"));
            }
            put(table, o);
            reached.append(o);
        }
        // Lists the changed rows, so a filter that matched nothing gives status 200 with an empty
        // array.
        return Response::json(200, doc(reached));
    }
    return error(405, {}, QStringLiteral("method"));
}

} // namespace fake
