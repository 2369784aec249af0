/*
 * Answers HTTP on loopback through a callback. Each connection gathers bytes in its own buffer,
 * from which takeRequest cuts whole requests; each is recorded in seen, then given to handler,
 * whose answer goes back as JSON on the same connection. It all runs from socket signals, so
 * replies need a running event loop.
 */
#include "fake_server.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace admintest {

std::optional<Seen> takeRequest(QByteArray &buffer)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    qsizetype length = 0;
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            length = line.mid(colon + 1).trimmed().toLongLong();
    }
    // With the blank line at 60 and a Content-Length of 10, 74 bytes must have arrived. Until then
    // the buffer stays untouched, so a later call parses it afresh.
    if (buffer.size() < end + 4 + length)
        return std::nullopt;
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    Seen s;
    s.method = first.value(0);
    const QUrl target(QString::fromUtf8(first.value(1)));
    s.path = target.path();
    s.query = QUrlQuery(target.query(QUrl::FullyEncoded));
    s.body = buffer.mid(end + 4, length);
    buffer.remove(0, end + 4 + length);
    return s;
}

FakeServer::FakeServer()
{
    // Port 0 lets the system pick a free port, which url() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // One read may bring several requests, so this loops until no whole one is left.
                for (;;) {
                    std::optional<Seen> taken = takeRequest(*buffer);
                    if (!taken)
                        return;
                    const Seen s = *taken;
                    seen.append(s);
                    const Answer a = handler(s);
                    QByteArray reply = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\n";
                    reply += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(a.body.size())
                           + "\r\nConnection: keep-alive\r\n\r\n" + a.body;
                    // With the socket as context, the delayed write is dropped if the socket is
                    // deleted first.
                    if (a.delayMs > 0)
                        QTimer::singleShot(a.delayMs, socket, [socket, reply] { socket->write(reply); });
                    else
                        socket->write(reply);
                }
            });
        }
    });
}

QString FakeServer::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

} // namespace admintest
