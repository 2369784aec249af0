#pragma once

#include "data/cloud/backend_client.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <utility>

class Repo;

// The data archive: a ZIP of CSV tables for spreadsheet programs, with a
// read-me, built in memory. It reads through Repo or Cloud's loaders and
// knows no widget; the caller writes the bytes.
namespace archive {

// One CSV part: entry name without ".csv", its columns in header order and
// its rows (column -> value).
struct Part
{
    QString name;
    QStringList columns;
    QList<QVariantMap> rows;
};

// The finished archive and the number of rows written into it.
struct Built
{
    QByteArray zip;
    qint64 records = 0;
};

// One of the ten parts both sources write, in this order.
struct PartSpec
{
    QString name;
    QString table;
    QString yearFilter;                // local condition with one "?"; empty: every row
    std::optional<QString> dateColumn; // server filter column; none: every row
};
const QList<PartSpec> &partSpecs();

// Column name -> Arabic header.
const QHash<QString, QString> &labels();
// The server archive's own columns, looked up before labels().
const QHash<QString, QString> &serverLabels();

// The text as one CSV cell: quoted (inner quotes doubled) when it holds a
// quote, a comma, a CR or an LF.
QString cell(const QString &text);
// A stored value as cell text: none is empty, a `channel` code its label,
// whole numbers in decimal, flags true/false. A text a spreadsheet program
// would read as something else (a formula, a date, a number, a flag) is
// written as the formula ="…", which it shows as that very text.
QString value(const QString &column, const QVariant &value);

// Builds the CSV texts and the ZIP (the read-me last). Runs on the calling
// thread; zipArchiveAsync runs it on a worker.
Built zipArchive(const QList<Part> &parts, const QString &owner, const QString &line, std::optional<int> year,
                 const QHash<QString, QString> &extraLabels = {});
QCoro::Task<Built> zipArchiveAsync(QList<Part> parts, QString owner, QString line, std::optional<int> year,
                                   QHash<QString, QString> extraLabels = {});

// The name cleaned of the nine characters a file name cannot hold.
QString cleanName(const QString &name);

} // namespace archive

// The source of one archive.
class DataArchive
{
public:
    virtual ~DataArchive() = default;
    // Fails with RepoError; never returns a partial archive.
    virtual QCoro::Task<archive::Built> build(std::optional<int> year) = 0;
    // Newest first.
    virtual QCoro::Task<QList<int>> years() = 0;
    virtual QString owner() const = 0;
    // "أرشيف " owner " " year-or-"كامل" " (" today ").zip"
    QString fileName(std::optional<int> year) const;
};

// The device's own store.
class BranchArchive : public DataArchive
{
public:
    explicit BranchArchive(Repo &repo);
    QCoro::Task<archive::Built> build(std::optional<int> year) override;
    QCoro::Task<QList<int>> years() override;
    QString owner() const override;
    // The parts as read (what build() zips); reads on the calling thread.
    QList<archive::Part> readParts(std::optional<int> year);

private:
    Repo &m_repo;
};

// Every branch's rows on the backend.
class ServerArchive : public DataArchive
{
public:
    // The rows with their columns in the backend's order.
    using RowsLoader = std::function<QCoro::Task<OrderedRows>(QString table, std::optional<QString> column,
                                                              std::optional<QString> pattern)>;
    // branch id -> (name, governorate)
    using BranchesLoader = std::function<QCoro::Task<QMap<QString, std::pair<QString, QString>>>()>;

    ServerArchive(QString title, RowsLoader loadRows, BranchesLoader loadBranches);
    QCoro::Task<archive::Built> build(std::optional<int> year) override;
    QCoro::Task<QList<int>> years() override;
    QString owner() const override { return m_title; }
    struct Read
    {
        QList<archive::Part> parts;
        int branches = 0; // loaded branches
    };
    // Loads the branches once, then every part.
    QCoro::Task<Read> readParts(std::optional<int> year);
    // The current year down to 2026, newest first.
    static QList<int> yearsUpTo(int currentYear);

private:
    QString m_title;
    RowsLoader m_loadRows;
    BranchesLoader m_loadBranches;
};
