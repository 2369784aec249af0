#include "core/platform/single_program.h"

#include "core/platform/net.h"
#include "core/platform/platform.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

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
    , m_forward(std::move(forward))
{
    try {
        // Only this user's programs may ask.
        m_server = net().channelServer(kAsk, kDone, [this] {
            if (m_forward)
                m_forward();
            Q_EMIT asked();
        });
    } catch (const PlatformError &e) {
        std::fprintf(stderr, "varnod: a second start cannot reach this program: %s\n", e.what());
        return;
    }
    setFolder(folder);
}

ProgramChannel::~ProgramChannel() = default;

bool ProgramChannel::listening() const { return m_server && m_server->listening(); }

void ProgramChannel::setFolder(const QString &folder)
{
    if (!m_server)
        return;
    const QString name = programChannel(folder);
    if (name == m_name && m_server->listening())
        return;
    m_server->close();
    m_name = name;
    // The caller holds the folder's lock, so a socket left under this name
    // is one a killed program left behind.
    QString error;
    if (!m_server->listen(name, &error)) {
        net().removeChannel(name);
        if (!m_server->listen(name, &error))
            std::fprintf(stderr, "varnod: a second start cannot reach this program: %s\n", qPrintable(error));
    }
}

bool bringRunningProgramForward(const QString &folder, int timeoutMs)
{
    try {
        return net().askChannel(programChannel(folder), kAsk, kDone, timeoutMs);
    } catch (const PlatformError &e) {
        std::fprintf(stderr, "varnod: %s\n", e.what());
        return false;
    }
}

} // namespace platform
