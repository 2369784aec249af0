#include "data/cloud/backend_client.h"

#include "data/cloud/answer_verdict.h"

#include "build_config.h"
#include "core/await_signal.h"
#include "core/platform/net.h"
#include "core/platform/platform.h"
#include "data/records/wire_values.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QSet>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

// ---- configuration --------------------------------------------------------

BackendConfig BackendConfig::fromBuild()
{
    BackendConfig c;
    c.url = QString::fromUtf8(build_config::backendUrl);
    c.key = QString::fromUtf8(build_config::backendKey);
    c.signInDomain = QString::fromUtf8(build_config::signInDomain);
    c.updateHost = QString::fromUtf8(build_config::updateHost);
    return c;
}

bool BackendConfig::usable() const
{
    const QUrl u(url);
    return u.isValid() && !u.host().isEmpty() && (u.scheme() == QLatin1String("https") || u.scheme() == QLatin1String("http"))
        && !key.isEmpty();
}

// ---- errors -----------------------------------------------------------------

QString BackendError::text() const
{
    return judgeAnswer(*this).text;
}

BackendError::BackendError(Kind kind, int status, QString code, QString message, QByteArray body)
    : m_kind(kind)
    , m_status(status)
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_body(std::move(body))
{
    m_what = QStringLiteral("%1 %2 %3").arg(m_status).arg(m_code, m_message).toUtf8();
}

namespace {

// The code and message out of an error body of any of the backend's services
// (tables, auth, functions).
BackendError serverError(int status, const QByteArray &body)
{
    QString code;
    QString message;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isObject()) {
        const QJsonObject o = doc.object();
        code = wire::text(o.value(QStringLiteral("error_code")));
        if (code.isEmpty())
            code = wire::text(o.value(QStringLiteral("code")));
        for (const char *k : {"message", "msg", "error_description", "error"}) {
            message = wire::text(o.value(QLatin1String(k)));
            if (!message.isEmpty())
                break;
        }
        if (code.isEmpty() && o.value(QStringLiteral("error")).isString() && o.contains(QStringLiteral("error_description")))
            code = o.value(QStringLiteral("error")).toString();
    }
    if (message.isEmpty())
        message = QString::fromUtf8(body.left(300));
    return BackendError(BackendError::Kind::Server, status, code, message, body);
}

// The end of the session a call was made with, with what the server said.
BackendError sessionGone(int status, const QByteArray &body)
{
    const BackendError said = serverError(status, body);
    return BackendError(BackendError::Kind::Session, status, said.code(), said.message(), body);
}

// One exchange over `client` within `limits`; returns status and body when
// the server answered at all.
QCoro::Task<HttpAnswer> finish(platform::HttpClient &client, platform::HttpRequest request, Timeouts limits)
{
    request.connectMs = limits.connectMs;
    request.responseMs = limits.responseMs;
    request.bodyMs = limits.bodyMs;
    request.totalMs = limits.totalMs;
    const platform::HttpOutcome out = co_await client.exchange(std::move(request));
    if (out.kind == platform::HttpOutcome::Kind::TimedOut)
        throw BackendError(BackendError::Kind::Timeout, 0, {}, QStringLiteral("timed out"));
    if (out.kind != platform::HttpOutcome::Kind::Answered)
        throw BackendError(BackendError::Kind::Network, 0, {}, out.error);
    co_return HttpAnswer{out.status, out.body};
}

// A client of the network module; a module that cannot be loaded is a
// failed connection.
std::unique_ptr<platform::HttpClient> newClient()
{
    try {
        return platform::net().httpClient();
    } catch (const platform::PlatformError &e) {
        throw BackendError(BackendError::Kind::Network, 0, {}, e.message());
    }
}

qint64 nowSecs() { return platform::clock().nowMicros() / 1000000; }

} // namespace

