#include "data/records/registry.h"

#include "core/format.h"

#include "core/zip.h"

#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace registry {

namespace {

bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// The whitespace class of the register pattern: ASCII white space only, as
// the accounts themselves are ASCII digits.
bool isPatternSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

} // namespace

bool luhnValid(const QString &digits)
{
    if (digits.isEmpty())
        return false;
    int sum = 0;
    int position = 0;
    for (qsizetype i = digits.size() - 1; i >= 0; --i, ++position) {
        const char16_t c = digits.at(i).unicode();
        if (!isAsciiDigit(c))
            return false;
        int d = c - u'0';
        if (position % 2 == 1) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
    }
    return sum % 10 == 0;
}

std::pair<QString, int> registerOf(const QString &account)
{
    return {account.left(6), account.mid(6, 5).toInt()};
}

bool isOverrunsAccount(const QString &account)
{
    return account.startsWith(QLatin1String("959"));
}

CostNeed costNeed(int costType, bool meterSwap)
{
    if (meterSwap)
        return CostNeed::reserved;
    switch (costType) {
    case 10:
        return CostNeed::either;
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
        return CostNeed::reserved;
    default:
        return CostNeed::free;
    }
}

QJsonObject RegisterRange::toJson() const
{
    return QJsonObject{
        {QStringLiteral("prefix"), prefix},
        {QStringLiteral("from"), from},
        {QStringLiteral("to"), to},
        {QStringLiteral("stray"), stray},
    };
}

QJsonArray rangesJson(const QList<RegisterRange> &ranges)
{
    QJsonArray out;
    for (const RegisterRange &r : ranges)
        out.append(r.toJson());
    return out;
}

namespace {

// Every digit run a text holds that the register pattern
// (?<![0-9])([0-9]{11,13})(\s*\*)?(?![0-9]) matches, in order, as a run and
// whether a star follows it: every maximal run of ASCII digits of length 11
// to 13 is one match, and the asterisk counts when only white space stands
// before it and no digit right after it. A text in Arabic-Indic digits is
// read as any other: its runs are accounts or wrong numbers, never dropped.
// Large registers make this the hot loop.
template <typename Hit> void scan(const QString &cell, Hit &&hit)
{
    const QString text = format::latinDigits(cell);
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!isAsciiDigit(s[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && isAsciiDigit(s[i]))
            ++i;
        const qsizetype length = i - start;
        if (length < 11 || length > 13)
            continue;
        qsizetype j = i;
        while (j < n && isPatternSpace(s[j]))
            ++j;
        const bool star = j < n && s[j] == u'*' && !(j + 1 < n && isAsciiDigit(s[j + 1]));
        if (star)
            i = j + 1;
        hit(QString(reinterpret_cast<const QChar *>(s + start), length), star);
    }
}

// The runs found, gathered into a RegisterFile: accounts once each in order
// of first appearance, every wrong number each time it is met.
class Collector
{
public:
    explicit Collector(qsizetype limit = std::numeric_limits<qsizetype>::max())
        : m_limit(limit)
    {
    }

    void text(const QString &cell)
    {
        scan(cell, [this](const QString &run, bool star) { hit(run, star); });
    }

    void hit(const QString &run, bool star)
    {
        if (run.size() == 12 && luhnValid(run)) {
            // Twelve ASCII digits fit a number: the seen set stays small.
            const qint64 key = run.toLongLong();
            if (!m_seen.contains(key)) {
                m_seen.insert(key);
                file.accounts.append(run);
            }
            if (star)
                file.starred.insert(run);
        } else {
            file.rejects.append(run);
        }
        if (file.accounts.size() + file.rejects.size() > m_limit)
            throw RepoError(QStringLiteral("في الملف أرقام أكثر مما يحمله سجل حسابات (أكثر من %1)").arg(m_limit));
    }

    RegisterFile file;

private:
    qsizetype m_limit;
    QSet<qint64> m_seen;
};

} // namespace

RegisterFile RegisterFile::cells(const QStringList &texts)
{
    Collector collect;
    for (const QString &cell : texts)
        collect.text(cell);
    return std::move(collect.file);
}

