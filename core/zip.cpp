#include "core/zip.h"

#include "core/platform/modules.h"

#include <QMutex>

#include <algorithm>

namespace zip {
namespace {

struct Loaded
{
    QMutex mutex;
    QString module;
    Module *made = nullptr; // the module's own, for the run
};

Loaded &loaded()
{
    static Loaded l;
    return l;
}

Module &module()
{
    Loaded &l = loaded();
    const QMutexLocker lock(&l.mutex);
    if (!l.made) {
        const auto entry = reinterpret_cast<ModuleEntry>(platform::moduleEntry(
            l.module.isEmpty() ? QStringLiteral("varnod_zip") : l.module, kModuleEntry,
            QStringLiteral("ZIP archives are not installed"), QStringLiteral("%1 is not a ZIP module")));
        l.made = entry();
    }
    return *l.made;
}

// The bounds over the module's plain inflating: each is held on what was
// really inflated, and at once on the listed sizes, so that a bomb that
// says what it is stops before any work.
class Bounded final : public Reader
{
public:
    Bounded(std::unique_ptr<Source> source, const Bounds &bounds)
        : m_source(std::move(source))
        , m_bounds(bounds)
    {
    }

    const QList<Listed> &entries() const override { return m_source->entries(); }

    bool open(qsizetype index) override
    {
        m_open = false;
        m_read = 0;
        m_listed = m_source->entries().at(index);
        m_stop = overBounds(m_listed.size);
        if (m_stop == Stop::none && !m_source->open(index))
            m_stop = Stop::unopened;
        m_open = m_stop == Stop::none;
        return m_open;
    }

    qint64 read(char *data, qint64 max) override
    {
        if (!m_open)
            return -1;
        const qint64 n = m_source->read(data, max);
        if (n < 0)
            return fail(Stop::damaged);
        if (n == 0) {
            // The module checks the checksum only when the listed size was
            // inflated in full: a size that lies is a damaged entry.
            m_open = false;
            if (!m_source->close())
                return fail(Stop::checksum);
            if (m_read != m_listed.size)
                return fail(Stop::damaged);
            return 0;
        }
        m_read += n;
        m_total += n;
        if (const Stop over = overBounds(m_read); over != Stop::none)
            return fail(over);
        return n;
    }

    Stop stop() const override { return m_stop; }

private:
    Stop overBounds(qint64 inflated) const
    {
        if (inflated > m_bounds.entryBytes)
            return Stop::size;
        if (m_total + (m_open ? 0 : inflated) > m_bounds.totalBytes)
            return Stop::total;
        if (inflated > m_bounds.ratioFrom && inflated > m_bounds.ratio * std::max<qint64>(m_listed.compressed, 1))
            return Stop::ratio;
        return Stop::none;
    }

    qint64 fail(Stop why)
    {
        m_open = false;
        m_stop = why;
        return -1;
    }

    std::unique_ptr<Source> m_source;
    Bounds m_bounds;
    Listed m_listed;
    bool m_open = false;
    qint64 m_read = 0;  // of the open entry
    qint64 m_total = 0; // of every entry
    Stop m_stop = Stop::none;
};

} // namespace

std::unique_ptr<Reader> reader(const QByteArray &bytes, const Bounds &bounds, int *error)
{
    std::unique_ptr<Source> source = module().source(bytes, error);
    if (!source)
        return nullptr;
    return std::make_unique<Bounded>(std::move(source), bounds);
}

std::unique_ptr<Writer> writer()
{
    return module().writer();
}

void useModule(const QString &module)
{
    Loaded &l = loaded();
    const QMutexLocker lock(&l.mutex);
    l.module = module;
    l.made = nullptr;
}

} // namespace zip
