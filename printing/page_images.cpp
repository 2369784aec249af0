/*
 * Turns painted pages into small PNG files and binds PNGs into a PDF. encode() lays the page over
 * white, counts its colours and picks a palette, grey or RGB coding; the chosen writer builds rows
 * that png() compresses and frames as chunks. pdf() goes the other way: parse() takes each PNG
 * apart, and if embeddable() accepts it the compressed rows enter the PDF untouched, otherwise Qt
 * decodes the image and encode() writes it anew. The CRC table is the one piece of shared state.
 */
#include "printing/page_images.h"

#include "data/store/repo_error.h"

#include <QHash>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>

namespace page_images {

namespace {

// ---- PNG writing ---------------------------------------------------------------------

const std::array<quint32, 256> &crcTable()
{
    // One entry for each byte value: its remainder after eight shifts by the reflected CRC-32
    // polynomial. The local static is built once even when several threads encode pages together,
    // and is only read afterwards.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// Returns the running register, not the finished CRC: callers flip it with 0xFFFFFFFF, both to
// write a chunk and to check one.
quint32 crc(const char *data, qsizetype n, quint32 c = 0xFFFFFFFFu)
{
    const auto &t = crcTable();
    for (qsizetype i = 0; i < n; ++i)
        c = t[(c ^ quint8(data[i])) & 0xFF] ^ (c >> 8);
    return c;
}

// Highest byte first, as PNG stores its lengths, sizes and CRCs: 300 becomes 00 00 01 2C.
void put32(QByteArray &out, quint32 v)
{
    out.append(char(v >> 24));
    out.append(char(v >> 16));
    out.append(char(v >> 8));
    out.append(char(v));
}

quint32 get32(const char *p)
{
    // Each char goes through quint8 first, since a negative char would spread its sign over the
    // higher bytes. The caller makes sure that four bytes are there.
    return (quint32(quint8(p[0])) << 24) | (quint32(quint8(p[1])) << 16) | (quint32(quint8(p[2])) << 8) |
           quint32(quint8(p[3]));
}

void chunk(QByteArray &out, const char type[4], const QByteArray &data)
{
    put32(out, quint32(data.size()));
    // The CRC covers the type and the data but not the length, so the start is taken after the
    // length is written.
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    put32(out, crc(out.constData() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

// The zlib stream of `raw` (qCompress puts the length in front of it).
QByteArray zlib(const QByteArray &raw)
{
    QByteArray z = qCompress(raw, 6);
    z.remove(0, 4);
    return z;
}

// `filteredRows` must already have a filter-type byte in front of each row. `palette` matters for
// colour type 3 only, its entries in the order the pixel indices mean.
QByteArray png(int width, int height, int colourType, int bitDepth, const QList<QRgb> &palette,
               const QByteArray &filteredRows)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    put32(ihdr, quint32(width));
    put32(ihdr, quint32(height));
    ihdr.append(char(bitDepth));
    ihdr.append(char(colourType));
    ihdr.append(char(0)); // deflate
    ihdr.append(char(0)); // adaptive filtering
    ihdr.append(char(0)); // not interlaced
    chunk(out, "IHDR", ihdr);
    // PNG requires the palette before the first IDAT chunk.
    if (colourType == 3) {
        QByteArray plte;
        for (QRgb c : palette) {
            plte.append(char(qRed(c)));
            plte.append(char(qGreen(c)));
            plte.append(char(qBlue(c)));
        }
        chunk(out, "PLTE", plte);
    }
    chunk(out, "IDAT", zlib(filteredRows));
    chunk(out, "IEND", QByteArray());
    return out;
}

// Rows of `bytes` bytes each, PNG filter "Up" (each byte less the one above):
// rules and repeated lines of a table become zeros.
QByteArray upFiltered(const QImage &image, int bytes, const std::function<void(int, uchar *)> &row)
{
    QByteArray out;
    out.resize(qsizetype(image.height()) * (bytes + 1));
    // Zeros are what PNG assumes above the first row, so that row is stored unchanged.
    QByteArray previous(bytes, 0), current(bytes, 0);
    char *o = out.data();
    for (int y = 0; y < image.height(); ++y) {
        // After the swap below `current` holds an older row, so the callback has to write every
        // byte.
        row(y, reinterpret_cast<uchar *>(current.data()));
        *o++ = 2;
        // The difference wraps modulo 256 and the reader's sum wraps back: 10 under 250 is stored
        // as 16, and 250 + 16 = 266 gives 10 again.
        for (int i = 0; i < bytes; ++i)
            *o++ = char(quint8(current[i]) - quint8(previous[i]));
        std::swap(previous, current);
    }
    return out;
}

// Rows with no filter: for palette indices, whose differences mean nothing.
QByteArray unfiltered(const QImage &image, int bytes, const std::function<void(int, uchar *)> &row)
{
    QByteArray out;
    out.resize(qsizetype(image.height()) * (bytes + 1));
    char *o = out.data();
    for (int y = 0; y < image.height(); ++y) {
        *o++ = 0;
        row(y, reinterpret_cast<uchar *>(o));
        o += bytes;
    }
    return out;
}

// ---- choosing a palette --------------------------------------------------------------

int distance2(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

struct Counted
{
    QRgb colour;
    qint64 count;
};

// At most `k` colours such that every colour of the page is within `shift`
// of one of them, or nothing. The page's main colours (its inks and fills)
// come in as they are; then the colour furthest from the palette so far joins,
// until every colour is near enough: the largest shift is what the eye would
// see, so that is what the choice keeps small.
QList<QRgb> paletteOf(const QList<Counted> &colours, qint64 pixels, int k, int shift)
{
    QList<QRgb> palette;
    // nearest[i] is the squared distance from colour i to its closest palette entry so far. A new
    // entry can only lower it, so one pass in add() keeps it right.
    QList<int> nearest(colours.size(), std::numeric_limits<int>::max());
    const auto add = [&](QRgb c) {
        palette.append(c);
        for (qsizetype i = 0; i < colours.size(); ++i)
            nearest[i] = std::min(nearest[i], distance2(colours[i].colour, c));
    };
    for (const Counted &c : colours) { // by count, most first
        // Main colours get at most half the palette and must each cover 1/200 of the page: with k
        // = 16 up to 8 of them, each with at least 5,000 of 1,000,000 pixels. Stopping at the
        // first small count relies on the list being sorted.
        if (palette.size() >= k / 2 || c.count * 200 < pixels)
            break;
        add(c.colour);
    }
    // Distances are compared squared: a shift of 30 gives 900, so a colour off by (20, 20, 10),
    // also 900, is still near enough.
    const int limit = shift * shift;
    while (true) {
        qsizetype furthest = -1;
        for (qsizetype i = 0; i < colours.size(); ++i)
            if (nearest[i] > limit && (furthest < 0 || nearest[i] > nearest[furthest]))
                furthest = i;
        // Tested before the size, so a palette of exactly k entries that covers every colour is
        // accepted. The empty list below tells encode() to try its next coding.
        if (furthest < 0)
            return palette;
        if (palette.size() >= k)
            return {};
        add(colours[furthest].colour);
    }
}

int nearestIndex(const QList<QRgb> &palette, QRgb c)
{
    int best = 0, bestD = std::numeric_limits<int>::max();
    for (int i = 0; i < palette.size(); ++i) {
        const int d = distance2(palette[i], c);
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

// Takes at most 256 entries, since an index is kept in a uchar.
QByteArray paletted(const QImage &page, const QList<QRgb> &palette)
{
    // Each colour of the page is looked up once; runs of one colour (most of
    // a page is white) reuse the last answer.
    QHash<QRgb, uchar> index;
    index.reserve(1024);
    const auto indexOf = [&](QRgb c) {
        auto it = index.constFind(c);
        if (it == index.constEnd())
            it = index.insert(c, uchar(nearestIndex(palette, c)));
        return *it;
    };
    const int w = page.width();
    const bool four = palette.size() <= 16;
    // At 4 bits two pixels share a byte and an odd width rounds up: 5 pixels take 3 bytes.
    const int bytes = four ? (w + 1) / 2 : w;
    const QByteArray rows = unfiltered(page, bytes, [&](int y, uchar *out) {
        const QRgb *line = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        // Differs from the first pixel in the lowest blue bit, so that pixel is looked up rather
        // than taken for index 0.
        QRgb last = line[0] ^ 1;
        uchar lastIndex = 0;
        // The half bytes are ORed in below and the buffer is not cleared beforehand, so each row
        // has to start from zeros.
        if (four)
            std::memset(out, 0, size_t(bytes));
        for (int x = 0; x < w; ++x) {
            const QRgb c = line[x] | 0xFF000000u;
            if (c != last) {
                last = c;
                lastIndex = indexOf(c);
            }
            // The left pixel takes the high half: indices 3 and 10 give 0x3A.
            if (four)
                out[x / 2] |= (x % 2) ? lastIndex : uchar(lastIndex << 4);
            else
                out[x] = lastIndex;
        }
    });
    return png(w, page.height(), 3, four ? 4 : 8, palette, rows);
}

// With `grey` set only the red channel is stored, which is exact just because encode() has found
// all three channels equal.
QByteArray lossless(const QImage &page, bool grey)
{
    const int w = page.width();
    const QByteArray rows = upFiltered(page, grey ? w : 3 * w, [&](int y, uchar *out) {
        const QRgb *line = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (grey) {
                out[x] = uchar(qRed(line[x]));
            } else {
                out[3 * x] = uchar(qRed(line[x]));
                out[3 * x + 1] = uchar(qGreen(line[x]));
                out[3 * x + 2] = uchar(qBlue(line[x]));
            }
        }
    });
    return png(w, page.height(), grey ? 0 : 2, 8, {}, rows);
}

// The result is RGB32 on both paths, which the casts of scan lines to QRgb depend on.
QImage opaque(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter p(&out);
    p.drawImage(0, 0, image);
    p.end();
    return out;
}

// ---- reading PNG ---------------------------------------------------------------------

struct Png
{
    // colourType -1 marks bytes that are no usable PNG; parse() returns this default on every
    // failure.
    int width = 0, height = 0, bitDepth = 0, colourType = -1, interlace = 0;
    bool transparency = false;
    QByteArray palette; // RGB triples
    QByteArray data;    // the IDAT chunks joined: one zlib stream
};

// The chunks of a PNG, or a Png with colourType -1 when it is not one.
Png parse(const QByteArray &bytes)
{
    Png png;
    if (bytes.size() < 8 || std::memcmp(bytes.constData(), "\x89PNG\r\n\x1a\n", 8) != 0)
        return png;
    qsizetype at = 8;
    bool ended = false;
    // Twelve bytes is the smallest chunk: length, type and CRC, four each, with no data.
    while (at + 12 <= bytes.size()) {
        const quint32 length = get32(bytes.constData() + at);
        // Tested before the data and CRC are read, so a length that runs past the end rejects the
        // file.
        if (length > quint32(bytes.size() - at - 12))
            return Png{};
        const QByteArray type = bytes.mid(at + 4, 4);
        const char *data = bytes.constData() + at + 8;
        if ((crc(bytes.constData() + at + 4, qsizetype(length) + 4) ^ 0xFFFFFFFFu) != get32(data + length))
            return Png{};
        if (type == "IHDR" && length == 13) {
            png.width = int(get32(data));
            png.height = int(get32(data + 4));
            png.bitDepth = quint8(data[8]);
            png.colourType = quint8(data[9]);
            png.interlace = quint8(data[12]);
            if (quint8(data[10]) != 0 || quint8(data[11]) != 0)
                return Png{};
        } else if (type == "PLTE") {
            png.palette = QByteArray(data, length);
        } else if (type == "tRNS") {
            // Only noted, because the PDF image written here carries no transparency; embeddable()
            // refuses it and the page is laid over white.
            png.transparency = true;
        } else if (type == "IDAT") {
            png.data.append(data, length);
        } else if (type == "IEND") {
            ended = true;
            break;
        }
        at += qsizetype(length) + 12;
    }
    // A width or height beyond the int range has turned negative and is refused here, as is a file
    // that ends before IEND.
    if (!ended || png.width <= 0 || png.height <= 0 || png.data.isEmpty())
        return Png{};
    return png;
}

// A PNG whose rows a PDF reader can inflate and unfilter as they are.
bool embeddable(const Png &p)
{
    if (p.interlace != 0 || p.transparency)
        return false;
    switch (p.colourType) {
    case 0: return p.bitDepth == 1 || p.bitDepth == 2 || p.bitDepth == 4 || p.bitDepth == 8;
    case 2: return p.bitDepth == 8;
    case 3:
        // The palette may not hold more entries than the bits can address: 4 bits allow 16
        // entries, 48 bytes.
        return (p.bitDepth == 1 || p.bitDepth == 2 || p.bitDepth == 4 || p.bitDepth == 8) && !p.palette.isEmpty() &&
               p.palette.size() % 3 == 0 && p.palette.size() / 3 <= (1 << p.bitDepth);
    default: return false;
    }
}

QByteArray hex(const QByteArray &bytes) { return bytes.toHex().toUpper(); }

} // namespace

// Cheaper codings come first: up to 16 exact colours, 16 approximate ones, exact grey, 256
// colours, then full RGB.
QByteArray encode(const QImage &source)
{
    if (source.isNull())
        throw RepoError(QStringLiteral("تعذّر ترميز صفحة الكشف: الصفحة فارغة"));
    const QImage page = opaque(source);

    // The page's colours and how many pixels each covers.
    QHash<QRgb, qint64> counts;
    constexpr qsizetype tooMany = 20000; // past this the page is a picture, not ink on paper
    const int w = page.width();
    for (int y = 0; y < page.height() && counts.size() <= tooMany; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        int x = 0;
        while (x < w) {
            const QRgb c = line[x] | 0xFF000000u;
            int run = 1;
            while (x + run < w && (line[x + run] | 0xFF000000u) == c)
                ++run;
            counts[c] += run;
            x += run;
        }
    }
    bool grey = true;
    QList<Counted> colours;
    colours.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        colours.append({it.key(), it.value()});
        grey = grey && qRed(it.key()) == qGreen(it.key()) && qGreen(it.key()) == qBlue(it.key());
    }
    // Counting may have stopped partway down the page, so the counts and `grey` can be incomplete;
    // returning here keeps them from being used.
    if (colours.size() > tooMany)
        return lossless(page, false);
    // Most pixels first; equal counts by colour, so a page always codes the same.
    std::sort(colours.begin(), colours.end(), [](const Counted &a, const Counted &b) {
        return a.count != b.count ? a.count > b.count : a.colour < b.colour;
    });
    const qint64 pixels = qint64(page.width()) * page.height();
    if (colours.size() <= 16) {
        QList<QRgb> exact;
        for (const Counted &c : colours)
            exact.append(c.colour);
        return paletted(page, exact);
    }
    if (const QList<QRgb> p = paletteOf(colours, pixels, 16, maxShift16); !p.isEmpty())
        return paletted(page, p);
    // Exact grey takes a byte a pixel, the same as a palette of 256, so a grey page gains nothing
    // from the next step.
    if (grey)
        return lossless(page, true);
    // With 256 colours or fewer a shift of 0 keeps each one exactly and always succeeds; from 257
    // on, some entries must serve their neighbours.
    if (const QList<QRgb> p = paletteOf(colours, pixels, 256, colours.size() <= 256 ? 0 : maxShift256);
        !p.isEmpty())
        return paletted(page, p);
    return lossless(page, false);
}

Coding codingOf(const QByteArray &bytes)
{
    const Png p = parse(bytes);
    return Coding{p.colourType, p.bitDepth, int(p.palette.size() / 3)};
}

QByteArray pdf(const QList<QByteArray> &pngs)
{
    // A4 in points; each page's image is drawn over all of it.
    constexpr const char *pageWidth = "595.2756";
    constexpr const char *pageHeight = "841.8898";

    QByteArray out("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    QList<qsizetype> offsets; // of objects 1.., in order
    // Records the byte offset where the object starts, for the cross-reference table, so it must
    // be called just before that object's bytes are appended.
    const auto begin = [&](int object) {
        while (offsets.size() < object)
            offsets.append(0);
        offsets[object - 1] = out.size();
        out += QByteArray::number(object) + " 0 obj\n";
    };
    // A document always has a page: with no images, one blank one.
    const int pages = std::max(1, int(pngs.size()));
    // 1 catalogue, 2 page tree, then for page i: 3+3i page, 4+3i contents, 5+3i image.
    begin(1);
    out += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    begin(2);
    out += "<< /Type /Pages /Count " + QByteArray::number(pages) + " /Kids [";
    for (int i = 0; i < pages; ++i)
        out += (i ? " " : "") + QByteArray::number(3 + 3 * i) + " 0 R";
    out += "] >>\nendobj\n";

    if (pngs.isEmpty()) {
        begin(3);
        out += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray(pageWidth) + " " + pageHeight +
               "] /Resources << >> >>\nendobj\n";
    }
    for (int i = 0; i < pngs.size(); ++i) {
        Png p = parse(pngs[i]);
        if (!embeddable(p)) {
            const QImage image = QImage::fromData(pngs[i]);
            if (image.isNull())
                throw RepoError(QStringLiteral("تعذّر قراءة الصفحة ") + QString::number(i + 1) +
                                QStringLiteral(" من الكشف"));
            // What encode() writes always meets embeddable(), so this second parse needs no test.
            p = parse(encode(image));
        }
        // The second PNG (i = 1) gets objects 6, 7 and 8.
        const int page = 3 + 3 * i;
        begin(page);
        out += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray(pageWidth) + " " + pageHeight +
               "] /Resources << /XObject << /Im0 " + QByteArray::number(page + 2) +
               " 0 R >> >> /Contents " + QByteArray::number(page + 1) + " 0 R >>\nendobj\n";
        // PDF draws an image into a unit square; this matrix stretches it to the page, whatever
        // its own proportions.
        const QByteArray draw = "q " + QByteArray(pageWidth) + " 0 0 " + pageHeight + " 0 0 cm /Im0 Do Q\n";
        begin(page + 1);
        out += "<< /Length " + QByteArray::number(draw.size()) + " >>\nstream\n" + draw + "endstream\nendobj\n";

        const int colours = p.colourType == 2 ? 3 : 1;
        QByteArray space;
        if (p.colourType == 3)
            space = "[/Indexed /DeviceRGB " + QByteArray::number(p.palette.size() / 3 - 1) + " <" + hex(p.palette) +
                    ">]";
        else
            space = p.colourType == 2 ? "/DeviceRGB" : "/DeviceGray";
        begin(page + 2);
        // Predictor 15 says that each row begins with its own filter byte, so both "Up" and
        // unfiltered rows decode. The reader works out the row length from Colors,
        // BitsPerComponent and Columns, so they must match the PNG: 5 pixels of 4 bits make 3
        // bytes after the filter byte.
        out += "<< /Type /XObject /Subtype /Image /Width " + QByteArray::number(p.width) + " /Height " +
               QByteArray::number(p.height) + " /ColorSpace " + space + " /BitsPerComponent " +
               QByteArray::number(p.bitDepth) + " /Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors " +
               QByteArray::number(colours) + " /BitsPerComponent " + QByteArray::number(p.bitDepth) +
               " /Columns " + QByteArray::number(p.width) + " >> /Length " + QByteArray::number(p.data.size()) +
               " >>\nstream\n";
        out += p.data;
        out += "\nendstream\nendobj\n";
    }

    const qsizetype xref = out.size();
    // Each entry has to be exactly 20 bytes, because readers find it by its number. The count
    // includes the free entry 0: one page makes 5 objects and a size of 6.
    out += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace page_images
