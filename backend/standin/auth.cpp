/*
 * Signs users in by password, swaps refresh tokens, ends sessions and tells whom a bearer token
 * belongs to. token() parses the body and picks a grant; a grant that succeeds commits its own
 * transaction and ends in session(), which opens another to store a new refresh token where
 * needed, then signs the access token. logout() and user() first pass through bearerClaims(). The
 * limiters and the gate map are shared between requests, each under its mutex. passwordGrant()
 * takes the name's gate first and the limiter mutex second, and lets go of the latter while SQL
 * runs.
 */
#include "auth.h"

#include "jwt.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <pqxx/pqxx>

#include <algorithm>

namespace standin {

FailureLimiter::FailureLimiter(int maxFailures, int windowSecs, int lockSecs)
    : m_max(maxFailures)
    , m_window(windowSecs)
    , m_lock(lockSecs)
{
}

// The lock is over at lockedUntil itself: with 160 stored, the answer is 1 at 159 and 0 at 160.
qint64 FailureLimiter::lockedFor(const QString &name, qint64 now)
{
    auto it = m_entries.find(name);
    if (it == m_entries.end() || it->lockedUntil <= now)
        return 0;
    return it->lockedUntil - now;
}

// Failures are appended as they come, so the last one decides. The lock is tested too because
// failed() empties the list when it locks. With a window of 60, a failure at 100 counts at 159 and
// no longer at 160.
bool FailureLimiter::hasFailures(const QString &name, qint64 now) const
{
    const auto it = m_entries.constFind(name);
    if (it == m_entries.constEnd())
        return false;
    return it->lockedUntil > now || (!it->failures.isEmpty() && it->failures.last() > now - m_window);
}

void FailureLimiter::failed(const QString &name, qint64 now)
{
    // Sweeps out names that nobody has tried lately. Locked or recently failed ones stay, so the
    // map can still grow past this size.
    if (m_entries.size() > 10000)
        prune(now);
    Entry &e = m_entries[name];
    e.failures.append(now);
    while (!e.failures.isEmpty() && e.failures.first() <= now - m_window)
        e.failures.removeFirst();
    // With a maximum of 3, a window of 60 and a lock of 300, failures at 0, 10 and 20 lock the
    // name until 320. The list is cleared, so counting starts from nothing after the lock.
    if (e.failures.size() >= m_max) {
        e.lockedUntil = now + m_lock;
        e.failures.clear();
    }
}

// Drops the whole entry, a running lock included.
void FailureLimiter::succeeded(const QString &name)
{
    m_entries.remove(name);
}

void FailureLimiter::prune(qint64 now)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        // The exact opposite of hasFailures(), so pruning changes no answer the limiter gives.
        // Keep the two conditions in step.
        const bool stale = it->lockedUntil <= now && (it->failures.isEmpty() || it->failures.last() <= now - m_window);
        it = stale ? m_entries.erase(it) : std::next(it);
    }
}

AuthService::AuthService(const Config &config)
    : m_config(config)
    , m_perAddress(config.maxFailures, config.failureWindow, config.lockSeconds)
    , m_perName(config.maxNameFailures, config.failureWindow, config.lockSeconds)
{
}

std::shared_ptr<std::mutex> AuthService::gateOf(const QString &name)
{
    std::lock_guard<std::mutex> lock(m_gatesMutex);
    if (m_gates.size() > 10000) {
        // A count of one means that just the map holds the gate. One that a request holds or waits
        // for must stay, or the next request for that name would get a new mutex and run beside
        // it. Copies are handed out under m_gatesMutex, so a count of one cannot rise during the
        // sweep.
        for (auto it = m_gates.begin(); it != m_gates.end();)
            it = it->use_count() == 1 ? m_gates.erase(it) : std::next(it);
    }
    std::shared_ptr<std::mutex> &gate = m_gates[name];
    if (!gate)
        gate = std::make_shared<std::mutex>();
    return gate;
}

