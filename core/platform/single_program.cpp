#include "core/platform/single_program.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <cstdio>

namespace platform {
namespace {

const QByteArray kAsk = "forward\n";
const QByteArray kDone = "shown\n";

} // namespace

QString programChannel(const QString &folder)
{
    // The same folder reached by another spelling (a link, a trailing
    // separator) is the same channel.
    QString path = QFileInfo(folder).canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("varnod-") + QString::fromLatin1(hash);
}

ProgramChannel::ProgramChannel(const QString &folder, std::function<void()> forward, QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
    , m_forward(std::move(forward))
{
    // Only this user's programs may ask.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    setFolder(folder);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine())
                    return;
                const QByteArray line = peer->readLine(64);
                if (line != kAsk) {
                    peer->disconnectFromServer();
                    return;
                }
                if (m_forward)
                    m_forward();
                Q_EMIT asked();
                peer->write(kDone);
                peer->flush();
                peer->disconnectFromServer();
            });
        }
    });
}

bool ProgramChannel::listening() const { return m_server->isListening(); }

void ProgramChannel::setFolder(const QString &folder)
{
    const QString name = programChannel(folder);
    if (name == m_name && m_server->isListening())
        return;
    m_server->close();
    m_name = name;
    // The caller holds the folder's lock, so a socket left under this name
    // is one a killed program left behind.
    if (!m_server->listen(name)) {
        QLocalServer::removeServer(name);
        if (!m_server->listen(name))
            std::fprintf(stderr, "varnod: a second start cannot reach this program: %s\n",
                         qPrintable(m_server->errorString()));
    }
}

bool bringRunningProgramForward(const QString &folder, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(programChannel(folder));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kAsk);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine(64) == kDone;
}

} // namespace platform
