/*
 * Forwards TCP bytes between each client and a socket of its own to the target, while a copy of
 * the client's bytes is cut into requests for the shared list. Replies pass back unparsed, and
 * either side closing ends the pair.
 */
#include "recording_proxy.h"

#include "fake_http.h"

#include <QPointer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

RecordingProxy::RecordingProxy(const QString &target)
{
    const QUrl t(target);
    m_host = t.host();
    // The target must name its port; QUrl::port() gives -1 without one.
    m_port = quint16(t.port());
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            // A child of the client socket, so both are deleted together.
            auto *upstream = new QTcpSocket(client);
            upstream->connectToHost(m_host, m_port);
            // One buffer per connection, kept between reads, because a request may arrive in
            // several pieces.
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] {
                client->write(upstream->readAll());
            });
            QObject::connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
            QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, upstream, buffer] {
                const QByteArray bytes = client->readAll();
                upstream->write(bytes);
                // Parse what came, request by request, only to record it.
                buffer->append(bytes);
                while (std::optional<fake::Request> r = fake::takeRequest(*buffer))
                    requests.append(*r);
            });
        }
    });
}

QString RecordingProxy::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