// Refresh tokens are stored and looked up by this hex digest, so every place that writes or
// compares token_hash or parent must use the same form.
QByteArray tokenHash(const QByteArray &token)
{
    return QCryptographicHash::hash(token, QCryptographicHash::Sha256).toHex();
}

// The auth endpoints' own error shape: code is the HTTP status as a number and error_code the
// word, whereas ApiError puts a string into code.
Reply AuthService::error(int status, const QString &errorCode, const QString &msg)
{
    QJsonObject o;
    o.insert(QLatin1String("code"), status);
    o.insert(QLatin1String("error_code"), errorCode);
    o.insert(QLatin1String("msg"), msg);
    return Reply::json(status, o);
}

static std::string s(const QString &v)
{
    return v.toStdString();
}

static qint64 nowSecs()
{
    return QDateTime::currentSecsSinceEpoch();
}

// The last argument of set_config limits both settings to the transaction, so the connection drops
// the role at its end. Each new transaction therefore has to call this again before its queries.
static void asServiceRole(pqxx::work &tx)
{
    tx.exec("SELECT set_config('role', 'service_role', true), set_config('search_path', 'public, extensions', true)");
}

// Gives an empty object when the user is missing or marked as deleted; user() relies on that for
// its refusal. An id that is no UUID makes the cast fail, and pqxx throws.
static QJsonObject userObject(pqxx::work &tx, const QString &userId)
{
    const pqxx::result r = tx.exec_params(R"(
        SELECT json_build_object(
          'id', id, 'aud', coalesce(aud, 'authenticated'), 'role', coalesce(role, 'authenticated'),
          'email', email, 'email_confirmed_at', email_confirmed_at, 'phone', coalesce(phone, ''),
          'confirmed_at', confirmed_at, 'last_sign_in_at', last_sign_in_at,
          'app_metadata', coalesce(raw_app_meta_data, '{}'::jsonb),
          'user_metadata', coalesce(raw_user_meta_data, '{}'::jsonb),
          'identities', '[]'::json, 'created_at', created_at, 'updated_at', updated_at,
          'is_anonymous', is_anonymous)::text
        FROM auth.users WHERE id = $1::uuid AND deleted_at IS NULL)",
                                          s(userId));
    if (r.empty())
        return {};
    return QJsonDocument::fromJson(QByteArray(r[0][0].c_str())).object();
}

Reply AuthService::token(pqxx::connection &conn, const QString &grantType, const QByteArray &body,
                         const QString &issuer, const QString &client)
{
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &perr);
    // Tested before the grant type, so a malformed body gets bad_json whatever grant was asked
    // for.
    if (perr.error != QJsonParseError::NoError || !doc.isObject())
        return error(400, QStringLiteral("bad_json"), QStringLiteral("Could not parse request body as JSON"));
    if (grantType == QLatin1String("password"))
        return passwordGrant(conn, doc.object(), issuer, client);
    if (grantType == QLatin1String("refresh_token"))
        return refreshGrant(conn, doc.object(), issuer);
    return error(400, QStringLiteral("unsupported_grant_type"),
                 QStringLiteral("unsupported_grant_type: only password and refresh_token are served"));
}

