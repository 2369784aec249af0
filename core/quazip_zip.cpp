// The module varnod_zip: ZIP archives over QuaZip (with its Qt 5 compatibility
// library and bzip2), loaded by zip::reader and zip::writer at their first use.
#include "core/zip.h"

#include <QBuffer>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>
#include <quazip/unzip.h>

#include <stdexcept>

namespace {

// Builds the archive wholly in memory: add() streams each entry through m_archive into m_buffer,
// which fills m_bytes. Call finish() once, after the last add(), because it closes the archive.
class QuaZipWriter final : public zip::Writer
{
public:
    QuaZipWriter()
        : m_buffer(&m_bytes)
        , m_archive(&m_buffer)
    {
        // Set before any entry is added, so that every name is stored as UTF-8.
        m_archive.setUtf8Enabled(true);
        if (!m_archive.open(QuaZip::mdCreate))
            throw std::runtime_error("zip could not be created");
    }

    void add(const zip::Entry &e) override
    {
        QuaZipNewInfo info(e.name);
        info.setPermissions(e.permissions);
        info.dateTime = e.time;
        QuaZipFile file(&m_archive);
        if (!file.open(QIODevice::WriteOnly, info))
            throw std::runtime_error("zip entry could not be opened: " + e.name.toStdString());
        // A short write counts as a failure too, not only the -1 of a device error.
        if (file.write(e.bytes) != e.bytes.size())
            throw std::runtime_error("zip entry could not be written: " + e.name.toStdString());
        file.close();
        // close() returns nothing and still flushes compressed data, so a failure there shows only
        // in the zip error.
        if (file.getZipError() != 0)
            throw std::runtime_error("zip entry could not be closed: " + e.name.toStdString());
    }

    QByteArray finish() override
    {
        // Closing writes the central directory; bytes taken before it would not be a readable
        // archive.
        m_archive.close();
        if (m_archive.getZipError() != 0)
            throw std::runtime_error("zip could not be finished");
        return m_bytes;
    }

private:
    // The order matters: the buffer points at the bytes and the archive at the buffer, so the
    // archive must be destroyed first.
    QByteArray m_bytes;
    QBuffer m_buffer;
    QuaZip m_archive;
};

// The archive's bytes stay shared with the caller's (QBuffer only reads).
class QuaZipSource final : public zip::Source
{
public:
    explicit QuaZipSource(const QByteArray &bytes)
        : m_bytes(bytes)
        , m_buffer(&m_bytes)
        , m_archive(&m_buffer)
    {
    }

    bool start(int *error)
    {
        if (!m_archive.open(QuaZip::mdUnzip)) {
            if (error)
                *error = m_archive.getZipError();
            return false;
        }
        QuaZipFileInfo64 info;
        // Folder entries are left out, so an index counts files only: with "a/", "a/x" and "b",
        // index 0 is "a/x". Both lists grow together and share that index.
        for (bool more = m_archive.goToFirstFile(); more; more = m_archive.goToNextFile()) {
            if (!m_archive.getCurrentFileInfo(&info) || info.name.endsWith(QLatin1Char('/')))
                continue;
            m_entries.append({info.name, qint64(info.uncompressedSize), qint64(info.compressedSize)});
            unz64_file_pos position{};
            unzGetFilePos64(m_archive.getUnzFile(), &position);
            m_positions.append(position);
        }
        return true;
    }

    const QList<zip::Listed> &entries() const override { return m_entries; }

    bool open(qsizetype index) override
    {
        // An entry still open is dropped first, since the archive has one current file.
        m_file.reset();
        // QuaZip opens only its current file: make it have one, then move
        // the library to the listed entry straight.
        if (!m_archive.goToFirstFile() || unzGoToFilePos64(m_archive.getUnzFile(), &m_positions.at(index)) != UNZ_OK)
            return false;
        m_file = std::make_unique<QuaZipFile>(&m_archive);
        if (!m_file->open(QIODevice::ReadOnly)) {
            m_file.reset();
            return false;
        }
        return true;
    }

    qint64 read(char *data, qint64 max) override
    {
        if (!m_file)
            return -1;
        const qint64 n = m_file->read(data, max);
        // Library errors become -1 as well, so that 0 means only the end of the entry.
        return n < 0 || m_file->getZipError() != UNZ_OK ? -1 : n;
    }

    bool close() override
    {
        if (!m_file)
            return false;
        m_file->close();
        // The checksum result appears on closing, so it is read after close() and before the file
        // object goes.
        const bool right = m_file->getZipError() == UNZ_OK;
        m_file.reset();
        return right;
    }

private:
    // m_file comes last, so it is destroyed while its archive still exists.
    QByteArray m_bytes;
    QBuffer m_buffer;
    QuaZip m_archive;
    QList<zip::Listed> m_entries;
    QList<unz64_file_pos> m_positions;
    std::unique_ptr<QuaZipFile> m_file;
};

class QuaZipModule final : public zip::Module
{
public:
    std::unique_ptr<zip::Source> source(const QByteArray &bytes, int *error) override
    {
        auto source = std::make_unique<QuaZipSource>(bytes);
        if (!source->start(error))
            return nullptr;
        return source;
    }

    std::unique_ptr<zip::Writer> writer() override;
};

std::unique_ptr<zip::Writer> QuaZipModule::writer()
{
    return std::make_unique<QuaZipWriter>();
}

} // namespace

// C linkage keeps the exported name unmangled for lookup at run time. The module owns the static
// object; callers must not delete it.
extern "C" Q_DECL_EXPORT zip::Module *varnod_zip_module()
{
    static QuaZipModule module;
    return &module;
}
