#include "core/platform/platform.h"

#include <QDir>
#include <QHostInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>

#include <chrono>
#include <optional>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace platform {
namespace {

class SystemDrives final : public DriveRoots
{
public:
    QString rootOf(QChar letter) const override
    {
#ifdef Q_OS_WIN
        return QString(letter) + QStringLiteral(":\\");
#else
        Q_UNUSED(letter);
        return {};
#endif
    }
};

class SystemClock final : public Clock
{
public:
    qint64 nowMicros() const override
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    }
};

// The desktop's own animation setting. On GNOME it is read once from
// gsettings, started when the object is made so the answer is usually there
// by the first frame; without gsettings or its schema motion stays on.
class SystemMotion final : public Motion
{
public:
    SystemMotion()
    {
#ifndef Q_OS_WIN
        const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
        if (gsettings.isEmpty())
            return;
        m_query = std::make_unique<QProcess>();
        m_query->setProcessChannelMode(QProcess::SeparateChannels);
        m_query->start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                                   QStringLiteral("enable-animations")});
#endif
    }
    ~SystemMotion() override
    {
        if (m_query && m_query->state() != QProcess::NotRunning) {
            m_query->kill();
            m_query->waitForFinished(200);
        }
    }
    bool reduced() const override
    {
        if (!m_answer)
            m_answer = ask();
        return *m_answer;
    }

private:
    bool ask() const
    {
#ifdef Q_OS_WIN
        BOOL animate = TRUE;
        if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0))
            return !animate;
        return false;
#else
        if (!m_query)
            return false;
        const bool done = m_query->waitForFinished(1000);
        const QByteArray out = done ? m_query->readAllStandardOutput().trimmed() : QByteArray();
        if (!done)
            m_query->kill();
        m_query.reset();
        // "false" only when the desktop asks for no animations; a missing
        // schema prints an error and nothing on standard output.
        return done && out == "false";
#endif
    }
    mutable std::unique_ptr<QProcess> m_query;
    mutable std::optional<bool> m_answer;
};

std::unique_ptr<DriveRoots> &driveSlot()
{
    static std::unique_ptr<DriveRoots> slot = std::make_unique<SystemDrives>();
    return slot;
}

std::unique_ptr<Clock> &clockSlot()
{
    static std::unique_ptr<Clock> slot = std::make_unique<SystemClock>();
    return slot;
}

std::unique_ptr<Motion> &motionSlot()
{
    static std::unique_ptr<Motion> slot = std::make_unique<SystemMotion>();
    return slot;
}

QString &supportOverride()
{
    static QString dir;
    return dir;
}

} // namespace

DriveRoots &drives() { return *driveSlot(); }
void setDrives(std::unique_ptr<DriveRoots> d) { driveSlot() = d ? std::move(d) : std::make_unique<SystemDrives>(); }

Clock &clock() { return *clockSlot(); }
void setClock(std::unique_ptr<Clock> c) { clockSlot() = c ? std::move(c) : std::make_unique<SystemClock>(); }

Motion &motion() { return *motionSlot(); }
void setMotion(std::unique_ptr<Motion> m) { motionSlot() = m ? std::move(m) : std::make_unique<SystemMotion>(); }

QString supportDir()
{
    if (!supportOverride().isEmpty())
        return supportOverride();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void setSupportDir(const QString &dir) { supportOverride() = dir; }

namespace {
QString &documentsOverride()
{
    static QString dir;
    return dir;
}
} // namespace

QString documentsDir()
{
    if (!documentsOverride().isEmpty())
        return documentsOverride();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void setDocumentsDir(const QString &dir) { documentsOverride() = dir; }

QString computerName()
{
    const QString name = QSysInfo::machineHostName();
    if (!name.isEmpty())
        return name;
    return QHostInfo::localHostName();
}

} // namespace platform
