#include "data/records/registry.h"

#include "core/format.h"

#include "core/zip.h"

#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>


#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace registry {

namespace {

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The whitespace class of the register pattern: ASCII white space only, as
// the accounts themselves are ASCII digits.
bool isPatternSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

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

bool isOverrunsAccount(const QString &account) { return account.startsWith(QLatin1String("959")); }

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
template<typename Hit>
void scan(const QString &cell, Hit &&hit)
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

QString named(const QString &part) { return format::isolate(part); }

QString mebibytes(qint64 bytes) { return QString::number(bytes >> 20); }

[[noreturn]] void refuse(const QString &why) { throw RepoError(why); }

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

// One XML part of the workbook read as a stream: the entry inflated a chunk
// at a time into the XML reader, which never holds more than a chunk and the
// token it is on.
class Part
{
public:
    Part(zip::Reader &archive, qsizetype index)
        : m_archive(archive)
        , m_name(archive.entries().at(index).name)
    {
        if (!m_archive.open(index))
            stopped(m_archive.stop(), m_name);
        m_chunk.resize(kChunk);
    }

    const QString &name() const { return m_name; }

    // The next token; EndDocument at the part's end. Throws at a bound, a
    // damaged entry and malformed XML.
    QXmlStreamReader::TokenType next()
    {
        for (;;) {
            const QXmlStreamReader::TokenType token = xml.readNext();
            if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !m_ended) {
                feed();
                continue;
            }
            if (xml.hasError())
                refuse(QStringLiteral("بنية الجزء %1 تالفة (السطر %2): ليس ملفاً كتبه برنامج جداول")
                           .arg(named(m_name))
                           .arg(xml.lineNumber()));
            if (token == QXmlStreamReader::StartElement && ++m_depth > kMaxDepth)
                refuse(QStringLiteral("الجزء %1 متداخل أعمق مما تكتبه برامج الجداول").arg(named(m_name)));
            if (token == QXmlStreamReader::EndElement)
                --m_depth;
            if (token == QXmlStreamReader::EndDocument)
                drain();
            return token;
        }
    }

    QXmlStreamReader xml;

private:
    void feed()
    {
        const qint64 n = m_archive.read(m_chunk.data(), m_chunk.size());
        if (n < 0)
            stopped(m_archive.stop(), m_name);
        if (n == 0) {
            m_ended = true;
            // Without more data the reader reports the part's end, or that
            // the document is cut short.
            xml.addData(utf8(std::exchange(m_carry, {})));
            return;
        }
        for (qint64 i = 0; i < n; ++i) {
            const char c = m_chunk.at(i);
            if (c == '<' || c == '>')
                m_run = 0;
            else if (++m_run > kMaxRun)
                refuse(QStringLiteral("الجزء %1 فيه نص أو وسم أطول مما تكتبه برامج الجداول").arg(named(m_name)));
        }
        // Whole characters only, so that each piece is checked alone: a
        // sequence cut by the chunk waits for the next one.
        QByteArray piece = m_carry + QByteArray(m_chunk.constData(), n);
        qsizetype cut = piece.size();
        for (qsizetype back = 1; back <= 3 && back <= piece.size(); ++back) {
            const uchar c = uchar(piece.at(piece.size() - back));
            if ((c & 0xc0) == 0x80)
                continue;
            const int length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
            if (length > back)
                cut = piece.size() - back;
            break;
        }
        m_carry = piece.mid(cut);
        piece.truncate(cut);
        xml.addData(utf8(piece));
    }

    // What follows the document is read to the entry's end, unparsed, for
    // its checksum: a part is only read once its checksum is right.
    void drain()
    {
        while (!m_ended) {
            const qint64 n = m_archive.read(m_chunk.data(), m_chunk.size());
            if (n < 0)
                stopped(m_archive.stop(), m_name);
            m_ended = n == 0;
        }
    }

    // Malformed UTF-8 is read with replacement characters, as a spreadsheet
    // program shows it, never as a reason to lose the part.
    static QByteArray utf8(const QByteArray &piece)
    {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(piece);
        return decoder.hasError() ? text.toUtf8() : piece;
    }

    zip::Reader &m_archive;
    QString m_name;
    QByteArray m_chunk;
    QByteArray m_carry; // the start of a character the next chunk ends
    qsizetype m_run = 0;
    int m_depth = 0;
    bool m_ended = false;
};

bool is(QStringView name, QLatin1StringView what) { return name == what; }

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

bool builtInDate(int id) { return (id >= 14 && id <= 22) || (id >= 45 && id <= 47); }

