#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// What every printed document is before it is laid out: a title, a file
// name, the branch it concerns, an introduction (or label/value pairs) and
// tables whose cells are finished texts. The model holds no numbers and does
// no formatting, so one page layout serves every document.
namespace reports {

// One column. The first column of a table is the rightmost on the page.
struct ReportColumn
{
    QString label;         // header text, always centred
    double flex = 1;       // share of the printable width: flex / sum of flexes
    bool centered = false; // row and totals cells centred, else right-aligned

    ReportColumn() = default;
    ReportColumn(QString label, double flex, bool centered);
    bool operator==(const ReportColumn &other) const = default;
};

// One table of a report. A row with fewer cells than columns leaves blank
// cells at its end; cells beyond the last column are not printed. No rows at
// all prints one "لا توجد قيود" band.
struct ReportTable
{
    std::optional<QString> caption;
    QList<ReportColumn> columns;
    QList<QStringList> rows;
    std::optional<QStringList> totals;

    ReportTable() = default;
    ReportTable(std::optional<QString> caption, QList<ReportColumn> columns, QList<QStringList> rows,
                std::optional<QStringList> totals = std::nullopt);
    bool operator==(const ReportTable &other) const = default;
};

using InfoPair = QPair<QString, QString>;

// One document. An empty text or list means "absent".
struct Report
{
    QString title;       // subject of page 1, running head, preview title
    QString fileName;    // without extension: print job name, saved file's name
    QString branch;      // the sales branch, without prefix words
    QString governorate;
    QString intro;       // page 1's introduction; empty: `info` instead
    QList<InfoPair> info;
    QList<ReportTable> tables;
    QStringList signatures; // captions of the signature boxes, first rightmost

    Report() = default;
    Report(QString title, QString fileName, QString branch, QString governorate, QString intro, QList<InfoPair> info,
           QList<ReportTable> tables, QStringList signatures);
};

// The bands a table becomes on a page, in this order within a table; an
// `empty` band stands in for the rows of a table without rows.
enum class Kind { caption, header, row, empty, totals, gap };

// One band of one page. `cells` are the row's cells for a row band and the
// totals for a totals band, empty for every other kind. The bands of one
// table share it, so a page of bands stays cheap to copy.
struct Block
{
    Kind kind = Kind::gap;
    std::shared_ptr<const ReportTable> table;
    QStringList cells;
    // The table's column widths on the page, first column first; laid out
    // once per table (empty: the flexes' shares).
    std::shared_ptr<const QList<double>> widths;
};

// Every page the program draws is A4.
enum class Paper { a4 };

// Options of report(); an absent branch or governorate takes the branch's
// settings, an explicit empty one names none.
// The members have initializers so that builders can name only the ones they
// set ({.intro = ...}) without a missing-initializer warning.
struct ReportOptions
{
    std::optional<QString> branch{};
    std::optional<QString> governorate{};
    QString intro{};
    std::optional<QStringList> signatures{}; // absent: the cashier and the sales officer
};

// The builders' way to make a report, with the branch's defaults.
Report report(const QString &fileName, const QList<InfoPair> &info, const QList<ReportTable> &tables,
              const QString &title, const ReportOptions &options = {});

// The setting `branch_name` without its leading words (`names::bareBranch`).
QString branch();
// " لمبيعات " + branch(), or empty when there is no branch name: the words
// introduction lines put after what they list.
QString ofBranch();

} // namespace reports
