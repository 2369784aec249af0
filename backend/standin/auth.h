#pragma once

#include "api.h"
#include "config.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>

#include <pqxx/pqxx>

namespace standin {

// Counts failed sign-ins per key and refuses a key for a while once it has
// failed too often, so that the short numeric codes cannot be tried one
// after another.
class FailureLimiter
{
public:
    FailureLimiter(int maxFailures, int windowSecs, int lockSecs);

    // Seconds until `name` may try again; 0 when it may now.
    qint64 lockedFor(const QString &name, qint64 now);
    // Whether `name` failed within the window (or is locked).
    bool hasFailures(const QString &name, qint64 now) const;
    void failed(const QString &name, qint64 now);
    void succeeded(const QString &name);

private:
    struct Entry
    {
        QList<qint64> failures;
        qint64 lockedUntil = 0;
    };
    void prune(qint64 now);

    int m_max;
    int m_window;
    int m_lock;
    QHash<QString, Entry> m_entries;
};

// The password sign-in, token refresh, sign-out and user endpoints.
class AuthService
{
public:
    explicit AuthService(const Config &config);

    // `client` is the address the request came from.
    Reply token(pqxx::connection &conn, const QString &grantType, const QByteArray &body, const QString &issuer,
                const QString &client);
    Reply logout(pqxx::connection &conn, const QByteArray &bearer, const QString &scope);
    Reply user(pqxx::connection &conn, const QByteArray &bearer);

    static Reply error(int status, const QString &errorCode, const QString &msg);

private:
    Reply passwordGrant(pqxx::connection &conn, const QJsonObject &body, const QString &issuer, const QString &client);
    Reply refreshGrant(pqxx::connection &conn, const QJsonObject &body, const QString &issuer);
    // A new access token with `refresh` (a random one when empty), which is
    // stored first when `newToken`.
    Reply session(pqxx::connection &conn, const QString &userId, const QString &sessionId, const QString &parentHash,
                  const QString &issuer, QByteArray refresh, bool newToken);
    // Verifies a user's access token; on failure `*refusal` holds the answer.
    bool bearerClaims(const QByteArray &bearer, QJsonObject *claims, Reply *refusal) const;

    const Config &m_config;
    // Failures of a name from one address lock that pair only, so whoever
    // knows a user name cannot keep its owner out; the higher ceiling per
    // name stops guessing spread over many addresses.
    FailureLimiter m_perAddress;
    FailureLimiter m_perName;
    std::mutex m_limitsMutex; // both limiters' state
    // Sign-ins of one user name are checked one after another, so that
    // guesses sent at once cannot all pass the limit before one is counted.
    std::shared_ptr<std::mutex> gateOf(const QString &name);
    std::mutex m_gatesMutex;
    QHash<QString, std::shared_ptr<std::mutex>> m_gates;
};

QByteArray tokenHash(const QByteArray &token);

} // namespace standin
