#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// The network: HTTP exchanges and the local channel between two starts of
// the program. Qt Network (and through it Kerberos and the proxy library)
// lives in the module varnod_net, loaded at the first exchange or channel,
// so that a start does not load and relocate it before its first frame.
namespace platform {

struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool json = false;          // the body is JSON (its Content-Type)
    bool alwaysNetwork = false; // never from a cache
    // Time limits in milliseconds: until the request is on the wire, then
    // until the answer's headers arrive, then for the body; a hard limit over
    // all three when totalMs > 0.
    int connectMs = 10000;
    int responseMs = 20000;
    int bodyMs = 30000;
    int totalMs = 0;
};

struct HttpOutcome
{
    // Answered: the server's status and body, whatever the status. TimedOut:
    // a phase ran past its limit. Failed: no answer (`error` says why).
    enum class Kind { Answered, TimedOut, Failed };
    Kind kind = Kind::Failed;
    int status = 0;
    QByteArray body;
    QString error;
};

// An HTTP client; its connections live as long as it does. An exchange
// still running when the client is destroyed is abandoned (its awaiting
// coroutine is never resumed, as with a reply destroyed by its manager).
class HttpClient
{
public:
    virtual ~HttpClient() = default;
    virtual QCoro::Task<HttpOutcome> exchange(HttpRequest request) = 0;
};

// The listening side of a channel: each peer that writes `ask` has `asked`
// called and gets `answer` back before it is disconnected.
class ChannelServer
{
public:
    virtual ~ChannelServer() = default;
    // Listens under `name`, reachable by this user only; false with the
    // reason in `error`.
    virtual bool listen(const QString &name, QString *error) = 0;
    virtual void close() = 0;
    virtual bool listening() const = 0;
};

// The module's one entry, a C function found by name.
class NetModule
{
public:
    virtual ~NetModule() = default;
    virtual std::unique_ptr<HttpClient> httpClient() = 0;
    virtual std::unique_ptr<ChannelServer> channelServer(QByteArray ask, QByteArray answer,
                                                         std::function<void()> asked) = 0;
    // Removes a socket left under `name` (by a killed program).
    virtual void removeChannel(const QString &name) = 0;
    // Writes `ask` over the channel `name` and reads one line; true when it
    // is `answer`, each step within `timeoutMs`.
    virtual bool askChannel(const QString &name, const QByteArray &ask, const QByteArray &answer, int timeoutMs) = 0;
};
using NetEntry = NetModule *(*)();
inline constexpr char kNetEntry[] = "varnod_net_module";

// The module, loaded at the first call; throws PlatformError when it cannot
// be loaded. Safe to call from any thread.
NetModule &net();

} // namespace platform
