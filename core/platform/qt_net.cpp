// The module varnod_net: HTTP over QNetworkAccessManager and the local
// channel over QLocalServer / QLocalSocket, loaded by platform::net() at the
// first exchange or channel, so that a start does not load and relocate Qt
// Network (with Kerberos and the proxy library) before its first frame.
#include "core/platform/net.h"

#include <QCoroNetworkReply>
#include <QLocalServer>
#include <QLocalSocket>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace {

// Aborts a reply whose current phase takes too long: getting the request
// out, then waiting for the answer's headers, then reading the body.
class Watchdog : public QObject
{
public:
    // The watchdog is the reply's child and dies with it, so its timers cannot fire on a deleted
    // reply. One single-shot timer is restarted for each phase; a second, optional one bounds the
    // whole exchange.
    Watchdog(QNetworkReply *reply, const platform::HttpRequest &limits)
        : QObject(reply)
        , m_reply(reply)
        , m_responseMs(limits.responseMs)
        , m_bodyMs(limits.bodyMs)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // Set before abort(), because abort() finishes the reply at once and the waiting
            // coroutine may look at fired() straight away.
            m_fired = true;
            m_reply->abort();
        });
        connect(reply, &QNetworkReply::requestSent, this, [this] {
            // Phases only move forward: if the headers came first, a later requestSent must not
            // swap the running body limit for the response limit.
            if (m_phase == 0) {
                m_phase = 1;
                m_timer.start(m_responseMs);
            }
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            // Only the first headers start the body limit. It covers the whole body and is not
            // renewed by arriving data: with bodyMs at 5000, a body still incomplete 5 seconds
            // after the headers is aborted.
            if (m_phase < 2) {
                m_phase = 2;
                m_timer.start(m_bodyMs);
            }
        });
        m_timer.start(limits.connectMs);
        // Zero or less means no overall limit; the phase limits still apply.
        if (limits.totalMs > 0) {
            m_total.setSingleShot(true);
            connect(&m_total, &QTimer::timeout, this, [this] {
                m_fired = true;
                m_reply->abort();
            });
            m_total.start(limits.totalMs);
        }
    }
    bool fired() const { return m_fired; }

private:
    QNetworkReply *m_reply;
    int m_responseMs;
    int m_bodyMs;
    QTimer m_timer;
    QTimer m_total;
    // 0 while the request goes out, 1 while waiting for headers, 2 while reading the body.
    int m_phase = 0;
    bool m_fired = false;
};

// Deletes through the event loop: the coroutine can resume from within the reply's own finished
// signal, where a direct delete would destroy the object still emitting.
struct LaterDelete
{
    void operator()(QNetworkReply *r) const
    {
        if (r)
            r->deleteLater();
    }
};

class QtHttpClient final : public platform::HttpClient
{
public:
    QCoro::Task<platform::HttpOutcome> exchange(platform::HttpRequest request) override
    {
        QNetworkRequest req(request.url);
        if (request.alwaysNetwork)
            req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        if (request.json)
            req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        for (const auto &h : request.headers)
            req.setRawHeader(h.first, h.second);
        // get() is used without a body here, so a GET that carries one goes the custom way, as do
        // all other methods.
        QNetworkReply *raw = request.method == "GET" && request.body.isEmpty()
            ? m_nam.get(req)
            : m_nam.sendCustomRequest(req, request.method, request.body);
        std::unique_ptr<QNetworkReply, LaterDelete> reply(raw);
        // Owned by the reply, not by this function; it stays valid to the end because the reply is
        // deleted later.
        auto *dog = new Watchdog(raw, request);
        if (!raw->isFinished())
            co_await qCoro(raw).waitForFinished();
        platform::HttpOutcome out;
        const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Asked before the status: a reply aborted while its body was being read already has one,
        // say 200, and would otherwise pass for an answer with a cut body.
        if (dog->fired()) {
            out.kind = platform::HttpOutcome::Kind::TimedOut;
            out.error = QStringLiteral("timed out");
        } else if (!status.isValid() || status.toInt() <= 0) {
            out.kind = platform::HttpOutcome::Kind::Failed;
            out.error = raw->errorString();
        } else {
            // Any HTTP status counts as an answer, 404 and 500 included; Failed is for exchanges
            // that got no status at all.
            out.kind = platform::HttpOutcome::Kind::Answered;
            out.status = status.toInt();
            out.body = raw->readAll();
        }
        co_return out;
    }

private:
    // Parent of the replies it makes, so the client has to outlive its running exchanges.
    QNetworkAccessManager m_nam;
};

class QtChannelServer final : public platform::ChannelServer
{
public:
    QtChannelServer(QByteArray ask, QByteArray answer, std::function<void()> asked)
        : m_ask(std::move(ask))
        , m_answer(std::move(answer))
        , m_asked(std::move(asked))
    {
        // Must come before listen(), which creates the socket with these access rights.
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
            // One signal may stand for several waiting connections, so take them until none is
            // left.
            while (QLocalSocket *peer = m_server.nextPendingConnection()) {
                QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
                QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
                    // The line may arrive in pieces; without its newline, wait for the next
                    // readyRead.
                    if (!peer->canReadLine())
                        return;
                    // Reads at most 64 bytes and keeps the newline, so m_ask must end in one and
                    // fit that length to match.
                    const QByteArray line = peer->readLine(64);
                    if (line != m_ask) {
                        peer->disconnectFromServer();
                        return;
                    }
                    // Runs before the answer is written, so a caller that reads the answer knows
                    // the callback has returned.
                    if (m_asked)
                        m_asked();
                    peer->write(m_answer);
                    peer->flush();
                    peer->disconnectFromServer();
                });
            }
        });
    }

    bool listen(const QString &name, QString *error) override
    {
        if (m_server.listen(name))
            return true;
        if (error)
            *error = m_server.errorString();
        return false;
    }
    void close() override { m_server.close(); }
    bool listening() const override { return m_server.isListening(); }

private:
    QByteArray m_ask;
    QByteArray m_answer;
    std::function<void()> m_asked;
    // Declared last and so destroyed first, while the members its handlers use still exist.
    QLocalServer m_server;
};

class QtNetModule final : public platform::NetModule
{
public:
    std::unique_ptr<platform::HttpClient> httpClient() override { return std::make_unique<QtHttpClient>(); }
    std::unique_ptr<platform::ChannelServer> channelServer(QByteArray ask, QByteArray answer,
                                                           std::function<void()> asked) override
    {
        return std::make_unique<QtChannelServer>(std::move(ask), std::move(answer), std::move(asked));
    }
    void removeChannel(const QString &name) override { QLocalServer::removeServer(name); }
    // Blocks the calling thread and needs no event loop. No server, a closed connection, a timeout
    // and a different answer all give false.
    bool askChannel(const QString &name, const QByteArray &ask, const QByteArray &answer, int timeoutMs) override
    {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (!socket.waitForConnected(timeoutMs))
            return false;
        socket.write(ask);
        if (!socket.waitForBytesWritten(timeoutMs))
            return false;
        // The answer too may come in pieces; the comparison below needs the full line with its
        // newline.
        while (!socket.canReadLine()) {
            if (!socket.waitForReadyRead(timeoutMs))
                return false;
        }
        return socket.readLine(64) == answer;
    }
};

} // namespace

extern "C" Q_DECL_EXPORT platform::NetModule *varnod_net_module()
{
    // The module object belongs to this library and lives as long as it does; callers must not
    // delete the pointer.
    static QtNetModule module;
    return &module;
}