QCoro::Task<HttpAnswer> httpGet(QUrl url, QList<QPair<QByteArray, QByteArray>> headers, Timeouts limits)
{
    // A client of its own, closed after the attempt: nothing is kept alive.
    const std::unique_ptr<platform::HttpClient> client = newClient();
    platform::HttpRequest req;
    req.url = std::move(url);
    req.alwaysNetwork = true;
    req.headers = std::move(headers);
    co_return co_await finish(*client, std::move(req), limits);
}

// ---- session ------------------------------------------------------------------

QByteArray Session::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("access_token"), accessToken);
    o.insert(QStringLiteral("refresh_token"), refreshToken);
    o.insert(QStringLiteral("user_id"), userId);
    o.insert(QStringLiteral("expires_at"), double(expiresAt));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

Session Session::fromJson(const QByteArray &json)
{
    Session s;
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    s.accessToken = o.value(QStringLiteral("access_token")).toString();
    s.refreshToken = o.value(QStringLiteral("refresh_token")).toString();
    s.userId = o.value(QStringLiteral("user_id")).toString();
    s.expiresAt = wire::whole(o.value(QStringLiteral("expires_at"))).value_or(0);
    return s;
}

// ---- client ---------------------------------------------------------------------

BackendClient::BackendClient(BackendConfig config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
{
    while (m_config.url.endsWith(QLatin1Char('/')))
        m_config.url.chop(1);
}

BackendClient::~BackendClient() = default;

QString BackendClient::filter(const char *op, QString value)
{
    value.replace(QLatin1Char('%'), QStringLiteral("%25"));
    value.replace(QLatin1Char('+'), QStringLiteral("%2B"));
    value.replace(QLatin1Char('&'), QStringLiteral("%26"));
    value.replace(QLatin1Char('#'), QStringLiteral("%23"));
    return QLatin1String(op) + QLatin1Char('.') + value;
}

QCoro::Task<BackendClient::Reply> BackendClient::send(QByteArray method, QString path, QUrlQuery query, QByteArray body,
                                                      QList<QPair<QByteArray, QByteArray>> headers, bool authed,
                                                      Timeouts limits)
{
    QUrl url(m_config.url + path);
    if (!query.isEmpty())
        url.setQuery(query);
    platform::HttpRequest req;
    req.method = method;
    req.url = url;
    req.body = body;
    req.headers.append({QByteArrayLiteral("apikey"), m_config.key.toUtf8()});
    const QString bearer = authed && m_session.valid() ? m_session.accessToken : m_config.key;
    req.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + bearer.toUtf8()});
    req.json = !body.isEmpty() || method != "GET";
    req.headers.append(headers);
    // The module is loaded at the first call, not when the client is made
    // (at every start).
    if (!m_http)
        m_http = newClient();
    const HttpAnswer a = co_await finish(*m_http, std::move(req), limits);
    co_return Reply{a.status, a.body};
}

