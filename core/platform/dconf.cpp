#include "core/platform/dconf.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstring>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace dconf {

namespace {

// One hash table of a database file (the GVariant database format: a
// 24-byte header pointing at the root table; a table is a bloom filter,
// buckets and 24-byte items; an item's key is the tail of its full name, the
// rest being its parent's). Every offset is checked against the file: a
// damaged file reads as holding nothing.
class Table
{
public:
    static std::optional<Table> open(const QByteArray &file)
    {
        if (file.size() < 24)
            return std::nullopt;
        const QByteArray signature = file.left(8);
        // A file written on a machine of the other byte order has its
        // signature's words swapped; its tables read the same.
        if (signature != "GVariant" && signature != "raVGtnai")
            return std::nullopt;
        if (u32(file, 8) != 0) // version
            return std::nullopt;
        return at(file, u32(file, 16), u32(file, 20));
    }

    // The serialised variant stored at `key`.
    std::optional<QByteArrayView> value(QByteArrayView key) const
    {
        const qsizetype item = find(key, 'v');
        if (item < 0)
            return std::nullopt;
        const quint32 start = u32(m_file, item + 16);
        const quint32 end = u32(m_file, item + 20);
        if (start > end || end > quint32(m_file.size()))
            return std::nullopt;
        return QByteArrayView(m_file.constData() + start, end - start);
    }

    // The table nested at `key` (a system database's ".locks").
    std::optional<Table> table(QByteArrayView key) const
    {
        const qsizetype item = find(key, 'H');
        if (item < 0)
            return std::nullopt;
        return at(m_file, u32(m_file, item + 16), u32(m_file, item + 20));
    }

    bool has(QByteArrayView key) const { return find(key, 'v') >= 0; }

private:
    static quint32 u32(const QByteArray &f, qsizetype at) { return qFromLittleEndian<quint32>(f.constData() + at); }
    static quint16 u16(const QByteArray &f, qsizetype at) { return qFromLittleEndian<quint16>(f.constData() + at); }

    static std::optional<Table> at(const QByteArray &file, quint32 start, quint32 end)
    {
        if (start > end || end > quint32(file.size()) || start % 4 != 0 || end - start < 8)
            return std::nullopt;
        Table t;
        t.m_file = file;
        qint64 size = end - start - 8;
        const qint64 bloomWords = u32(file, start) & ((1u << 27) - 1);
        const qint64 buckets = u32(file, start + 4);
        if (bloomWords * 4 > size)
            return std::nullopt;
        size -= bloomWords * 4;
        if (buckets * 4 > size)
            return std::nullopt;
        size -= buckets * 4;
        if (size % 24 != 0)
            return std::nullopt;
        t.m_buckets = start + 8 + bloomWords * 4;
        t.m_bucketCount = buckets;
        t.m_items = t.m_buckets + buckets * 4;
        t.m_itemCount = size / 24;
        return t;
    }

    // The offset of the item named `key` of type `type`, or -1.
    qsizetype find(QByteArrayView key, char type) const
    {
        if (m_bucketCount == 0 || m_itemCount == 0)
            return -1;
        quint32 hash = 5381;
        for (const char c : key)
            hash = hash * 33 + quint32(qint32(static_cast<signed char>(c)));
        const qint64 bucket = hash % m_bucketCount;
        qint64 item = u32(m_file, m_buckets + bucket * 4);
        qint64 last = m_itemCount;
        if (bucket + 1 < m_bucketCount)
            last = std::min<qint64>(u32(m_file, m_buckets + (bucket + 1) * 4), m_itemCount);
        for (; item < last; ++item) {
            const qsizetype at = m_items + item * 24;
            if (u32(m_file, at) == hash && named(at, key) && m_file.at(at + 14) == type)
                return at;
        }
        return -1;
    }

    // Whether the item at `at` with its parents spells `key`.
    bool named(qsizetype at, QByteArrayView key) const
    {
        qsizetype remaining = key.size();
        for (;;) {
            const quint32 start = u32(m_file, at + 8);
            const quint32 size = u16(m_file, at + 12);
            if (qint64(start) + size > m_file.size() || size > remaining)
                return false;
            remaining -= size;
            if (std::memcmp(m_file.constData() + start, key.data() + remaining, size) != 0)
                return false;
            const quint32 parent = u32(m_file, at + 4);
            if (remaining == 0 && parent == 0xffffffffu)
                return true;
            // Each step takes a part of the key, so a loop of parents ends.
            if (parent >= m_itemCount || size == 0)
                return false;
            at = m_items + qsizetype(parent) * 24;
        }
    }

