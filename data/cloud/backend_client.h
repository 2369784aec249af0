#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <exception>
#include <memory>
#include <optional>

namespace platform {
class HttpClient;
}

// Where the hosted backend lives; build-time configuration in the program,
// handed in directly by tests.
// Rows of a select with the columns in the order the backend wrote them:
// QJsonObject sorts its keys, and an export keeps the table's own order.
struct OrderedRows : QList<QJsonObject>
{
    QStringList columns; // in order of first appearance
};
// The keys of the objects of a JSON array (or of one object), in order of
// first appearance in the text.
QStringList keysInOrder(const QByteArray &json);

struct BackendConfig
{
    QString url;          // project address, e.g. https://xyz.example.co
    QString key;          // publishable key
    QString signInDomain; // e-mail domain of the user names
    QString updateHost;   // host of the update manifest and download page

    // Values from the build; empty when the build set none.
    static BackendConfig fromBuild();
    bool usable() const;
};

// Time limits of one request, in milliseconds: until the request is on the
// wire, then until the answer's headers arrive, then for the body.
struct Timeouts
{
    int connectMs = 10000;
    int responseMs = 20000;
    int bodyMs = 30000;
    int totalMs = 0; // a hard limit over all three; 0 for none
};

// A failed call: no connection, a time-out, the server's refusal with its
// status and the code/message out of its JSON body, or the end of the
// session the call was made with.
class BackendError : public std::exception
{
public:
    // Session: the auth service refused the session's renewal or no longer
    // knows it (a new code, a disabled account, a sign-out elsewhere). The
    // call's own request was never judged; nothing it carried was refused.
    enum class Kind { Network, Timeout, Server, Session };

    BackendError(Kind kind, int status, QString code, QString message, QByteArray body = {});
    const char *what() const noexcept override { return m_what.constData(); }

    Kind kind() const { return m_kind; }
    // A refusal by the backend itself (as opposed to the way there failed).
    bool refused() const { return m_kind == Kind::Server; }
    // The session behind the call has ended; the client holds none now.
    bool sessionEnded() const { return m_kind == Kind::Session; }
    int status() const { return m_status; }
    // "23505", "invalid_credentials", ... (empty when the server sent none)
    QString code() const { return m_code; }
    QString message() const { return m_message; }
    // The message as the user reads it, always Arabic: the verdict's text
    // (answer_verdict.h). message() is the server's own, for the log.
    QString text() const;
    // The refusal's body as the server sent it.
    QByteArray body() const { return m_body; }

private:
    Kind m_kind;
    int m_status;
    QString m_code;
    QString m_message;
    QByteArray m_body;
    QByteArray m_what;
};

// Status and body of an answer, as they came.
struct HttpAnswer
{
    int status = 0;
    QByteArray body;
};

// The signed-in user's tokens. Kept by Cloud in the secure store.
struct Session
{
    QString accessToken;
    QString refreshToken;
    QString userId;
    qint64 expiresAt = 0; // seconds since the epoch

    bool valid() const { return !accessToken.isEmpty() && !refreshToken.isEmpty(); }
    QByteArray toJson() const;
    static Session fromJson(const QByteArray &json);
};

// The one small client of the hosted HTTP interface: password sign-in and
// token refresh, the REST tables, remote procedures and hosted functions.
// Every request has time-outs. All calls come from the UI thread.
class BackendClient : public QObject
{
    Q_OBJECT

public:
    explicit BackendClient(BackendConfig config, QObject *parent = nullptr);
    ~BackendClient() override;

    const BackendConfig &config() const { return m_config; }

    // "op.value" for a query filter, with the value's '%' and '+' encoded
    // so that they reach the server as themselves ("+00:00" of a stamp).
    static QString filter(const char *op, QString value);

    // ---- session -------------------------------------------------------
    bool hasSession() const { return m_session.valid(); }
    const Session &session() const { return m_session; }
    // Sets the session without telling anybody (restoring a kept one).
    void restoreSession(const Session &session) { m_session = session; }

    // Throws BackendError; a refusal carries the auth service's code.
    QCoro::Task<> signInWithPassword(QString email, QString password);
    // Ends the session on the server (best effort) and always locally.
    QCoro::Task<> signOut();
    // Asks the auth service whether it still knows this session (its user
    // with the session's token). Returns when it does; throws a Session
    // error, the session dropped here, when it does not, and the usual
    // errors when no clear answer came.
    QCoro::Task<> checkSession();
    // Drops the session here only, telling the listeners (the server ended
    // it, or the account behind it may no longer write).
    void forgetSession() { dropSession(true); }
    // While the kept session is read back at start, calls wait for it (at
    // most holdBound): one sent before would carry the publishable key in
    // its place, and its refusal would read as a fault of the connection.
    void holdCalls(bool hold);
    static constexpr int holdBoundMs = 8000;

