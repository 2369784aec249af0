#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// Register workbooks for the register reader's tests and benchmarks.
namespace register_workbooks {

inline constexpr char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
inline constexpr char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// The check digit of an eleven-digit body, the long way round.
char checkDigit(const char *body);
// The twelve-digit account of a register prefix and serial.
QByteArray account(const char *prefix, int serial);

// A real ZIP archive in memory (QuaZip, as the program's module reads it).
QByteArray zipOf(const QList<std::pair<QString, QByteArray>> &entries);
// A worksheet part around its rows; rootExtra goes on the root element.
QByteArray worksheet(const QByteArray &rows, const QByteArray &rootExtra = {});
QByteArray sharedStrings(const QList<QByteArray> &items);
// Cell styles: 0 General, 1 built-in 22 (m/d/yy h:mm), 2 a custom
// date-time, 3 a custom number with a quoted "d" and a colour, 4 built-in 14.
QByteArray styles();

// A raw deflate stream and the entry it makes, built by hand so that sizes,
// checksums and methods can be what a hostile file says.
struct Raw
{
    QByteArray name;
    quint16 method = 8;
    QByteArray stored;
    quint32 crc = 0;
    quint64 size = 0;
};

Raw deflated(const QByteArray &name, const QByteArray &data);
// A sheet of `mebibytes` MiB of blanks between its start and its end: what
// a ZIP bomb looks like, a thousand times smaller stored.
Raw blankSheet(const QByteArray &name, qint64 mebibytes);
// A ZIP archive as its format lays it out (sizes below 4 GiB).
QByteArray rawZip(const QList<Raw> &entries);

// A full sheet: 1,048,576 rows of an account, a name in the shared strings
// and an amount, as a register of that size is written.
QByteArray fullSheetWorkbook();

} // namespace register_workbooks