Reply AuthService::passwordGrant(pqxx::connection &conn, const QJsonObject &body, const QString &issuer,
                                 const QString &client)
{
    const QJsonValue emailValue = body.value(QLatin1String("email"));
    const QJsonValue passwordValue = body.value(QLatin1String("password"));
    if (!emailValue.isString() || !passwordValue.isString() || emailValue.toString().isEmpty())
        return error(400, QStringLiteral("validation_failed"),
                     QStringLiteral("An email address and a password are required"));
    // Matches the lower(email) of the query below, and makes every spelling of a name share one
    // gate and one failure count.
    const QString email = emailValue.toString().trimmed().toLower();
    const QString password = passwordValue.toString();
    const qint64 now = nowSecs();
    const QString pair = email + QLatin1Char('\n') + client;
    // Held from here to the return, through the SQL and the counting. It is declared before the
    // lock on it because locals are destroyed in reverse order: the mutex is unlocked first and
    // this reference dropped after.
    const std::shared_ptr<std::mutex> gate = gateOf(email);
    std::lock_guard<std::mutex> serial(*gate);
    std::unique_lock<std::mutex> limits(m_limitsMutex);
    // The name's ceiling stops guessing spread over many addresses, but it
    // holds only for addresses that failed for this name themselves: one that
    // has not still gets its try, so knowing a user name is not enough to keep
    // its owner out. A wrong code from it counts, and locks it out as well.
    qint64 wait = m_perAddress.lockedFor(pair, now);
    // If the name is locked for another 200 seconds and the pair is not, an address that failed
    // recently waits max(0, 200) = 200 seconds, and one without failures waits 0.
    if (m_perAddress.hasFailures(pair, now))
        wait = std::max(wait, m_perName.lockedFor(email, now));
    if (wait) {
        Reply r = error(429, QStringLiteral("over_request_rate_limit"),
                        QStringLiteral("Too many failed sign-ins. Try again in %1 seconds").arg(wait));
        r.addHeader("Retry-After", QByteArray::number(wait));
        return r;
    }
    // The password check is slow on purpose, and holding the limits through it would make sign-ins
    // of all other names wait. The gate stays locked.
    limits.unlock();

    pqxx::work tx(conn);
    asServiceRole(tx);
    // crypt() takes the stored hash as its salt, so the right password reproduces that hash. For a
    // user without a password the coalesce test is false, which makes the whole expression false
    // instead of NULL; as<bool>() would throw on NULL.
    const pqxx::result r = tx.exec_params(R"(
        SELECT id::text,
               banned_until IS NOT NULL AND banned_until > now(),
               coalesce(encrypted_password, '') <> ''
                 AND encrypted_password = extensions.crypt($2, encrypted_password)
        FROM auth.users WHERE lower(email) = $1 AND deleted_at IS NULL)",
                                          s(email), s(password));
    if (r.empty()) {
        // Costs what a real check costs, so that timing tells no names.
        tx.exec_params("SELECT extensions.crypt($1, extensions.gen_salt('bf'))", s(password));
        tx.commit();
        // Both counts rise while the gate is still held, so the next attempt on this name sees
        // them. The answer is the same as for a wrong password, so it does not tell whether the
        // name exists.
        limits.lock();
        m_perAddress.failed(pair, now);
        m_perName.failed(email, now);
        return error(400, QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login credentials"));
    }
    if (!r[0][2].as<bool>()) {
        tx.commit();
        limits.lock();
        m_perAddress.failed(pair, now);
        m_perName.failed(email, now);
        return error(400, QStringLiteral("invalid_credentials"), QStringLiteral("Invalid login credentials"));
    }
    // Comes after the password test, so that the ban is told only to someone who gave the right
    // password. It counts neither as a failure nor as a success.
    if (r[0][1].as<bool>()) {
        tx.commit();
        return error(400, QStringLiteral("user_banned"), QStringLiteral("User is banned"));
    }
    const QString userId = QString::fromUtf8(r[0][0].c_str());
    tx.exec_params("UPDATE auth.users SET last_sign_in_at = now() WHERE id = $1::uuid", s(userId));
    const pqxx::result sess =
        tx.exec_params("INSERT INTO auth.sessions (user_id) VALUES ($1::uuid) RETURNING id::text", s(userId));
    const QString sessionId = QString::fromUtf8(sess[0][0].c_str());
    // session() begins its own transaction on this connection, and pqxx allows one at a time, so
    // this one has to be finished first.
    tx.commit();
    // The name's own count stays: it stops guessing from many places.
    limits.lock();
    m_perAddress.succeeded(pair);
    limits.unlock();
    // The empty refresh token makes session() draw a random one, and the empty parent hash is
    // stored as NULL: a sign-in starts a new chain.
    return session(conn, userId, sessionId, QString(), issuer, {}, true);
}

