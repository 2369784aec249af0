#include "ui/home/statement_parts.h"

#include "core/theme.h"
#include "ui/frame/card.h"
#include "ui/frame/labels.h"
#include "ui/frame/widgets.h"
#include "ui/home/high_title.h"
#include "ui/home/side_scroll.h"
#include "ui/home/statement_row.h"
#include "ui/sheets/sheet_line.h"
#include "ui/sheets/sheet_parts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ui {

using models::LoadSums;

QLabel *statement_parts::mutedLine(const QString &text, QWidget *parent)
{
    return label(text, theme::current().font(14), "muted", parent, LabelFit::wrap);
}

qint64 statement_parts::high(const LoadSums &s)
{
    return s.industrial + s.highCommercial;
}
qint64 statement_parts::ordinary(const LoadSums &s)
{
    return s.home + s.commercial + s.agricultural + s.government;
}

// A card of statement rows: the header, a divider, then the lines.
Card *statement_parts::tableCard(const QStringList &header, QWidget *parent)
{
    auto *card = new Card(0, parent);
    card->setObjectName(QStringLiteral("StatementTable"));
    card->column()->setContentsMargins(0, 0, 0, 6); // the last line clear of the rounded foot
    card->column()->addWidget(new StatementRow(header, true, false, card));
    card->column()->addWidget(divider(card));
    return card;
}

void statement_parts::space(QVBoxLayout *col, int px)
{
    col->addSpacing(px);
}

// `minWidth`: the ordinary table's, so that both show their figures whole
// and scroll sideways alike.
QWidget *statement_parts::highTable(const QList<HighLoadTable::Row> &rows, const QStringList &headers, int minWidth, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 16, 0, 0);
    col->setSpacing(0);
    col->addWidget(new HighTitle(box));
    auto *table = new HighLoadTable(rows, headers, box);
    table->setObjectName(QStringLiteral("HighLoadTable"));
    table->setMinimumWidth(minWidth + SheetLine::trailingWidth); // its lines keep an empty trailing slot
    col->addWidget(new SideScroll(table, box));
    return box;
}

// A data part: a column without margins.
QVBoxLayout *statement_parts::dataColumn(QWidget *w)
{
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    return col;
}

} // namespace ui