namespace {

// What a real full sheet needs, and no more. A sheet of 1,048,576 rows of a
// register (the account, a name, an address, a few styled cells) is some
// 200 to 350 bytes a row, compressed 8 to 15 times; blank filler compresses
// a thousand times. Memory does not follow these bounds (every entry is read
// as a stream), time does.
constexpr qint64 kSheetRows = 1'048'576;
constexpr zip::Bounds kBounds{
    .entryBytes = kSheetRows * 384,
    .totalBytes = kSheetRows * 768,
    .ratio = 100,
    .ratioFrom = 1 << 20,
};
// Accounts and wrong numbers a register may hold: a full sheet with an
// account and two other long numbers (a telephone, a meter) on each row.
constexpr qsizetype kMaxNumbers = 3 * kSheetRows;
// Spreadsheet programs never write a text node or a tag this long (a cell
// holds at most 32,767 characters), nor nest this deep; a hostile part that
// did would make the XML reader hold it whole.
constexpr qsizetype kMaxRun = 1 << 20;
constexpr qsizetype kMaxCell = 1 << 16;
constexpr int kMaxDepth = 64;
constexpr qint64 kChunk = 64 * 1024;

QString named(const QString &part)
{
    return format::isolate(part);
}

QString mebibytes(qint64 bytes)
{
    return QString::number(bytes >> 20);
}

[[noreturn]] void refuse(const QString &why)
{
    throw RepoError(why);
}

[[noreturn]] void stopped(zip::Stop why, const QString &part)
{
    switch (why) {
    case zip::Stop::size:
        refuse(QStringLiteral("الجزء %1 أكبر بعد فك ضغطه مما تحتاجه ورقة إكسل حقيقية (أكثر من %2 ميغابايت)")
                   .arg(named(part), mebibytes(kBounds.entryBytes)));
    case zip::Stop::total:
        refuse(QStringLiteral("محتوى الملف بعد فك ضغطه أكبر مما يحتاجه سجل حسابات حقيقي (أكثر من %1 ميغابايت)")
                   .arg(mebibytes(kBounds.totalBytes)));
    case zip::Stop::ratio:
        refuse(QStringLiteral("الجزء %1 ينتفخ بعد فك ضغطه أكثر من %2 ضعفاً، ولا يكون هذا في ملف حقيقي")
                   .arg(named(part))
                   .arg(kBounds.ratio));
    case zip::Stop::checksum:
        refuse(QStringLiteral("الجزء %1 تالف: مجموع التحقق (CRC) لا يطابق محتواه").arg(named(part)));
    case zip::Stop::unopened:
        refuse(QStringLiteral("تعذّر فتح الجزء %1: ضغطه بطريقة لا يقرؤها البرنامج أو هو مشفّر أو تالف").arg(named(part)));
    case zip::Stop::damaged:
    case zip::Stop::none:
        break;
    }
    refuse(QStringLiteral("الجزء %1 تالف لا يُفك ضغطه").arg(named(part)));
}

// Names compared with their length known: a literal's length is never
// looked for at run time in the reader's hot loop.
template <qsizetype N> bool is(QByteArrayView name, const char (&literal)[N])
{
    return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

// One XML part of the workbook read as a stream, a chunk of the inflated
// entry at a time. The parts a spreadsheet program writes use a small,
// regular share of XML (elements, attributes, texts with the five entities
// and character references, CDATA, comments, processing instructions), which
// this reads several times faster than a general reader would; what it does
// not take (a document type, unbalanced or unclosed elements, an unknown
// entity, text outside the root) is a damaged part. No token is longer than
// kMaxRun, no document deeper than kMaxDepth, so memory stays at a chunk and
// a token.
class Part
{
public:
    enum Token { start, end, text, done };

    Part(zip::Reader &archive, qsizetype index)
        : m_archive(archive)
        , m_name(archive.entries().at(index).name)
    {
        if (!m_archive.open(index))
            stopped(m_archive.stop(), m_name);
        // Some writers start a part with the UTF-8 byte-order mark.
        if (startsWith("\xEF\xBB\xBF"))
            m_pos = 3;
    }

    const QString &entry() const { return m_name; }

    Token next()
    {
        if (m_pendingEnd) {
            m_pendingEnd = false;
            pop();
            return end;
        }
        m_pos += std::exchange(m_consumed, 0);
        for (;;) {
            if (!ensure(1)) {
                // An entry without data holds no cells; one cut short is damaged.
                if (!m_open.isEmpty() || (!m_rootSeen && m_inflated > 0))
                    damaged();
                return done;
            }
            if (at(0) != '<') {
                const qsizetype lt = find('<', 0);
                const qsizetype length = lt < 0 ? available() : lt;
                if (m_open.isEmpty()) {
                    // Outside the root only white space stands.
                    for (qsizetype i = 0; i < length; ++i) {
                        if (!isXmlSpace(at(i)))
                            damaged();
                    }
                    m_pos += length;
                    continue;
                }
                if (lt < 0)
                    damaged();
                m_raw = view(0, length);
                m_cdata = false;
                m_consumed = length;
                return text;
            }
            const char second = ensure(2) ? at(1) : 0;
            if (second == '?') {
                skipPast("?>", 2);
                continue;
            }
            if (second == '!' && startsWith("<!--")) {
                skipPast("-->", 4);
                continue;
            }
            if (second == '!' && startsWith("<![CDATA[")) {
                if (m_open.isEmpty())
                    damaged();
                const qsizetype e = findText("]]>", 9);
                m_raw = view(9, e - 9);
                m_cdata = true;
                m_consumed = e + 3;
                return text;
            }
            if (second == '!')
                damaged(); // a document type: never in a workbook, and its entities are no business of a register
            if (second == '/') {
                const qsizetype e = findText(">", 2);
                setTag(trimmed(view(2, e - 2)));
                if (m_open.isEmpty() || m_tag != openName())
                    damaged();
                m_consumed = e + 1;
                pop();
                return end;
            }
            const qsizetype e = tagEnd();
            QByteArrayView inside = view(1, e - 1);
            m_pendingEnd = inside.endsWith('/');
            if (m_pendingEnd)
                inside.chop(1);
            qsizetype n = 0;
            while (n < inside.size() && !isXmlSpace(inside.at(n)))
                ++n;
            setTag(inside.first(n));
            m_attributes = inside.sliced(n);
            if (m_tag.isEmpty() || (m_open.isEmpty() && m_rootSeen))
                damaged();
            m_rootSeen = true;
            push(m_tag);
            m_consumed = e + 1;
            return start;
        }
    }

    // The local name of the element a start or an end is of.
    QByteArrayView tag() const { return m_local; }

    // The value of an attribute of the current start, entities read.
    QByteArray attribute(QByteArrayView name) const
    {
        const QByteArrayView raw = rawAttribute(name);
        return raw.contains('&') ? decoded(raw) : raw.toByteArray();
    }

    // The same as written, for the cell's own attributes (its type, its
    // style), which hold no entities: nothing is copied.
    QByteArrayView rawAttribute(QByteArrayView name) const
    {
        QByteArrayView rest = m_attributes;
        for (;;) {
            rest = trimmed(rest);
            const qsizetype equals = rest.indexOf('=');
            if (equals < 0)
                return {};
            const QByteArrayView key = trimmed(rest.first(equals));
            rest = trimmed(rest.sliced(equals + 1));
            if (rest.isEmpty() || (rest.at(0) != '"' && rest.at(0) != '\''))
                damaged();
            const qsizetype close = rest.indexOf(rest.at(0), 1);
            if (close < 0)
                damaged();
            if (key == name)
                return rest.sliced(1, close - 1);
            rest = rest.sliced(close + 1);
        }
    }

    // The current text, entities and character references read; malformed
    // UTF-8 comes with replacement characters, as a spreadsheet program
    // shows it, never as a reason to lose the part.
    QString characters() const
    {
        return m_cdata || !m_raw.contains('&') ? QString::fromUtf8(m_raw) : QString::fromUtf8(decoded(m_raw));
    }

private:
    void setTag(QByteArrayView qualified)
    {
        m_tag = qualified;
        const char *colon = static_cast<const char *>(std::memchr(qualified.data(), ':', size_t(qualified.size())));
        m_local = colon ? qualified.sliced(colon - qualified.data() + 1) : qualified;
    }

    static bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    static QByteArrayView trimmed(QByteArrayView v)
    {
        while (!v.isEmpty() && isXmlSpace(v.front()))
            v = v.sliced(1);
        while (!v.isEmpty() && isXmlSpace(v.back()))
            v.chop(1);
        return v;
    }

    [[noreturn]] void damaged() const
    {
        refuse(QStringLiteral("بنية الجزء %1 تالفة: ليس ملفاً كتبه برنامج جداول").arg(named(m_name)));
    }

    QByteArray decoded(QByteArrayView raw) const
    {
        if (!raw.contains('&'))
            return raw.toByteArray();
        QByteArray out;
        out.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw.at(i) != '&') {
                out += raw.at(i);
                continue;
            }
            const qsizetype semi = raw.indexOf(';', i);
            if (semi < 0)
                damaged();
            const QByteArrayView name = raw.sliced(i + 1, semi - i - 1);
            if (is(name, "lt"))
                out += '<';
            else if (is(name, "gt"))
                out += '>';
            else if (is(name, "amp"))
                out += '&';
            else if (is(name, "quot"))
                out += '"';
            else if (is(name, "apos"))
                out += '\'';
            else if (name.startsWith('#')) {
                bool ok = false;
                const uint code = name.startsWith("#x") ? name.sliced(2).toByteArray().toUInt(&ok, 16)
                                                        : name.sliced(1).toByteArray().toUInt(&ok, 10);
                if (!ok || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                    damaged();
                const char32_t c = code;
                out += QString::fromUcs4(&c, 1).toUtf8();
            } else {
                damaged();
            }
            i = semi;
        }
        return out;
    }

    qsizetype available() const { return m_buffer.size() - m_pos; }
    char at(qsizetype i) const { return m_buffer.at(m_pos + i); }
    QByteArrayView view(qsizetype from, qsizetype length) const
    {
        return QByteArrayView(m_buffer.constData() + m_pos + from, length);
    }

    // Inflates one more chunk behind what is left; false at the entry's end.
    bool more()
    {
        if (m_ended)
            return false;
        if (available() > kMaxRun)
            refuse(QStringLiteral("الجزء %1 فيه نص أو وسم أطول مما تكتبه برامج الجداول").arg(named(m_name)));
        m_buffer.remove(0, m_pos);
        m_pos = 0;
        const qsizetype had = m_buffer.size();
        m_buffer.resize(had + kChunk);
        const qint64 n = m_archive.read(m_buffer.data() + had, kChunk);
        if (n < 0)
            stopped(m_archive.stop(), m_name);
        m_buffer.resize(had + n);
        m_inflated += n;
        m_ended = n == 0; // the checksum was found right
        return n > 0;
    }

    bool ensure(qsizetype n)
    {
        while (available() < n) {
            if (!more())
                return false;
        }
        return true;
    }

    bool startsWith(QByteArrayView what)
    {
        ensure(what.size());
        return view(0, std::min(available(), what.size())) == what;
    }

    // Where `c` stands from `from` on, reading on as needed; -1 at the end.
    qsizetype find(char c, qsizetype from)
    {
        for (;;) {
            if (from < available()) {
                const void *hit = std::memchr(m_buffer.constData() + m_pos + from, c, size_t(available() - from));
                if (hit)
                    return static_cast<const char *>(hit) - (m_buffer.constData() + m_pos);
            }
            from = std::max(from, available());
            if (!more())
                return -1;
        }
    }

    // Where `what` stands from `from` on; the part is damaged without it.
    qsizetype findText(QByteArrayView what, qsizetype from)
    {
        for (;;) {
            const qsizetype hit = QByteArrayView(m_buffer).sliced(m_pos).indexOf(what, from);
            if (hit >= 0)
                return hit;
            from = std::max(from, available() - what.size() + 1);
            if (!more())
                damaged();
        }
    }

    void skipPast(QByteArrayView what, qsizetype from) { m_pos += findText(what, from) + what.size(); }

    // The '>' that ends the start tag here, quoted values passed over.
    qsizetype tagEnd()
    {
        char quote = 0;
        for (qsizetype i = 1;; ++i) {
            if (i >= available() && !ensure(i + 1))
                damaged();
            const char c = at(i);
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                return i;
            } else if (c == '<') {
                damaged();
            }
        }
    }