    // ---- REST ------------------------------------------------------------
    // GET /rest/v1/<table>?<query>; the answer's JSON array.
    QCoro::Task<QJsonArray> select(QString table, QUrlQuery query);
    // The same, with the column order of the answer.
    QCoro::Task<OrderedRows> selectOrdered(QString table, QUrlQuery query);
    // The same, the answer's body as it came, unread.
    QCoro::Task<QByteArray> selectBody(QString table, QUrlQuery query);
    // Upsert by primary key (merge into an existing row).
    QCoro::Task<> upsert(QString table, QJsonArray rows);
    // The same, returning the stored rows with the columns of `returning`.
    QCoro::Task<QJsonArray> upsertRows(QString table, QJsonArray rows, QString returning);
    // The same with the rows already written as one JSON array.
    QCoro::Task<QJsonArray> upsertJson(QString table, QByteArray rows, QString returning);
    // Plain insert; with `returning` the inserted rows come back.
    QCoro::Task<QJsonArray> insert(QString table, QJsonArray rows, bool returning = false);
    // PATCH of the rows that `filter` selects; returns how many it reached.
    QCoro::Task<int> update(QString table, QUrlQuery filter, QJsonObject values);
    // The same, returning the rows it reached with the columns of `returning`.
    QCoro::Task<QJsonArray> updateRows(QString table, QUrlQuery filter, QJsonObject values, QString returning);
    // POST /rest/v1/rpc/<name>; the JSON answer (null for an empty body).
    QCoro::Task<QJsonValue> rpc(QString name, QJsonObject args = {}, std::optional<Timeouts> limits = std::nullopt);
    // The same with the arguments already written as one JSON object.
    QCoro::Task<QJsonValue> rpcJson(QString name, QByteArray args, std::optional<Timeouts> limits = std::nullopt);
    // The same, the answer's body as it came, unread (empty for an empty body).
    QCoro::Task<QByteArray> rpcBody(QString name, QJsonObject args = {}, std::optional<Timeouts> limits = std::nullopt);
    // POST /functions/v1/<name> with a JSON body; the JSON answer.
    QCoro::Task<QJsonValue> function(QString name, QJsonObject body);
    // The same, with the reply's status and body as they came, whatever the
    // status; throws only when no reply arrived.
    QCoro::Task<HttpAnswer> functionReply(QString name, QJsonObject body);

    Timeouts timeouts;

Q_SIGNALS:
    // The session was set, refreshed or dropped; Cloud keeps it.
    void sessionChanged();
    // A token renewal has ended (either way).
    void refreshEnded();
    // The calls held for the kept session may go.
    void callsReleased();
    // A request made with the session was refused as not allowed (403): the
    // account behind it may have lost its rights, which Cloud asks about.
    void forbidden();

private:
    struct Reply
    {
        int status = 0;
        QByteArray body;
    };
    QCoro::Task<Reply> send(QByteArray method, QString path, QUrlQuery query, QByteArray body,
                            QList<QPair<QByteArray, QByteArray>> headers, bool authed, Timeouts limits);
    // Sends with the session's token, refreshing it first when it is about
    // to run out and once more when the server calls it expired.
    QCoro::Task<Reply> call(QByteArray method, QString path, QUrlQuery query, QByteArray body,
                            QList<QPair<QByteArray, QByteArray>> headers, std::optional<Timeouts> limits = {},
                            bool refuseErrors = true);
    QCoro::Task<> refresh();
    // Renews, waiting at most until `deadline` (the renewal goes on after it).
    QCoro::Task<> renewWithin(QDeadlineTimer deadline);
    QCoro::Task<> renew();
    void takeSession(const QJsonObject &auth);
    // `ended`: the server ended it; until the next sign-in no call goes out
    // without it (anonymously, in its place).
    void dropSession(bool ended = false);

    BackendConfig m_config;
    std::unique_ptr<platform::HttpClient> m_http;
    Session m_session;
    bool m_refreshing = false;
    bool m_ended = false;
    bool m_held = false;
};

// One HTTP GET with the three time-outs, for callers outside the backend
// (the update manifest). Returns status and body, or throws BackendError
// (Network/Timeout) when no complete answer came.
QCoro::Task<HttpAnswer> httpGet(QUrl url, QList<QPair<QByteArray, QByteArray>> headers, Timeouts limits);
