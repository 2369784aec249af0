// The module varnod_zip: ZIP archives over QuaZip (with its Qt 5 compatibility
// library and bzip2), loaded by zip::read and zip::write at their first use.
#include "core/zip.h"

#include <QBuffer>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <stdexcept>

namespace {

class QuaZipWriter final : public zip::Writer
{
public:
    QuaZipWriter()
        : m_buffer(&m_bytes)
        , m_archive(&m_buffer)
    {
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
        if (file.write(e.bytes) != e.bytes.size())
            throw std::runtime_error("zip entry could not be written: " + e.name.toStdString());
        file.close();
        if (file.getZipError() != 0)
            throw std::runtime_error("zip entry could not be closed: " + e.name.toStdString());
    }

    QByteArray finish() override
    {
        m_archive.close();
        if (m_archive.getZipError() != 0)
            throw std::runtime_error("zip could not be finished");
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QuaZip m_archive;
};

class QuaZipModule final : public zip::Module
{
public:
    std::optional<QList<zip::Entry>> read(const QByteArray &bytes, const std::function<bool(const QString &)> &wanted,
                                          int *error) override
    {
        QByteArray data = bytes; // QBuffer wants a non-const array
        QBuffer buffer(&data);
        QuaZip archive(&buffer);
        if (!archive.open(QuaZip::mdUnzip)) {
            if (error)
                *error = archive.getZipError();
            return std::nullopt;
        }
        QList<zip::Entry> entries;
        for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile()) {
            const QString name = archive.getCurrentFileName();
            if (name.endsWith(QLatin1Char('/')) || !wanted(name))
                continue;
            QuaZipFile entry(&archive);
            zip::Entry read{name, {}, {}, {}};
            if (entry.open(QIODevice::ReadOnly)) {
                read.bytes = entry.readAll();
                entry.close();
            }
            entries.append(std::move(read));
        }
        archive.close();
        return entries;
    }

    std::unique_ptr<zip::Writer> writer() override;
};

std::unique_ptr<zip::Writer> QuaZipModule::writer() { return std::make_unique<QuaZipWriter>(); }

} // namespace

extern "C" Q_DECL_EXPORT zip::Module *varnod_zip_module()
{
    static QuaZipModule module;
    return &module;
}
