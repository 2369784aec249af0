#include "core/platform/platform.h"

#include <QDir>
#include <QHostInfo>
#include <QLibrary>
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

// The desktop's own animation setting. On GNOME it is GSettings' key
// `enable-animations`, read in the process through GIO when the program first
// asks (GIO is opened by name, so nothing links it and a desktop without it
// keeps motion on): no child process before the first frame. Without the
// schema motion stays on.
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
        QLibrary gio(QStringLiteral("gio-2.0"), 0);
        if (!gio.load())
            return false;
        using Source = void *(*)();
        using Lookup = void *(*)(void *, const char *, int);
        using HasKey = int (*)(void *, const char *);
        using NewFull = void *(*)(void *, void *, const char *);
        using GetBool = int (*)(void *, const char *);
        using Unref = void (*)(void *);
        const auto source = reinterpret_cast<Source>(gio.resolve("g_settings_schema_source_get_default"));
        const auto lookup = reinterpret_cast<Lookup>(gio.resolve("g_settings_schema_source_lookup"));
        const auto hasKey = reinterpret_cast<HasKey>(gio.resolve("g_settings_schema_has_key"));
        const auto newFull = reinterpret_cast<NewFull>(gio.resolve("g_settings_new_full"));
        const auto getBool = reinterpret_cast<GetBool>(gio.resolve("g_settings_get_boolean"));
        const auto schemaUnref = reinterpret_cast<Unref>(gio.resolve("g_settings_schema_unref"));
        const auto objectUnref = reinterpret_cast<Unref>(gio.resolve("g_object_unref"));
        if (!source || !lookup || !hasKey || !newFull || !getBool || !schemaUnref || !objectUnref)
            return false;
        void *schemas = source();
        void *schema = schemas ? lookup(schemas, "org.gnome.desktop.interface", 1) : nullptr;
        if (!schema)
            return false;
        bool reduced = false;
        if (hasKey(schema, "enable-animations")) {
            // Takes its own reference to the schema.
            void *settings = newFull(schema, nullptr, nullptr);
            if (settings) {
                reduced = !getBool(settings, "enable-animations");
                objectUnref(settings);
            }
        }
        schemaUnref(schema);
        // GIO stays loaded: its types are registered for the run.
        return reduced;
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