    // The open elements' names, end to end, with where each starts.
    void push(QByteArrayView name)
    {
        if (m_open.size() >= kMaxDepth)
            refuse(QStringLiteral("الجزء %1 متداخل أعمق مما تكتبه برامج الجداول").arg(named(m_name)));
        m_open.append(m_names.size());
        m_names.append(name);
    }
    QByteArrayView openName() const { return QByteArrayView(m_names).sliced(m_open.last()); }
    void pop() { m_names.truncate(m_open.takeLast()); }

    zip::Reader &m_archive;
    QString m_name;
    QByteArray m_buffer;
    qsizetype m_pos = 0;      // where the unread bytes start
    qsizetype m_consumed = 0; // the current token's length, passed at the next
    bool m_ended = false;
    qint64 m_inflated = 0;
    QByteArray m_names;
    QList<qsizetype> m_open;
    bool m_rootSeen = false;
    bool m_pendingEnd = false; // an empty element's end comes next
    // The current token, inside the buffer until the next one.
    QByteArrayView m_tag;
    QByteArrayView m_local;
    QByteArrayView m_attributes;
    QByteArrayView m_raw;
    bool m_cdata = false;
};

// A number format shows a date or a time when it holds d, m, y, h or s
// outside quoted texts, [colours and locales] and escaped characters.
bool dateFormat(QStringView code)
{
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t c = QChar::toLower(code.at(i).unicode());
        if (c == u'"') {
            while (++i < code.size() && code.at(i) != u'"') {
            }
        } else if (c == u'[') {
            while (++i < code.size() && code.at(i) != u']') {
            }
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is shown or repeated as it is
        } else if (c == u'd' || c == u'm' || c == u'y' || c == u'h' || c == u's') {
            return true;
        }
    }
    return false;
}