// The token that follows `parent`: derived from it with the signing secret,
// so that the parent presented again can be given the same one back while
// the table keeps no token in the clear.
static QByteArray childToken(const QByteArray &parent, const QByteArray &secret)
{
    // The same parent and secret give the same bytes each time. The prefix keeps this input apart
    // from what the same secret signs for access tokens.
    return jwt::base64Url(QMessageAuthenticationCode::hash("refresh:" + parent, secret, QCryptographicHash::Sha256));
}

Reply AuthService::refreshGrant(pqxx::connection &conn, const QJsonObject &body, const QString &issuer)
{
    const QString token = body.value(QLatin1String("refresh_token")).toString();
    if (token.isEmpty())
        return error(400, QStringLiteral("validation_failed"), QStringLiteral("Refresh token is required"));
    const QByteArray hash = tokenHash(token.toUtf8());
    pqxx::work tx(conn);
    asServiceRole(tx);
    // FOR UPDATE holds the token's row until the transaction ends, so of two refreshes with one
    // token the second waits and then finds it revoked. It names rt because PostgreSQL refuses to
    // lock the nullable side of an outer join. The last column tells whether the row changed
    // within the reuse interval: with 10 seconds, a token swapped 4 seconds ago still qualifies.
    const pqxx::result r = tx.exec_params(R"(
        SELECT rt.id, rt.revoked, rt.session_id::text, rt.user_id::text,
               u.id IS NOT NULL AND u.deleted_at IS NULL,
               u.banned_until IS NOT NULL AND u.banned_until > now(),
               rt.updated_at > now() - make_interval(secs => $2)
        FROM auth.refresh_tokens rt
        LEFT JOIN auth.users u ON u.id = rt.user_id
        WHERE rt.token_hash = $1
        FOR UPDATE OF rt)",
                                          hash.toStdString(), m_config.refreshReuseInterval);
    if (r.empty())
        return error(400, QStringLiteral("refresh_token_not_found"),
                     QStringLiteral("Invalid Refresh Token: Refresh Token Not Found"));
    const QString sessionId = QString::fromUtf8(r[0][2].c_str());
    const QString userId = QString::fromUtf8(r[0][3].c_str());
    QByteArray next = childToken(token.toUtf8(), m_config.jwtSecret);
    if (r[0][1].as<bool>()) {
        if (!r[0][6].as<bool>()) {
            // A used token coming back later means that someone holds a
            // copy: end the whole session, so that neither copy can go on.
            tx.exec_params("DELETE FROM auth.sessions WHERE id = $1::uuid", s(sessionId));
            // Needed although an error follows: without it, leaving the function would roll the
            // delete back.
            tx.commit();
            return error(400, QStringLiteral("refresh_token_already_used"),
                         QStringLiteral("Invalid Refresh Token: Already Used"));
        }
        // Within the reuse interval: a client that lost the answer of its
        // refresh gets the session's current pair back when it presents the
        // parent of the current token; an older one is swapped for a new one.
        const pqxx::result current = tx.exec_params(
            "SELECT 1 FROM auth.refresh_tokens WHERE session_id = $1::uuid AND NOT revoked AND parent = $2 "
            "AND token_hash = $3",
            s(sessionId), hash.toStdString(), tokenHash(next).toStdString());
        // Say A was swapped for B and the answer got lost. A presented again derives B once more,
        // and B's row is found unrevoked with A as its parent, so B is handed out again without a
        // new row. Once B has been used its row is revoked, nothing is found, and the code falls
        // through to a new token.
        if (!current.empty() && r[0][4].as<bool>() && !r[0][5].as<bool>()) {
            tx.exec_params("UPDATE auth.sessions SET refreshed_at = now(), updated_at = now() WHERE id = $1::uuid",
                           s(sessionId));
            tx.commit();
            return session(conn, userId, sessionId, QString::fromLatin1(hash), issuer, next, false);
        }
        // The derived token may have been issued and used already, so session() must draw a random
        // one.
        next.clear();
    }
    // This refusal and the next return before the update, so the token is not used up by them.
    if (!r[0][4].as<bool>())
        return error(400, QStringLiteral("user_not_found"), QStringLiteral("User not found"));
    if (r[0][5].as<bool>())
        return error(400, QStringLiteral("user_banned"), QStringLiteral("User is banned"));
    // On the reuse path the row is revoked already, and NOT revoked leaves its updated_at alone.
    // The interval thus runs from the first use, and repeated tries do not stretch it.
    tx.exec_params("UPDATE auth.refresh_tokens SET revoked = true, updated_at = now() WHERE id = $1 AND NOT revoked",
                   r[0][0].as<qint64>());
    tx.exec_params("UPDATE auth.sessions SET refreshed_at = now(), updated_at = now() WHERE id = $1::uuid",
                   s(sessionId));
    // If session() fails after this, the client can present the same token again within the reuse
    // interval: no current child is found, and it gets a random one.
    tx.commit();
    return session(conn, userId, sessionId, QString::fromLatin1(hash), issuer, next, true);
}

