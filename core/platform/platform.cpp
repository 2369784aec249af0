#include "core/platform/platform.h"
#include "core/platform/dconf.h"

#include <QDir>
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

// The desktop's own animation setting, read when the program first asks. On
// GNOME it is the key `enable-animations`, read from dconf's files (GSettings
// would load GIO's modules for it, the largest cost of a start); where no
// database holds it, motion stays on, as the key's default says.
class SystemMotion final : public Motion
{
public:
    bool reduced() const override
    {
        if (!m_answer)
            m_answer = ask();
        return *m_answer;
    }

private:
    static bool ask()
    {
#ifdef Q_OS_WIN
        BOOL animate = TRUE;
        if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0))
            return !animate;
        return false;
#else
        const auto animate = dconf::readBool(QByteArrayLiteral("/org/gnome/desktop/interface/enable-animations"));
        return animate.has_value() && !*animate;
#endif
    }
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
    const QString dir = documentsOverride().isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        : documentsOverride();
    // A fresh home has no documents folder yet: a save dialog opened on one
    // that is missing lists some other folder, and the suggested path fails.
    if (!dir.isEmpty() && QDir().mkpath(dir))
        return dir;
    return QDir::homePath();
}

void setDocumentsDir(const QString &dir) { documentsOverride() = dir; }

QString computerName()
{
    // What QHostInfo::localHostName() answers too, without Qt Network.
    return QSysInfo::machineHostName();
}

} // namespace platform