bool builtInDate(int id)
{
    return (id >= 14 && id <= 22) || (id >= 45 && id <= 47);
}

// Which cell styles (the s attribute, an index into cellXfs) show a date.
QList<bool> dateStyles(Part &part)
{
    QHash<int, bool> custom;
    QList<bool> styles;
    bool inCellXfs = false;
    for (auto token = part.next(); token != Part::done; token = part.next()) {
        const QByteArrayView name = part.tag();
        if (token == Part::start) {
            if (is(name, "numFmt"))
                custom.insert(part.attribute("numFmtId").toInt(),
                              dateFormat(QString::fromUtf8(part.attribute("formatCode"))));
            else if (is(name, "cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && is(name, "xf")) {
                const int id = part.attribute("numFmtId").toInt();
                styles.append(custom.contains(id) ? custom.value(id) : builtInDate(id));
            }
        } else if (token == Part::end && is(name, "cellXfs")) {
            inCellXfs = false;
        }
    }
    return styles;
}

// The texts of a string item (a shared string or an inline one): its own
// text and its runs' (<r><t>), never the phonetic reading (<rPh>).
class StringItem
{
public:
    explicit StringItem(QByteArrayView root)
        : m_root(root)
    {
    }

    // Takes the token when it belongs to an item; true at the item's end.
    bool take(Part &part, Part::Token token)
    {
        if (token == Part::text) {
            if (m_inText) {
                if (text.isEmpty())
                    text = part.characters();
                else
                    text += part.characters();
                if (text.size() > kMaxCell)
                    refuse(QStringLiteral("في الجزء %1 نص أطول مما تسعه خلية إكسل").arg(named(part.entry())));
            }
            return false;
        }
        const QByteArrayView name = part.tag();
        if (token == Part::start) {
            if (name == m_root) {
                m_in = true;
                text.clear();
            } else if (m_in && is(name, "rPh")) {
                m_phonetic = true;
            } else if (m_in && !m_phonetic && is(name, "t")) {
                m_inText = true;
            }
        } else if (token == Part::end) {
            if (is(name, "t")) {
                m_inText = false;
            } else if (is(name, "rPh")) {
                m_phonetic = false;
            } else if (m_in && name == m_root) {
                m_in = false;
                return true;
            }
        }
        return false;
    }

    QString text;

private:
    QByteArrayView m_root;
    bool m_in = false;
    bool m_phonetic = false;
    bool m_inText = false;
};

struct Run
{
    QString run;
    bool star = false;
};

// The shared strings, kept only as the runs they hold: a register's names
// and addresses hold none, and cost nothing past their count.
struct SharedStrings
{
    qsizetype count = 0;
    QList<std::pair<qsizetype, qsizetype>> first; // (string, its first run), strings with runs only
    QList<Run> runs;

    void read(Part &part)
    {
        StringItem item("si");
        for (auto token = part.next(); token != Part::done; token = part.next()) {
            if (!item.take(part, token))
                continue;
            const qsizetype before = runs.size();
            scan(item.text, [this](const QString &run, bool star) { runs.append({run, star}); });
            if (runs.size() > kMaxNumbers)
                refuse(QStringLiteral("في الجزء %1 أرقام أكثر مما يحمله سجل حسابات").arg(named(part.entry())));
            if (runs.size() > before)
                first.append({count, before});
            ++count;
        }
    }

    // The runs of string `index`, to the collector; false past the table.
    bool use(qsizetype index, Collector &collect) const
    {
        if (index < 0 || index >= count)
            return false;
        const auto it = std::lower_bound(first.begin(), first.end(), index,
                                         [](const auto &entry, qsizetype i) { return entry.first < i; });
        if (it == first.end() || it->first != index)
            return true;
        const qsizetype end = it + 1 == first.end() ? runs.size() : (it + 1)->second;
        for (qsizetype r = it->second; r < end; ++r)
            collect.hit(runs.at(r).run, runs.at(r).star);
        return true;
    }
};

// A number as it is written in a cell ("595555000016", "5.95555000016E+11",
// "595555000016.0"), as the whole number it is: its fraction is no part of
// an account. Another text is read as it is written.
QString wholeNumber(const QString &value)
{
    // Most cells hold a whole number as it is: read it as it stands.
    if (!value.isEmpty() && value.at(0) != u'0' &&
        std::all_of(value.begin(), value.end(), [](QChar c) { return isAsciiDigit(c.unicode()); }))
        return value;
    const QString v = format::latinDigits(value).trimmed();
    qsizetype i = 0;
    QString sign;
    if (i < v.size() && (v.at(i) == u'-' || v.at(i) == u'+'))
        sign = v.at(i++) == u'-' ? QStringLiteral("-") : QString();
    QString digits;
    qsizetype point = -1;
    for (; i < v.size() && (v.at(i).isDigit() || (v.at(i) == u'.' && point < 0)); ++i) {
        if (v.at(i) == u'.')
            point = digits.size();
        else
            digits += v.at(i);
    }
    if (digits.isEmpty())
        return v;
    if (point < 0)
        point = digits.size();
    if (i < v.size() && (v.at(i) == u'e' || v.at(i) == u'E')) {
        bool ok = false;
        const int exponent = v.mid(i + 1).toInt(&ok);
        if (!ok)
            return v;
        if (exponent > 40)
            return {}; // more digits than any run the pattern takes
        point += exponent;
        i = v.size();
    }
    if (i != v.size())
        return v;
    if (point <= 0)
        return QStringLiteral("0");
    QString whole = digits.left(point);
    if (point > digits.size())
        whole += QString(point - digits.size(), u'0');
    qsizetype zeros = 0;
    while (zeros + 1 < whole.size() && whole.at(zeros) == u'0')
        ++zeros;
    return sign + whole.mid(zeros);
}

// One worksheet's cells, in the sheet's order, into the collector.
void readSheet(Part &part, const SharedStrings &shared, const QList<bool> &dates, Collector &collect)
{
    enum class Kind { number, shared, text, none };
    bool inData = false;
    bool inCell = false;
    bool inValue = false;
    Kind kind = Kind::none;
    bool date = false;
    bool formula = false;
    QString value;
    StringItem inlineString("is");
    qint64 rows = 0;
    for (auto token = part.next(); token != Part::done; token = part.next()) {
        if (!inCell) {
            if (token == Part::start) {
                const QByteArrayView name = part.tag();
                if (is(name, "sheetData")) {
                    inData = true;
                } else if (inData && is(name, "row") && ++rows > kSheetRows) {
                    refuse(QStringLiteral("الورقة %1 فيها صفوف أكثر مما تسعه ورقة إكسل (%2)")
                               .arg(named(part.entry()))
                               .arg(kSheetRows));
                } else if (inData && is(name, "c")) {
                    const QByteArrayView t = part.rawAttribute("t");
                    kind = t.isEmpty() || is(t, "n")            ? Kind::number
                           : is(t, "s")                         ? Kind::shared
                           : is(t, "str") || is(t, "inlineStr") ? Kind::text
                                                                : Kind::none; // booleans, errors, ISO dates
                    const QByteArrayView style = part.rawAttribute("s");
                    qsizetype at = 0;
                    for (const char c : style)
                        at = c >= '0' && c <= '9' && at < dates.size() ? at * 10 + (c - '0') : dates.size();
                    date = at < dates.size() && dates.at(at);
                    formula = false;
                    value.clear();
                    inlineString.text.clear();
                    inCell = true;
                }
            } else if (token == Part::end && is(part.tag(), "sheetData")) {
                inData = false;
            }
            continue;
        }
        // Inside a cell: its value, its inline string. A formula's cell is
        // worked out, never typed: neither its text nor its result (a sum of
        // amounts, a date) is an account or a wrong number.
        inlineString.take(part, token);
        if (token == Part::text) {
            if (inValue) {
                if (value.isEmpty())
                    value = part.characters();
                else
                    value += part.characters();
                if (value.size() > kMaxCell)
                    refuse(QStringLiteral("في الورقة %1 خلية أطول مما تسعه خلية إكسل").arg(named(part.entry())));
            }
            continue;
        }
        const QByteArrayView name = part.tag();
        if (token == Part::start && is(name, "f")) {
            formula = true;
        } else if (is(name, "v")) {
            inValue = token == Part::start;
        } else if (token == Part::end && is(name, "c")) {
            inCell = false;
            switch (formula ? Kind::none : kind) {
            case Kind::number:
                if (!date)
                    collect.text(wholeNumber(value));
                break;
            case Kind::shared: {
                bool ok = false;
                const QString index = value.trimmed();
                const qsizetype at = index.toLongLong(&ok);
                if (!index.isEmpty() && (!ok || !shared.use(at, collect)))
                    refuse(QStringLiteral("في الورقة %1 خلية تشير إلى نص مشترك غير موجود (%2)")
                               .arg(named(part.entry()), index.left(20)));
                break;
            }
            case Kind::text:
                collect.text(inlineString.text.isEmpty() ? value : inlineString.text);
                break;
            case Kind::none:
                break;
            }
        }
    }
}

} // namespace

