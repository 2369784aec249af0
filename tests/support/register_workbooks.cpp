// Register workbooks made for the tests and benchmarks of the register
// reader: parts as spreadsheet programs write them, archives laid out by
// hand where a hostile file says what it likes about sizes, checksums and
// methods, and a full sheet of 1,048,576 rows.
#include "register_workbooks.h"

#include <QBuffer>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace register_workbooks {

// The check digit of an eleven-digit body, the long way round.
char checkDigit(const char *body)
{
    for (char check = '0'; check <= '9'; ++check) {
        int sum = check - '0';
        for (int i = 0; i < 11; ++i) {
            int d = body[10 - i] - '0';
            if (i % 2 == 0)
                d = d * 2 > 9 ? d * 2 - 9 : d * 2;
            sum += d;
        }
        if (sum % 10 == 0)
            return check;
    }
    return '?';
}

QByteArray account(const char *prefix, int serial)
{
    QByteArray body = QByteArray(prefix) + QByteArray::number(serial).rightJustified(5, '0');
    return body + checkDigit(body.constData());
}

QByteArray zipOf(const QList<std::pair<QString, QByteArray>> &entries)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    EXPECT_TRUE(zip.open(QuaZip::mdCreate));
    for (const auto &[name, data] : entries) {
        QuaZipFile f(&zip);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly, QuaZipNewInfo(name)));
        f.write(data);
        f.close();
    }
    zip.close();
    return bytes;
}

QByteArray worksheet(const QByteArray &rows, const QByteArray &rootExtra)
{
    return kHead + QByteArray("<worksheet xmlns=\"") + kMain + "\"" + rootExtra + "><sheetData>" + rows +
           "</sheetData></worksheet>";
}

QByteArray sharedStrings(const QList<QByteArray> &items)
{
    QByteArray xml = kHead + QByteArray("<sst xmlns=\"") + kMain + "\">";
    for (const QByteArray &item : items)
        xml += "<si>" + item + "</si>";
    return xml + "</sst>";
}

// Cell styles: 0 General, 1 built-in 22 (m/d/yy h:mm), 2 a custom
// date-time, 3 a custom number with a quoted "d" and a colour, 4 built-in 14.
QByteArray styles()
{
    return kHead + QByteArray("<styleSheet xmlns=\"") + kMain +
           "\"><numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\\ hh:mm\"/>"
           "<numFmt numFmtId=\"165\" formatCode=\"[Red]#,##0&quot; dinar&quot;\"/></numFmts>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
           "<cellXfs count=\"5\"><xf numFmtId=\"0\"/><xf numFmtId=\"22\"/><xf numFmtId=\"164\"/>"
           "<xf numFmtId=\"165\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>";
}

namespace {

void put16(QByteArray &b, quint32 v)
{
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}
void put32(QByteArray &b, quint32 v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

class Deflater
{
public:
    Deflater()
    {
        m_z = {};
        deflateInit2(&m_z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    }
    ~Deflater() { deflateEnd(&m_z); }

    // The stream's bytes for `data`; after a full flush they never depend
    // on what came before, so the same output may be repeated.
    QByteArray push(const QByteArray &data, int flush)
    {
        QByteArray out;
        m_z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
        m_z.avail_in = uInt(data.size());
        char buffer[1 << 16];
        do {
            m_z.next_out = reinterpret_cast<Bytef *>(buffer);
            m_z.avail_out = sizeof buffer;
            deflate(&m_z, flush);
            out.append(buffer, qsizetype(sizeof buffer - m_z.avail_out));
        } while (m_z.avail_out == 0);
        return out;
    }

private:
    z_stream m_z;
};

} // namespace

Raw deflated(const QByteArray &name, const QByteArray &data)
{
    Deflater d;
    return {name, 8, d.push(data, Z_FINISH),
            quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()))),
            quint64(data.size())};
}

// A sheet of `mebibytes` MiB of blanks between its start and its end: what
// a ZIP bomb looks like, a thousand times smaller stored.
Raw blankSheet(const QByteArray &name, qint64 mebibytes)
{
    const QByteArray head = worksheet({}).replace("</sheetData></worksheet>", "");
    const QByteArray tail = "</sheetData></worksheet>";
    const QByteArray block(1 << 20, ' ');
    Deflater d;
    QByteArray stored = d.push(head, Z_FULL_FLUSH);
    const QByteArray once = d.push(block, Z_FULL_FLUSH);
    for (qint64 i = 0; i < mebibytes; ++i)
        stored += once;
    stored += d.push(tail, Z_FINISH);
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(head.constData()), uInt(head.size()));
    const uLong blockCrc = crc32(0, reinterpret_cast<const Bytef *>(block.constData()), uInt(block.size()));
    for (qint64 i = 0; i < mebibytes; ++i)
        crc = crc32_combine(crc, blockCrc, block.size());
    crc =
        crc32_combine(crc, crc32(0, reinterpret_cast<const Bytef *>(tail.constData()), uInt(tail.size())), tail.size());
    return {name, 8, stored, quint32(crc), quint64(head.size() + mebibytes * block.size() + tail.size())};
}

// A ZIP archive as its format lays it out (sizes below 4 GiB).
QByteArray rawZip(const QList<Raw> &entries)
{
    QByteArray out;
    QByteArray directory;
    for (const Raw &e : entries) {
        const quint32 offset = quint32(out.size());
        auto header = [&](QByteArray &b, bool central) {
            put32(b, central ? 0x02014b50 : 0x04034b50);
            if (central)
                put16(b, 20);
            put16(b, 20);
            put16(b, 0);
            put16(b, e.method);
            put16(b, 0);
            put16(b, 0x21);
            put32(b, e.crc);
            put32(b, quint32(e.stored.size()));
            put32(b, quint32(e.size));
            put16(b, quint32(e.name.size()));
            put16(b, 0);
            if (central) {
                put16(b, 0);
                put16(b, 0);
                put16(b, 0);
                put32(b, 0);
                put32(b, offset);
            }
            b += e.name;
        };
        header(out, false);
        out += e.stored;
        header(directory, true);
    }
    const quint32 start = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(entries.size()));
    put16(out, quint32(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, start);
    put16(out, 0);
    return out;
}

// A full sheet: 1,048,576 rows of an account, a name in the shared strings
// and an amount, as a register of that size is written.
QByteArray fullSheetWorkbook()
{
    constexpr int rows = 1'048'576;
    QByteArray sheet = worksheet({}).replace("</sheetData></worksheet>", "");
    sheet.reserve(rows * 110);
    char body[12];
    for (int r = 1; r <= rows; ++r) {
        std::snprintf(body, sizeof body, "5955%02d%05d", (r - 1) / 100000, (r - 1) % 100000);
        const QByteArray n = QByteArray::number(r);
        sheet += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + QByteArray(body, 11) + checkDigit(body) +
                 "</v></c><c r=\"B" + n + "\" t=\"s\"><v>" + QByteArray::number(r % 5000) + "</v></c><c r=\"C" + n +
                 "\" s=\"3\"><v>" + QByteArray::number(1000 + r % 7000) + "</v></c></row>";
    }
    sheet += "</sheetData></worksheet>";
    QList<QByteArray> names;
    for (int i = 0; i < 5000; ++i)
        names.append(QStringLiteral("<t>المشترك %1 — حي السلام</t>").arg(i).toUtf8());
    return zipOf({{"xl/worksheets/sheet1.xml", sheet},
                  {"xl/styles.xml", styles()},
                  {"xl/sharedStrings.xml", sharedStrings(names)}});
}

} // namespace register_workbooks
