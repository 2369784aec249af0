/*
 * Lays out the high-load amounts as a column of SheetLine widgets: a header, one line per row and
 * a totals line. Static functions turn the data into lists of cell texts, and every line gets the
 * same flex list, which is what keeps the columns aligned. The lists must therefore agree in
 * length: n headers, at least one, make n + 4 cells.
 */
#include "ui/sheets/high_load_table.h"

#include "core/format.h"
#include "core/theme.h"
#include "ui/sheets/sheet_line.h"
#include "ui/sheets/sheet_parts.h"

#include <QPainter>
#include <QVBoxLayout>

namespace ui {

QString cellMoney(qint64 amount)
{
    return amount == 0 ? QString() : format::money(amount);
}

// The position takes 1, the first header 5, each further header 2 and the three amounts 3 each.
// Three headers give 1, 5, 2, 2, 3, 3, 3.
QList<int> HighLoadTable::flexes(int headers)
{
    QList<int> out{1, 5};
    for (int i = 1; i < headers; ++i)
        out << 2;
    out << 3 << 3 << 3;
    return out;
}

QStringList HighLoadTable::headerCells(const QStringList &headers)
{
    return QStringList{QStringLiteral("ت")} + headers +
           QStringList{QStringLiteral("صناعي"), QStringLiteral("تجاري"), QStringLiteral("الكلي")};
}

// The row must bring as many texts as there are headers, or its amounts slip out of their columns.
QStringList HighLoadTable::rowCells(int position, const Row &row)
{
    const models::LoadSums &s = row.second;
    return QStringList{QString::number(position)} + row.first +
           QStringList{cellMoney(s.industrial), cellMoney(s.highCommercial), cellMoney(s.industrial + s.highCommercial)};
}

// The label stands under the first header and the other headers get blanks. Unlike the data rows,
// a total of 0 is written out.
QStringList HighLoadTable::totalCells(const QList<Row> &rows, int headers)
{
    qint64 industrial = 0, commercial = 0;
    for (const Row &r : rows) {
        industrial += r.second.industrial;
        commercial += r.second.highCommercial;
    }
    QStringList out{QString(), QStringLiteral("المجموع")};
    for (int i = 1; i < headers; ++i)
        out << QString();
    out << format::money(industrial) << format::money(commercial) << format::money(industrial + commercial);
    return out;
}

HighLoadTable::HighLoadTable(const QList<Row> &rows, const QStringList &headers, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HighLoadTable"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(0);
    const QList<int> flex = flexes(int(headers.size()));
    m_lines << new SheetLine(headerCells(headers), flex, true, false, nullptr, {}, this);
    col->addWidget(m_lines.last());
    col->addWidget(lineDivider(0, this));
    // The inner divider precedes each row but the first, so 3 rows get 2. Without rows the header
    // and a totals line of zeros remain.
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0)
            col->addWidget(lineDivider(16, this));
        m_lines << new SheetLine(rowCells(i + 1, rows.at(i)), flex, false, false, nullptr, {}, this);
        col->addWidget(m_lines.last());
    }
    col->addWidget(lineDivider(0, this));
    m_lines << new SheetLine(totalCells(rows, int(headers.size())), flex, true, false, nullptr, {}, this);
    col->addWidget(m_lines.last());
}

void HighLoadTable::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

} // namespace ui