RegisterFile RegisterFile::xlsx(const QByteArray &bytes)
{
    if (bytes.size() > kMaxBytes)
        throw RepoError(
            QStringLiteral("الملف أكبر مما يحتاجه سجل حسابات (أكثر من %1 ميغابايت)").arg(mebibytes(kMaxBytes)));
    int error = 0;
    const std::unique_ptr<zip::Reader> archive = zip::reader(bytes, kBounds, &error);
    if (!archive)
        throw FormatError(QStringLiteral("تعذّر فتح الملف كأرشيف مضغوط (رمز الخطأ %1)").arg(error));

    qsizetype sharedAt = -1;
    qsizetype stylesAt = -1;
    QList<qsizetype> sheets;
    const QList<zip::Listed> &entries = archive->entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString &name = entries.at(i).name;
        if (name == "xl/sharedStrings.xml"_L1 && sharedAt < 0)
            sharedAt = i;
        else if (name == "xl/styles.xml"_L1 && stylesAt < 0)
            stylesAt = i;
        else if (name.startsWith("xl/worksheets/"_L1) && name.endsWith(".xml"_L1))
            sheets.append(i);
    }
    if (sharedAt < 0 && sheets.isEmpty())
        throw FormatError(QStringLiteral("الملف ليس ملف إكسل"));

    // The sheets point into the styles and the shared strings, wherever
    // the archive keeps them: those two are read first.
    QList<bool> dates;
    if (stylesAt >= 0) {
        Part part(*archive, stylesAt);
        dates = dateStyles(part);
    }
    SharedStrings shared;
    if (sharedAt >= 0) {
        Part part(*archive, sharedAt);
        shared.read(part);
    }
    Collector collect(kMaxNumbers);
    for (const qsizetype i : sheets) {
        Part part(*archive, i);
        readSheet(part, shared, dates, collect);
    }
    return std::move(collect.file);
}