    QByteArray m_file;
    qsizetype m_buckets = 0;
    qint64 m_bucketCount = 0;
    qsizetype m_items = 0;
    qint64 m_itemCount = 0;
};

// A boolean serialised as a variant: its byte, a zero, then its type "b".
std::optional<bool> boolOf(QByteArrayView variant)
{
    if (variant.size() != 3 || variant.at(1) != '\0' || variant.at(2) != 'b')
        return std::nullopt;
    return variant.at(0) != 0;
}

struct Source
{
    std::optional<Table> values;
    std::optional<Table> locks;
};

std::optional<QByteArray> readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

std::optional<Table> database(const QString &path)
{
    const auto file = readFile(path);
    return file ? Table::open(*file) : std::nullopt;
}

// One line of a profile, or nothing for comments, blanks and what dconf
// does not know.
std::optional<Source> sourceOf(QByteArray line, const Places &places)
{
    if (const qsizetype hash = line.indexOf('#'); hash >= 0)
        line.truncate(hash);
    line = line.trimmed();
    const auto after = [&line](const char *prefix) -> std::optional<QString> {
        const qsizetype n = qsizetype(std::strlen(prefix));
        if (!line.startsWith(prefix) || line.size() == n)
            return std::nullopt;
        return QString::fromLocal8Bit(line.mid(n));
    };
    Source s;
    if (const auto name = after("user-db:")) {
        s.values = database(places.configHome + QStringLiteral("/dconf/") + *name);
    } else if (after("service-db:")) {
        // Its values live in the dconf service: it holds its place only.
    } else if (const auto name = after("system-db:")) {
        s.values = database(places.sysconfDir + QStringLiteral("/dconf/db/") + *name);
    } else if (const auto path = after("file-db:")) {
        s.values = database(*path);
    } else {
        return std::nullopt;
    }
    if (s.values)
        s.locks = s.values->table(".locks");
    return s;
}

std::optional<QByteArray> namedProfile(const QString &name, const Places &places)
{
    QStringList dirs{places.sysconfDir};
    dirs += places.dataDirs;
    for (const QString &dir : std::as_const(dirs)) {
        const QString path = dir + QStringLiteral("/dconf/profile/") + name;
        if (auto text = readFile(path))
            return text;
        // Only a file that is not there lets a later folder answer.
        if (QFileInfo::exists(path))
            return std::nullopt;
    }
    return std::nullopt;
}

// The sources of the profile in force, the way dconf chooses it: the
// administrator's, the one DCONF_PROFILE names (nothing when it cannot be
// read), the session's, the "user" profile, and else the user database alone.
QList<Source> sources(const Places &places)
{
    std::optional<QByteArray> text;
    if (!places.mandatoryProfile.isEmpty())
        text = readFile(places.mandatoryProfile);
    if (!text && !places.profile.isEmpty()) {
        const QString name = QString::fromLocal8Bit(places.profile);
        text = name.startsWith(QLatin1Char('/')) ? readFile(name) : namedProfile(name, places);
        if (!text)
            return {};
    }
    if (!text && !places.runtimeDir.isEmpty())
        text = readFile(places.runtimeDir + QStringLiteral("/dconf/profile"));
    if (!text)
        text = namedProfile(QStringLiteral("user"), places);
    if (!text)
        text = QByteArrayLiteral("user-db:user");
    QList<Source> list;
    for (const QByteArray &line : text->split('\n'))
        if (auto s = sourceOf(line, places))
            list.append(std::move(*s));
    return list;
}

QString envOr(const char *name, const QString &fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

} // namespace

Places Places::fromEnvironment()
{
    Places p;
    p.configHome = envOr("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
    p.runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    p.sysconfDir = QStringLiteral("/etc");
    for (const QString &dir :
         envOr("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")).split(QLatin1Char(':')))
        if (!dir.isEmpty())
            p.dataDirs.append(dir);
#ifndef Q_OS_WIN
    p.mandatoryProfile = QStringLiteral("/run/dconf/user/%1").arg(uint(getuid()));
#endif
    p.profile = qgetenv("DCONF_PROFILE");
    return p;
}

std::optional<bool> readBool(const QByteArray &key, const Places &places)
{
    const QList<Source> list = sources(places);
    // A lock in a database after the first leaves only the values from that
    // database on (the last one locking counts); the first's own are ignored.
    qsizetype from = 0;
    for (qsizetype i = list.size() - 1; i > 0; --i)
        if (list[i].locks && list[i].locks->has(key)) {
            from = i;
            break;
        }
    for (qsizetype i = from; i < list.size(); ++i)
        if (list[i].values)
            if (const auto v = list[i].values->value(key))
                return boolOf(*v);
    return std::nullopt;
}

} // namespace dconf
