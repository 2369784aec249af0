#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// ZIP archives read and written in memory, over QuaZip in the module
// varnod_zip beside the libraries (core/quazip_zip.cpp). The module is loaded
// at the first call, on the calling thread (any thread): QuaZip and the
// libraries it brings are never loaded by a start. A module that is missing
// or does not load makes the call throw platform::PlatformError with the
// reason; the next call tries again.
namespace zip {

struct Entry
{
    QString name;
    QByteArray bytes;
    QDateTime time;                       // written entries only
    QFileDevice::Permissions permissions; // written entries only
};

// The entries of the archive `bytes` whose names `wanted` takes (folders are
// never offered), in the archive's order; an entry that cannot be opened
// reads empty. None for bytes that are no ZIP archive, with the library's
// error code in `error`.
std::optional<QList<Entry>> read(const QByteArray &bytes, const std::function<bool(const QString &)> &wanted,
                                 int *error = nullptr);

// A ZIP made entry by entry in memory, names in UTF-8: each entry is
// compressed as it is added. Its calls throw std::runtime_error naming what
// failed.
class Writer
{
public:
    virtual ~Writer() = default;
    virtual void add(const Entry &entry) = 0;
    // The archive's bytes; nothing is added after.
    virtual QByteArray finish() = 0;
};
std::unique_ptr<Writer> writer();

// The module's one entry, a C function found by name.
class Module
{
public:
    virtual ~Module() = default;
    virtual std::optional<QList<Entry>> read(const QByteArray &bytes, const std::function<bool(const QString &)> &wanted,
                                             int *error) = 0;
    virtual std::unique_ptr<Writer> writer() = 0;
};
using ModuleEntry = Module *(*)();
inline constexpr char kModuleEntry[] = "varnod_zip_module";

// Tests: another module file (empty: the one beside the libraries again).
void useModule(const QString &module);

} // namespace zip