Reply AuthService::session(pqxx::connection &conn, const QString &userId, const QString &sessionId,
                           const QString &parentHash, const QString &issuer, QByteArray refresh, bool newToken)
{
    if (refresh.isEmpty()) {
        QByteArray raw(32, Qt::Uninitialized);
        // fillRange() counts 32-bit words: 32 / 4 = 8 of them cover the whole array, which starts
        // uninitialised.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), raw.size() / 4);
        refresh = jwt::base64Url(raw);
    }

    pqxx::work tx(conn);
    asServiceRole(tx);
    // When a token is handed out again its row exists already, so nothing is inserted. nullif
    // turns the empty parent of a fresh sign-in into NULL.
    if (newToken)
        tx.exec_params("INSERT INTO auth.refresh_tokens (token_hash, user_id, session_id, parent) "
                       "VALUES ($1, $2::uuid, $3::uuid, nullif($4, ''))",
                       tokenHash(refresh).toStdString(), s(userId), s(sessionId), s(parentHash));
    // Read anew for each access token, so a changed role or changed metadata shows up at the next
    // refresh.
    const QJsonObject user = userObject(tx, userId);
    tx.commit();

    const qint64 iat = nowSecs();
    // Issued at 1000 with an expiry of 3600, the token ends at 4600; the client gets both the
    // length and the end time.
    const qint64 exp = iat + m_config.jwtExpiry;
    QJsonObject claims;
    claims.insert(QLatin1String("aud"), user.value(QLatin1String("aud")));
    claims.insert(QLatin1String("exp"), exp);
    claims.insert(QLatin1String("iat"), iat);
    claims.insert(QLatin1String("iss"), issuer);
    claims.insert(QLatin1String("sub"), userId);
    claims.insert(QLatin1String("email"), user.value(QLatin1String("email")));
    claims.insert(QLatin1String("phone"), user.value(QLatin1String("phone")));
    claims.insert(QLatin1String("app_metadata"), user.value(QLatin1String("app_metadata")));
    claims.insert(QLatin1String("user_metadata"), user.value(QLatin1String("user_metadata")));
    claims.insert(QLatin1String("role"), user.value(QLatin1String("role")));
    claims.insert(QLatin1String("aal"), QStringLiteral("aal1"));
    claims.insert(QLatin1String("amr"), QJsonArray{QJsonObject{{QStringLiteral("method"), QStringLiteral("password")},
                                                               {QStringLiteral("timestamp"), iat}}});
    // Ties the access token to its session row: logout() finds the row to delete by it, and user()
    // checks that the row is still there.
    claims.insert(QLatin1String("session_id"), sessionId);
    claims.insert(QLatin1String("is_anonymous"), false);

    QJsonObject out;
    out.insert(QLatin1String("access_token"), QString::fromLatin1(jwt::sign(claims, m_config.jwtSecret)));
    out.insert(QLatin1String("token_type"), QStringLiteral("bearer"));
    out.insert(QLatin1String("expires_in"), m_config.jwtExpiry);
    out.insert(QLatin1String("expires_at"), exp);
    out.insert(QLatin1String("refresh_token"), QString::fromLatin1(refresh));
    out.insert(QLatin1String("user"), user);
    return Reply::json(200, out);
}