QCoro::Task<BackendClient::Reply> BackendClient::call(QByteArray method, QString path, QUrlQuery query, QByteArray body,
                                                      QList<QPair<QByteArray, QByteArray>> headers,
                                                      std::optional<Timeouts> limits, bool refuseErrors)
{
    if (m_held) {
        auto released = async::awaitSignal(this, &BackendClient::callsReleased, std::chrono::milliseconds(holdBoundMs));
        // Past the bound the device goes on without the kept session, and
        // so do the calls after this one.
        if (!co_await std::move(released))
            holdCalls(false);
    }
    if (m_ended && !m_session.valid())
        throw BackendError(BackendError::Kind::Session, 401, QStringLiteral("session_gone"), QStringLiteral("session ended"));
    Timeouts t = limits.value_or(timeouts);
    // A hard total covers the whole call, a renewal and the retry included.
    QDeadlineTimer deadline = t.totalMs > 0 ? QDeadlineTimer(t.totalMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    auto within = [&deadline](Timeouts l) {
        if (!deadline.isForever())
            l.totalMs = int(std::max<qint64>(1, deadline.remainingTime()));
        return l;
    };
    if (m_session.valid() && m_session.expiresAt > 0 && m_session.expiresAt - 60 <= nowSecs())
        co_await renewWithin(deadline);
    const QString used = m_session.accessToken;
    Reply r = co_await send(method, path, query, body, headers, true, within(t));
    if (r.status == 401 && (m_session.valid() || !used.isEmpty())) {
        // The token ran out on the server's clock: renew once (unless a
        // parallel call already did) and retry. A renewal refused meanwhile
        // ended the session: the call was never judged.
        if (m_session.valid() && m_session.accessToken == used)
            co_await renewWithin(deadline);
        if (!m_session.valid())
            throw sessionGone(r.status, r.body);
        r = co_await send(method, path, query, body, headers, true, within(t));
    }
    if (r.status == 403 && !used.isEmpty() && m_session.valid())
        Q_EMIT forbidden();
    if (refuseErrors && r.status >= 300)
        throw serverError(r.status, r.body);
    co_return r;
}

void BackendClient::takeSession(const QJsonObject &auth)
{
    Session s;
    s.accessToken = auth.value(QStringLiteral("access_token")).toString();
    s.refreshToken = auth.value(QStringLiteral("refresh_token")).toString();
    s.userId = auth.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString();
    if (s.userId.isEmpty())
        s.userId = m_session.userId;
    // The lifetime counted on this device's clock from the moment of the
    // answer: the server's absolute expiry read against a clock that is off
    // (a PC on UTC with its wall clock on Baghdad time runs 3 hours ahead)
    // would renew before every request, or never.
    if (auth.contains(QStringLiteral("expires_in")))
        s.expiresAt = nowSecs() + wire::whole(auth.value(QStringLiteral("expires_in"))).value_or(0);
    else if (auth.contains(QStringLiteral("expires_at")))
        s.expiresAt = wire::whole(auth.value(QStringLiteral("expires_at"))).value_or(0);
    if (!s.valid())
        throw BackendError(BackendError::Kind::Server, 200, {}, QStringLiteral("no session in the answer"));
    m_session = s;
    m_ended = false;
    Q_EMIT sessionChanged();
}

void BackendClient::holdCalls(bool hold)
{
    const bool release = m_held && !hold;
    m_held = hold;
    if (release)
        Q_EMIT callsReleased();
}

void BackendClient::dropSession(bool ended)
{
    m_ended = ended;
    if (!m_session.valid() && m_session.userId.isEmpty())
        return;
    m_session = Session{};
    Q_EMIT sessionChanged();
}

QCoro::Task<> BackendClient::signInWithPassword(QString email, QString password)
{
    QJsonObject b{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("password"));
    const Reply r = co_await send("POST", QStringLiteral("/auth/v1/token"), q, QJsonDocument(b).toJson(QJsonDocument::Compact),
                                  {}, false, timeouts);
    if (r.status >= 300)
        throw serverError(r.status, r.body);
    takeSession(QJsonDocument::fromJson(r.body).object());
    // Signed in: the calls held for a kept session need it no longer.
    holdCalls(false);
}

QCoro::Task<> BackendClient::renewWithin(QDeadlineTimer deadline)
{
    if (deadline.isForever()) {
        co_await refresh();
        co_return;
    }
    // The renewal itself is never cut short: stopped after the server took
    // the refresh token, it would end the session. The caller only stops
    // waiting for it.
    if (!m_refreshing) {
        [](BackendClient *self) -> QCoro::Task<> {
            try {
                co_await self->refresh();
            } catch (...) {
            }
        }(this);
    }
    if (m_refreshing) {
        const qint64 left = deadline.remainingTime();
        // Named, not awaited in a conditional operand (GCC 12 keeps such a
        // temporary off the coroutine frame).
        std::optional<std::tuple<>> ended;
        if (left > 0) {
            auto refreshed = async::awaitSignal(this, &BackendClient::refreshEnded, std::chrono::milliseconds(left));
            ended = co_await std::move(refreshed);
        }
        if (!ended)
            throw BackendError(BackendError::Kind::Timeout, 0, {}, QStringLiteral("timed out"));
    }
    if (!m_session.valid())
        throw BackendError(BackendError::Kind::Session, 401, QStringLiteral("session_gone"), QStringLiteral("session ended"));
}

// One renewal at a time: a refresh token serves once, so a second caller
// waits for the renewal under way instead of spending the token again.
QCoro::Task<> BackendClient::refresh()
{
    if (m_refreshing) {
        co_await async::awaitSignal(this, &BackendClient::refreshEnded);
        if (!m_session.valid())
            throw BackendError(BackendError::Kind::Session, 401, QStringLiteral("session_gone"), QStringLiteral("session ended"));
        co_return;
    }
    m_refreshing = true;
    try {
        co_await renew();
    } catch (...) {
        m_refreshing = false;
        Q_EMIT refreshEnded();
        throw;
    }
    m_refreshing = false;
    Q_EMIT refreshEnded();
}

QCoro::Task<> BackendClient::renew()
{
    const QJsonObject b{{QStringLiteral("refresh_token"), m_session.refreshToken}};
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    const Reply r = co_await send("POST", QStringLiteral("/auth/v1/token"), q, QJsonDocument(b).toJson(QJsonDocument::Compact),
                                  {}, false, timeouts);
    if (r.status == 400 || r.status == 401 || r.status == 403) {
        // The server no longer knows this session: it is over, and the call
        // that needed the renewal was never judged.
        dropSession(true);
        throw sessionGone(r.status, r.body);
    }
    if (r.status >= 300)
        throw serverError(r.status, r.body);
    takeSession(QJsonDocument::fromJson(r.body).object());
    // Signed in: the calls held for a kept session need it no longer.
    holdCalls(false);
}

QCoro::Task<> BackendClient::signOut()
{
    if (!m_session.valid()) {
        dropSession();
        co_return;
    }
    std::exception_ptr failure;
    try {
        // A token past its time is refused (401, or 403 bad_jwt from the
        // auth service) and revokes nothing, leaving the refresh token
        // live: the call renews first, and once more after such an answer.
        const QString path = QStringLiteral("/auth/v1/logout");
        Reply r = co_await call("POST", path, {}, {}, {}, std::nullopt, false);
        if (r.status == 403 && m_session.valid() && serverError(r.status, r.body).code() == QLatin1String("bad_jwt")) {
            co_await refresh();
            r = co_await call("POST", path, {}, {}, {}, std::nullopt, false);
        }
        if (r.status >= 300 && r.status != 401 && r.status != 403)
            failure = std::make_exception_ptr(serverError(r.status, r.body));
    } catch (const BackendError &e) {
        // A renewal refused: the server holds the session no longer.
        if (!e.sessionEnded())
            failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    // Whatever the server said, this device holds no session afterwards.
    dropSession();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> BackendClient::checkSession()
{
    if (!m_session.valid())
        throw BackendError(BackendError::Kind::Session, 401, QStringLiteral("session_gone"), QStringLiteral("no session"));
    const QString path = QStringLiteral("/auth/v1/user");
    Reply r = co_await call("GET", path, {}, {}, {}, std::nullopt, false);
    if (r.status == 403 && serverError(r.status, r.body).code() == QLatin1String("bad_jwt")) {
        // A token the auth service cannot read (its clock, its key): the
        // session itself may still be known, which a renewal tells.
        co_await refresh();
        r = co_await call("GET", path, {}, {}, {}, std::nullopt, false);
    }
    if (r.status >= 200 && r.status < 300)
        co_return;
    const BackendError said = serverError(r.status, r.body);
    // The answers of the auth service for a session or user it no longer
    // has; anything else (a gateway, a fault) tells nothing about it.
    const bool unknown = r.status == 401
        || (r.status == 403
            && (said.code() == QLatin1String("session_not_found") || said.code() == QLatin1String("user_not_found")
                || said.code() == QLatin1String("bad_jwt")));
    if (!unknown)
        throw said;
    dropSession(true);
    throw sessionGone(r.status, r.body);
}

namespace {

// The rows a write asked back. A 2xx whose body is not the backend's JSON (a
// portal or proxy answering in its place) says nothing of what was stored:
// the way there failed, and what was sent stays waiting.
QJsonArray rowsAskedBack(int status, const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (doc.isArray())
        return doc.array();
    if (doc.isObject())
        return QJsonArray{doc.object()};
    throw BackendError(BackendError::Kind::Network, status, {}, QStringLiteral("the answer is not the backend's"));
}

} // namespace

QCoro::Task<QJsonArray> BackendClient::select(QString table, QUrlQuery query)
{
    const Reply r = co_await call("GET", QStringLiteral("/rest/v1/") + table, query, {}, {});
    const QJsonDocument doc = QJsonDocument::fromJson(r.body);
    if (doc.isArray())
        co_return doc.array();
    if (doc.isObject())
        co_return QJsonArray{doc.object()};
    throw BackendError(BackendError::Kind::Server, r.status, {}, QStringLiteral("unexpected answer"));
}

QCoro::Task<QByteArray> BackendClient::selectBody(QString table, QUrlQuery query)
{
    Reply r = co_await call("GET", QStringLiteral("/rest/v1/") + table, query, {}, {});
    QByteArray body = std::move(r.body);
    co_return body;
}

QCoro::Task<OrderedRows> BackendClient::selectOrdered(QString table, QUrlQuery query)
{
    const Reply r = co_await call("GET", QStringLiteral("/rest/v1/") + table, query, {}, {});
    const QJsonDocument doc = QJsonDocument::fromJson(r.body);
    OrderedRows out;
    if (doc.isArray()) {
        for (const QJsonValue &v : doc.array())
            out.append(v.toObject());
    } else if (doc.isObject()) {
        out.append(doc.object());
    } else {
        throw BackendError(BackendError::Kind::Server, r.status, {}, QStringLiteral("unexpected answer"));
    }
    out.columns = keysInOrder(r.body);
    co_return out;
}

QStringList keysInOrder(const QByteArray &json)
{
    QStringList keys;
    QSet<QString> seen;
    QByteArray open; // the containers around the current place, outermost first
    bool expectKey = false;
    const auto atRow = [&open] {
        return open == QByteArrayLiteral("[{") || open == QByteArrayLiteral("{");
    };
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (c == '"') {
            qsizetype end = i + 1;
            while (end < json.size() && json.at(end) != '"')
                end += json.at(end) == '\\' ? 2 : 1;
            if (expectKey && atRow()) {
                // The JSON reader decodes the key's escapes.
                const QString key = QJsonDocument::fromJson("[" + json.mid(i, end - i + 1) + "]").array().at(0).toString();
                if (!seen.contains(key)) {
                    seen.insert(key);
                    keys.append(key);
                }
            }
            expectKey = false;
            i = end;
        } else if (c == '{' || c == '[') {
            open.append(c);
            expectKey = c == '{';
        } else if (c == '}' || c == ']') {
            open.chop(1);
            expectKey = false;
        } else if (c == ',') {
            expectKey = !open.isEmpty() && open.back() == '{';
        }
    }
    return keys;
}

QCoro::Task<> BackendClient::upsert(QString table, QJsonArray rows) { co_await upsertRows(table, rows, {}); }

QCoro::Task<QJsonArray> BackendClient::upsertRows(QString table, QJsonArray rows, QString returning)
{
    co_return co_await upsertJson(table, QJsonDocument(rows).toJson(QJsonDocument::Compact), returning);
}

QCoro::Task<QJsonArray> BackendClient::upsertJson(QString table, QByteArray rows, QString returning)
{
    QUrlQuery q;
    if (!returning.isEmpty())
        q.addQueryItem(QStringLiteral("select"), returning);
    const QList<QPair<QByteArray, QByteArray>> prefer{qMakePair(
        QByteArray("Prefer"), QByteArray(returning.isEmpty() ? "resolution=merge-duplicates,return=minimal"
                                                             : "resolution=merge-duplicates,return=representation"))};
    const Reply r = co_await call("POST", QStringLiteral("/rest/v1/") + table, q, rows, prefer);
    if (returning.isEmpty())
        co_return QJsonArray{};
    co_return rowsAskedBack(r.status, r.body);
}

QCoro::Task<QJsonArray> BackendClient::insert(QString table, QJsonArray rows, bool returning)
{
    const QList<QPair<QByteArray, QByteArray>> prefer{
        qMakePair(QByteArray("Prefer"), QByteArray(returning ? "return=representation" : "return=minimal"))};
    const Reply r = co_await call("POST", QStringLiteral("/rest/v1/") + table, {},
                                  QJsonDocument(rows).toJson(QJsonDocument::Compact), prefer);
    if (!returning)
        co_return QJsonArray{};
    co_return rowsAskedBack(r.status, r.body);
}

QCoro::Task<int> BackendClient::update(QString table, QUrlQuery filter, QJsonObject values)
{
    co_return int((co_await updateRows(table, filter, values, QStringLiteral("id"))).size());
}

QCoro::Task<QJsonArray> BackendClient::updateRows(QString table, QUrlQuery filter, QJsonObject values, QString returning)
{
    // The rows come back so that an update that reached nothing is known.
    const QList<QPair<QByteArray, QByteArray>> prefer{qMakePair(QByteArray("Prefer"), QByteArray("return=representation"))};
    if (!returning.isEmpty())
        filter.addQueryItem(QStringLiteral("select"), returning);
    const Reply r = co_await call("PATCH", QStringLiteral("/rest/v1/") + table, filter,
                                  QJsonDocument(values).toJson(QJsonDocument::Compact), prefer);
    // No body: the server did not say, which only a server without
    // representation support does; count it as reached.
    if (r.status == 204 && r.body.trimmed().isEmpty())
        co_return QJsonArray{QJsonObject{}};
    co_return rowsAskedBack(r.status, r.body);
}

QCoro::Task<QJsonValue> BackendClient::rpc(QString name, QJsonObject args, std::optional<Timeouts> limits)
{
    co_return co_await rpcJson(std::move(name), QJsonDocument(args).toJson(QJsonDocument::Compact), limits);
}

QCoro::Task<QJsonValue> BackendClient::rpcJson(QString name, QByteArray args, std::optional<Timeouts> limits)
{
    const Reply r = co_await call("POST", QStringLiteral("/rest/v1/rpc/") + name, {}, std::move(args), {}, limits);
    if (r.body.trimmed().isEmpty())
        co_return QJsonValue(QJsonValue::Null);
    // A scalar answer is valid JSON too; wrap it so the parser takes it.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + r.body + "]");
    if (!doc.isArray() || doc.array().isEmpty())
        throw BackendError(BackendError::Kind::Server, r.status, {}, QStringLiteral("unexpected answer"));
    co_return doc.array().first();
}

QCoro::Task<QByteArray> BackendClient::rpcBody(QString name, QJsonObject args, std::optional<Timeouts> limits)
{
    Reply r = co_await call("POST", QStringLiteral("/rest/v1/rpc/") + name, {},
                            QJsonDocument(args).toJson(QJsonDocument::Compact), {}, limits);
    QByteArray body = std::move(r.body);
    co_return body;
}

QCoro::Task<QJsonValue> BackendClient::function(QString name, QJsonObject body)
{
    const Reply r = co_await call("POST", QStringLiteral("/functions/v1/") + name, {},
                                  QJsonDocument(body).toJson(QJsonDocument::Compact), {});
    const QJsonDocument doc = QJsonDocument::fromJson("[" + r.body + "]");
    co_return doc.isArray() && !doc.array().isEmpty() ? doc.array().first() : QJsonValue();
}

QCoro::Task<HttpAnswer> BackendClient::functionReply(QString name, QJsonObject body)
{
    const Reply r = co_await call("POST", QStringLiteral("/functions/v1/") + name, {},
                                  QJsonDocument(body).toJson(QJsonDocument::Compact), {}, std::nullopt, false);
    co_return HttpAnswer{r.status, r.body};
}
