#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QList>
#include <QString>

#include <memory>

// ZIP archives read entry by entry as a stream, and written in memory, over
// QuaZip in the module varnod_zip beside the libraries (core/quazip_zip.cpp).
// The module is loaded at the first call, on the calling thread (any thread):
// QuaZip and the libraries it brings are never loaded by a start. A module
// that is missing or does not load makes the call throw
// platform::PlatformError with the reason; the next call tries again.
namespace zip {

struct Entry
{
    QString name;
    QByteArray bytes;
    QDateTime time;                       // written entries only
    QFileDevice::Permissions permissions; // written entries only
};

// A file of an archive as its central directory lists it. The sizes are the
// archive's word, which a hostile archive may break: the reader holds every
// entry to what it really inflates.
struct Listed
{
    QString name;
    qint64 size = 0;       // uncompressed
    qint64 compressed = 0; // as stored
};

// What an archive read from outside may inflate to. An entry stops at the
// first bound it passes; the ratio is held once an entry is past ratioFrom,
// so that small, very regular entries (styles, relationships) still read.
struct Bounds
{
    qint64 entryBytes = 0; // uncompressed bytes of one entry
    qint64 totalBytes = 0; // uncompressed bytes of all the entries read
    qint64 ratio = 0;      // uncompressed bytes per stored byte
    qint64 ratioFrom = 0;
};

// Why an entry stopped before its end.
enum class Stop {
    none,
    unopened, // a method the reader lacks, encrypted, or a damaged header
    damaged,  // the stored data does not inflate
    checksum, // inflated in full, but not to the bytes that were stored
    size,     // past Bounds::entryBytes
    total,    // past Bounds::totalBytes
    ratio,    // past Bounds::ratio
};

// One archive in memory, its entries read one at a time, each as a stream
// within the bounds.
class Reader
{
public:
    virtual ~Reader() = default;
    // The files in the archive's order (folders are never listed).
    virtual const QList<Listed> &entries() const = 0;
    // Starts reading entries()[index]; false with stop() set when it does not
    // open or its listed sizes already pass a bound.
    virtual bool open(qsizetype index) = 0;
    // Up to max bytes of the open entry: 0 at its end once the checksum and
    // the listed size are found right, -1 when it stops (stop() says why).
    virtual qint64 read(char *data, qint64 max) = 0;
    virtual Stop stop() const = 0;
};

// A reader of the archive `bytes`; null for bytes that are no ZIP archive,
// with the library's error code in `error`.
std::unique_ptr<Reader> reader(const QByteArray &bytes, const Bounds &bounds, int *error = nullptr);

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

// What the module reads: an archive's entries inflated as they are, with no
// bound (the bounds are held above it, in one place for every module).
class Source
{
public:
    virtual ~Source() = default;
    virtual const QList<Listed> &entries() const = 0;
    virtual bool open(qsizetype index) = 0;
    // -1 when the data does not inflate.
    virtual qint64 read(char *data, qint64 max) = 0;
    // Ends the open entry read to its end: false when its checksum is wrong.
    virtual bool close() = 0;
};

// The module's one entry, a C function found by name.
class Module
{
public:
    virtual ~Module() = default;
    virtual std::unique_ptr<Source> source(const QByteArray &bytes, int *error) = 0;
    virtual std::unique_ptr<Writer> writer() = 0;
};
using ModuleEntry = Module *(*)();
inline constexpr char kModuleEntry[] = "varnod_zip_module";

// Tests: another module file (empty: the one beside the libraries again).
void useModule(const QString &module);

} // namespace zip