namespace {

struct Parsed
{
    RegisterFile file;
    std::optional<QString> error;
    bool format = false; // the error says the bytes are no workbook
};

} // namespace

QCoro::Task<RegisterFile> RegisterFile::xlsxInBackground(QByteArray bytes)
{
    // The worker hands back a value, never an exception: QtConcurrent would
    // turn a foreign exception into QUnhandledException and lose its text.
    QFuture<Parsed> future = QtConcurrent::run([bytes = std::move(bytes)]() {
        Parsed parsed;
        try {
            parsed.file = RegisterFile::xlsx(bytes);
        } catch (const FormatError &e) {
            parsed.error = e.message();
            parsed.format = true;
        } catch (const RepoError &e) {
            parsed.error = e.message();
        } catch (const std::exception &e) {
            parsed.error = QStringLiteral("تعذّر قراءة الملف");
        }
        return parsed;
    });
    Parsed parsed = co_await future;
    if (parsed.error && parsed.format)
        throw FormatError(*parsed.error);
    if (parsed.error)
        throw RepoError(*parsed.error);
    co_return std::move(parsed.file);
}

std::optional<QString> RegisterFile::mainPrefix() const
{
    if (accounts.isEmpty())
        return std::nullopt;
    QHash<QString, int> counts;
    QStringList order;
    for (const QString &a : accounts) {
        const QString prefix = a.left(6);
        auto it = counts.find(prefix);
        if (it == counts.end()) {
            counts.insert(prefix, 1);
            order.append(prefix);
        } else {
            ++*it;
        }
    }
    QString best = order.first();
    for (const QString &p : order) {
        if (counts.value(p) > counts.value(best))
            best = p;
    }
    return best;
}

QList<RegisterRange> RegisterFile::ranges() const
{
    QList<QString> order;
    QHash<QString, QList<int>> serials;
    for (const QString &a : accounts) {
        const auto [prefix, serial] = registerOf(a);
        auto it = serials.find(prefix);
        if (it == serials.end()) {
            order.append(prefix);
            it = serials.insert(prefix, {});
        }
        it->append(serial);
    }
    const std::optional<QString> main = mainPrefix();

    QList<RegisterRange> out;
    for (const QString &prefix : order) {
        QList<int> list = serials.value(prefix);
        std::sort(list.begin(), list.end());
        const bool stray = prefix != main && list.size() <= 10;
        for (qsizetype i = 0; i < list.size();) {
            qsizetype j = i;
            if (!stray) {
                while (j + 1 < list.size() && list[j + 1] == list[j] + 1)
                    ++j;
            }
            out.append(RegisterRange{prefix, list[i], list[j], stray});
            i = j + 1;
        }
    }
    return out;
}

QStringList RegisterFile::wrongSystem(bool overruns) const
{
    QStringList out;
    for (const QString &a : accounts) {
        if (isOverrunsAccount(a) != overruns)
            out.append(a);
    }
    return out;
}

} // namespace registry
