#pragma once

#include "data/records/models.h"
#include "ui/sheets/high_load_table.h"

#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QVBoxLayout;
class QWidget;

// What the statement tabs build their columns and tables of.
namespace ui {

class Card;

namespace statement_parts {

// A muted line of text that wraps.
QLabel *mutedLine(const QString &text, QWidget *parent);
// The two high-load classes' sum, and the four ordinary classes'.
qint64 high(const models::LoadSums &s);
qint64 ordinary(const models::LoadSums &s);
// A card of statement rows: the header, a divider, then the lines.
Card *tableCard(const QStringList &header, QWidget *parent);
void space(QVBoxLayout *col, int px);
// The high-load table under its title; `minWidth`: the ordinary table's, so
// that both show their figures whole and scroll sideways alike.
QWidget *highTable(const QList<HighLoadTable::Row> &rows, const QStringList &headers, int minWidth, QWidget *parent);
// A data part: a column without margins.
QVBoxLayout *dataColumn(QWidget *w);

} // namespace statement_parts

} // namespace ui
