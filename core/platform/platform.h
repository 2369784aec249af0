#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <stdexcept>

// The operating-system services the program calls on, behind interfaces of
// our own so that tests (and systems without them) can put fakes in their
// place. The host registers the real ones at start.
namespace platform {

// A platform service that could not do what it was asked (the printer or
// the file system refused). `message` is the reason, shown to the user.
class PlatformError : public std::runtime_error
{
public:
    explicit PlatformError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Roots of the lettered drives. On Windows a letter maps to "X:\"; elsewhere
// there are no lettered drives and every letter maps to an empty text.
class DriveRoots
{
public:
    virtual ~DriveRoots() = default;
    // The folder that stands for the root of drive `letter`, ending in a
    // separator, or an empty text when there is no such drive.
    virtual QString rootOf(QChar letter) const = 0;
};

// Wall clock. Microseconds since the epoch, UTC.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual qint64 nowMicros() const = 0;
};

// Reduced-motion preference of the platform (tests override it).
class Motion
{
public:
    virtual ~Motion() = default;
    virtual bool reduced() const = 0;
};

DriveRoots &drives();
void setDrives(std::unique_ptr<DriveRoots> drives);

Clock &clock();
void setClock(std::unique_ptr<Clock> clock);

Motion &motion();
void setMotion(std::unique_ptr<Motion> motion);

// The application-support folder (created on demand by callers).
QString supportDir();
// Replaces the folder reported by supportDir(); an empty text restores the
// platform's own.
void setSupportDir(const QString &dir);

// The user's documents folder, where saved files are offered first.
QString documentsDir();
// Replaces the folder reported by documentsDir(); an empty text restores the
// platform's own.
void setDocumentsDir(const QString &dir);

// The device's computer name, with the network host name as fallback.
QString computerName();

} // namespace platform