bool AuthService::bearerClaims(const QByteArray &bearer, QJsonObject *claims, Reply *refusal) const
{
    if (bearer.isEmpty()) {
        *refusal =
            error(401, QStringLiteral("no_authorization"), QStringLiteral("This endpoint requires a Bearer token"));
        return false;
    }
    // Missing tokens get 401 above, while expired and unverifiable ones get 403 and differ in
    // their message.
    switch (jwt::verify(bearer, m_config.jwtSecret, nowSecs(), claims)) {
    case jwt::Check::Valid:
        break;
    case jwt::Check::Expired:
        *refusal = error(403, QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT: token is expired"));
        return false;
    default:
        *refusal =
            error(403, QStringLiteral("bad_jwt"), QStringLiteral("invalid JWT: unable to parse or verify signature"));
        return false;
    }
    // A token can be properly signed and still name no user. Both callers cast sub to a UUID in
    // SQL, so an empty one has to stop here.
    if (claims->value(QLatin1String("sub")).toString().isEmpty()) {
        *refusal = error(403, QStringLiteral("bad_jwt"), QStringLiteral("invalid claim: missing sub claim"));
        return false;
    }
    return true;
}

Reply AuthService::logout(pqxx::connection &conn, const QByteArray &bearer, const QString &scope)
{
    QJsonObject claims;
    Reply refusal;
    if (!bearerClaims(bearer, &claims, &refusal))
        return refusal;
    const QString userId = claims.value(QLatin1String("sub")).toString();
    const QString sessionId = claims.value(QLatin1String("session_id")).toString();
    pqxx::work tx(conn);
    asServiceRole(tx);
    // With sessions A, B and C and a token of A, global or no scope ends all three, local ends A,
    // and others ends B and C. Without a session_id the id becomes NULL: local then matches no
    // row, while others matches all of the user's sessions, because IS DISTINCT FROM treats NULL
    // as a value.
    if (scope.isEmpty() || scope == QLatin1String("global"))
        tx.exec_params("DELETE FROM auth.sessions WHERE user_id = $1::uuid", s(userId));
    else if (scope == QLatin1String("local"))
        tx.exec_params("DELETE FROM auth.sessions WHERE id = nullif($1, '')::uuid", s(sessionId));
    else if (scope == QLatin1String("others"))
        tx.exec_params(
            "DELETE FROM auth.sessions WHERE user_id = $1::uuid AND id IS DISTINCT FROM nullif($2, '')::uuid",
            s(userId), s(sessionId));
    else
        return error(400, QStringLiteral("validation_failed"), QStringLiteral("scope must be global, local or others"));
    tx.commit();
    Reply r;
    // The number of deleted rows is not looked at, so signing out of a session that is already
    // gone also gets 204.
    r.status = 204;
    return r;
}

Reply AuthService::user(pqxx::connection &conn, const QByteArray &bearer)
{
    QJsonObject claims;
    Reply refusal;
    if (!bearerClaims(bearer, &claims, &refusal))
        return refusal;
    const QString userId = claims.value(QLatin1String("sub")).toString();
    const QString sessionId = claims.value(QLatin1String("session_id")).toString();
    pqxx::work tx(conn);
    asServiceRole(tx);
    // The signature stays valid until the token expires even if its session has ended, so the
    // session row has to be looked up. A token without the claim goes straight to the user lookup.
    if (!sessionId.isEmpty()) {
        const pqxx::result sr = tx.exec_params("SELECT 1 FROM auth.sessions WHERE id = $1::uuid", s(sessionId));
        if (sr.empty())
            return error(403, QStringLiteral("session_not_found"),
                         QStringLiteral("Session from session_id claim in JWT does not exist"));
    }
    const QJsonObject user = userObject(tx, userId);
    tx.commit();
    if (user.isEmpty())
        return error(403, QStringLiteral("user_not_found"),
                     QStringLiteral("User from sub claim in JWT does not exist"));
    return Reply::json(200, user);
}

} // namespace standin
