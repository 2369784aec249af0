#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <sys/types.h>

#include <vector>

namespace testing_support {

// A throw-away local backend for one test program: a PostgreSQL cluster in
// a temporary folder (reachable only through a socket in that folder), the
// auth shim and every migration applied in name order, and the stand-in
// serving it on a free loopback port. Started on first use, stopped when
// the program exits.
class LocalBackend
{
public:
    static LocalBackend &instance();

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    QString baseUrl() const { return m_baseUrl; }
    QByteArray anonKey() const { return m_anonKey; }
    QString signinDomain() const { return m_signinDomain; }
    // The key the stand-in keeps codes with, for a second server of the same data.
    QByteArray codesKey() const { return m_codesKey; }
    // The folder of the cluster's socket.
    QString socketDir() const { return m_socketDir; }
    // libpq connection string of the cluster's superuser, for arranging data.
    QString serviceConnection() const;
    // The cluster's own log (postgres.log).
    QString logFile() const;

    // A token signed with the stand-in's secret.
    QByteArray signToken(const QJsonObject &claims) const;
    // The token of a signed-in user that expires `expiresIn` seconds from now.
    QByteArray userToken(const QString &userId, qint64 expiresIn = 3600, const QString &role = "authenticated") const;

    // Runs SQL as the superuser through psql; returns false with psql's
    // message in `output` on failure, else its unaligned rows.
    bool sql(const QString &statements, QString *output = nullptr) const;
    // Adds a sign-in user with a bcrypt hash; returns its id.
    QString addUser(const QString &email, const QString &password) const;

    // Another stand-in over the same database and keys, with `settings`
    // (key=value lines) added to its configuration; its base address, or
    // empty with the reason in `why`. Stopped with the rest.
    QString startAnother(const QByteArray &settings, QString *why);

    void stop();

private:
    LocalBackend();
    void start();
    bool run(const QStringList &argv, bool asServerUser, QString *output, const QByteArray &input = {}) const;
    QString startStandin(const QString &name, const QByteArray &settings, pid_t *pid, QString *why) const;

    QString m_error;
    QString m_root;
    QString m_socketDir;
    QString m_baseUrl;
    QByteArray m_secret;
    QByteArray m_anonKey;
    QString m_signinDomain;
    QByteArray m_codesKey;
    pid_t m_postgres = -1;
    pid_t m_standin = -1;
    std::vector<pid_t> m_others;
};

// A plain HTTP call to the stand-in, waited for on the event loop.
struct HttpReply
{
    int status = 0; // 0: no answer
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    QByteArray header(const QByteArray &name) const;
    QJsonObject object() const;
};

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// `path` is everything after the base address, query included, already
// percent-encoded where it must be. The publishable key is sent unless
// `headers` brings its own "apikey".
HttpReply httpCall(const QByteArray &method, const QString &path, const HeaderList &headers = {},
                   const QByteArray &body = {});
// The same call to the stand-in at `baseUrl`.
HttpReply httpCallAt(const QString &baseUrl, const QByteArray &method, const QString &path,
                     const HeaderList &headers = {}, const QByteArray &body = {});
// The same call sent from another loopback address (127.0.0.2 and so on),
// as a second client machine would; status and body only.
HttpReply httpCallFrom(const QString &source, const QByteArray &method, const QString &path,
                       const QByteArray &body = {});

// Where the build put the stand-in.
QString standinBinary();

// Percent-encodes one query value.
QString enc(const QString &value);

// Test base for programs that need the backend.
class BackendTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    LocalBackend &backend() { return LocalBackend::instance(); }
};

} // namespace testing_support
