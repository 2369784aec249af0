#include "recording_proxy.h"

#include <QPointer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

RecordingProxy::RecordingProxy(const QString &target)
{
    const QUrl t(target);
    m_host = t.host();
    m_port = quint16(t.port());
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            auto *upstream = new QTcpSocket(client);
            upstream->connectToHost(m_host, m_port);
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
                for (;;) {
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const QList<QByteArray> lines = buffer->left(end).split('\n');
                    qsizetype length = 0;
                    for (const QByteArray &line : lines.mid(1)) {
                        const qsizetype colon = line.indexOf(':');
                        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
                            length = line.mid(colon + 1).trimmed().toLongLong();
                    }
                    if (buffer->size() < end + 4 + length)
                        return;
                    const QList<QByteArray> first = lines.first().trimmed().split(' ');
                    Request r;
                    r.method = first.value(0);
                    const QUrl target(QString::fromUtf8(first.value(1)));
                    r.path = target.path();
                    r.query = QUrlQuery(target.query(QUrl::FullyEncoded));
                    r.body = buffer->mid(end + 4, length);
                    buffer->remove(0, end + 4 + length);
                    requests.append(r);
                }
            });
        }
    });
}

QString RecordingProxy::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