// Which cell styles (the s attribute, an index into cellXfs) show a date.
QList<bool> dateStyles(Part &part)
{
    QHash<int, bool> custom;
    QList<bool> styles;
    bool inCellXfs = false;
    for (auto token = part.next(); token != QXmlStreamReader::EndDocument; token = part.next()) {
        const QStringView name = part.xml.name();
        if (token == QXmlStreamReader::StartElement) {
            const QXmlStreamAttributes a = part.xml.attributes();
            if (is(name, "numFmt"_L1))
                custom.insert(a.value("numFmtId"_L1).toInt(), dateFormat(a.value("formatCode"_L1)));
            else if (is(name, "cellXfs"_L1))
                inCellXfs = true;
            else if (inCellXfs && is(name, "xf"_L1)) {
                const int id = a.value("numFmtId"_L1).toInt();
                styles.append(custom.contains(id) ? custom.value(id) : builtInDate(id));
            }
        } else if (token == QXmlStreamReader::EndElement && is(name, "cellXfs"_L1)) {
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
    explicit StringItem(QLatin1StringView root)
        : m_root(root)
    {
    }

    // Takes the token when it belongs to an item; true at the item's end.
    bool take(Part &part, QXmlStreamReader::TokenType token)
    {
        const QStringView name = part.xml.name();
        if (token == QXmlStreamReader::StartElement) {
            if (is(name, m_root)) {
                m_in = true;
                text.clear();
            } else if (m_in && is(name, "rPh"_L1)) {
                m_phonetic = true;
            } else if (m_in && !m_phonetic && is(name, "t"_L1)) {
                m_inText = true;
            }
        } else if (token == QXmlStreamReader::Characters && m_inText) {
            text += part.xml.text();
            if (text.size() > kMaxCell)
                refuse(QStringLiteral("في الجزء %1 نص أطول مما تسعه خلية إكسل").arg(named(part.name())));
        } else if (token == QXmlStreamReader::EndElement) {
            if (is(name, "t"_L1)) {
                m_inText = false;
            } else if (is(name, "rPh"_L1)) {
                m_phonetic = false;
            } else if (m_in && is(name, m_root)) {
                m_in = false;
                return true;
            }
        }
        return false;
    }

    QString text;

private:
    QLatin1StringView m_root;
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
        StringItem item("si"_L1);
        for (auto token = part.next(); token != QXmlStreamReader::EndDocument; token = part.next()) {
            if (!item.take(part, token))
                continue;
            const qsizetype before = runs.size();
            scan(item.text, [this](const QString &run, bool star) { runs.append({run, star}); });
            if (runs.size() > kMaxNumbers)
                refuse(QStringLiteral("في الجزء %1 أرقام أكثر مما يحمله سجل حسابات").arg(named(part.name())));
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
    StringItem inline_("is"_L1);
    qint64 rows = 0;
    for (auto token = part.next(); token != QXmlStreamReader::EndDocument; token = part.next()) {
        const QStringView name = part.xml.name();
        if (!inCell) {
            if (token == QXmlStreamReader::StartElement) {
                if (is(name, "sheetData"_L1)) {
                    inData = true;
                } else if (inData && is(name, "row"_L1) && ++rows > kSheetRows) {
                    refuse(QStringLiteral("الورقة %1 فيها صفوف أكثر مما تسعه ورقة إكسل (%2)")
                               .arg(named(part.name()))
                               .arg(kSheetRows));
                } else if (inData && is(name, "c"_L1)) {
                    const QXmlStreamAttributes a = part.xml.attributes();
                    const QStringView t = a.value("t"_L1);
                    kind = t.isEmpty() || t == "n"_L1             ? Kind::number
                         : t == "s"_L1                            ? Kind::shared
                         : t == "str"_L1 || t == "inlineStr"_L1   ? Kind::text
                                                                  : Kind::none; // booleans, errors, ISO dates
                    const qsizetype style = a.value("s"_L1).toLongLong();
                    date = style >= 0 && style < dates.size() && dates.at(style);
                    formula = false;
                    value.clear();
                    inline_.text.clear();
                    inCell = true;
                }
            } else if (token == QXmlStreamReader::EndElement && is(name, "sheetData"_L1)) {
                inData = false;
            }
            continue;
        }
        // Inside a cell: its value, its inline string. A formula's cell is
        // worked out, never typed: neither its text nor its result (a sum of
        // amounts, a date) is an account or a wrong number.
        inline_.take(part, token);
        if (token == QXmlStreamReader::StartElement && is(name, "f"_L1)) {
            formula = true;
        } else if (token == QXmlStreamReader::StartElement && is(name, "v"_L1)) {
            inValue = true;
        } else if (token == QXmlStreamReader::Characters && inValue) {
            value += part.xml.text();
            if (value.size() > kMaxCell)
                refuse(QStringLiteral("في الورقة %1 خلية أطول مما تسعه خلية إكسل").arg(named(part.name())));
        } else if (token == QXmlStreamReader::EndElement && is(name, "v"_L1)) {
            inValue = false;
        } else if (token == QXmlStreamReader::EndElement && is(name, "c"_L1)) {
            inCell = false;
            switch (formula ? Kind::none : kind) {
            case Kind::number:
                if (!date)
                    collect.text(wholeNumber(value));
                break;
            case Kind::shared: {
                bool ok = false;
                const qsizetype index = value.trimmed().toLongLong(&ok);
                if (!value.trimmed().isEmpty() && (!ok || !shared.use(index, collect)))
                    refuse(QStringLiteral("في الورقة %1 خلية تشير إلى نص مشترك غير موجود (%2)")
                               .arg(named(part.name()), value.left(20)));
                break;
            }
            case Kind::text:
                collect.text(inline_.text.isEmpty() ? value : inline_.text);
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
        throw RepoError(QStringLiteral("الملف أكبر مما يحتاجه سجل حسابات (أكثر من %1 ميغابايت)").arg(mebibytes(kMaxBytes)));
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
