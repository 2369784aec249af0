#pragma once

// The store's bulk row writes at the speed of SQLite itself: per table the
// columns in key order, and one prepared statement per kind of write and set
// of columns, prepared once and reset between rows. A row's column set is a
// bit mask found by walking its (sorted) map beside the sorted columns once,
// so no SQL text and no map is built per row. Not for callers of Repo.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace repo_internal {

using ColumnMask = quint64;

// One statement, finalised with its owner.
struct Prepared
{
    sqlite3_stmt *st = nullptr;
    Prepared() = default;
    Prepared(sqlite3 *db, const QString &sql);
    ~Prepared();
    Prepared(const Prepared &) = delete;
    Prepared &operator=(const Prepared &) = delete;
    // Clears the last row's values and readies the statement for the next.
    sqlite3_stmt *fresh();
};

// The values of one row that a table has, found in one pass over its map.
struct Picked
{
    ColumnMask mask = 0;    // present, less the skipped columns
    ColumnMask present = 0; // every column the row carries
    const QVariant *values[64] = {};
    // The row's value of the key asked for beside the columns, if any.
    const QVariant *extra = nullptr;
    QString unknown; // the first key the table lacks
    // The row's value of a column, or null when it does not carry it.
    const QVariant *at(int column) const
    {
        return column < 0 || !(present & (ColumnMask(1) << column)) ? nullptr : values[column];
    }
};

class TableShape
{
public:
    TableShape(sqlite3 *db, const QString &table, const QStringList &columns);

    const QString &table() const { return m_table; }
    // Sorted, as a QVariantMap orders its keys.
    const QStringList &sorted() const { return m_sorted; }
    int indexOf(const QString &column) const { return int(m_sorted.indexOf(column)); }

    ColumnMask bit(const QString &column) const;
    // Fills `out` from `values` (mask without `skip`); `extraKey` names one
    // key outside the table to keep as well.
    void pick(const QVariantMap &values, ColumnMask skip, Picked &out, const QString *extraKey = nullptr) const;

    // Prepared on first use per column set.
    // INSERT (cols of mask, `tail` columns) VALUES (?.., tail values).
    sqlite3_stmt *insert(ColumnMask mask, const char *tailColumns, const char *tailValues);
    // UPDATE SET cols of mask = ?, `tail` WHERE id = ?.
    sqlite3_stmt *update(ColumnMask mask, const char *tail);
    // A fixed statement of this table, by its text.
    sqlite3_stmt *fixed(const QString &sql);

    // Binds the row's values named by `mask` from parameter `first` on, in
    // column order; returns the next free parameter.
    int bindPicked(sqlite3_stmt *st, int first, const Picked &row, ColumnMask mask) const;

private:
    QString columnList(ColumnMask mask, const QString &pattern, const QString &separator) const;

    sqlite3 *m_db;
    QString m_table;
    QStringList m_sorted;
    QHash<quint64, std::shared_ptr<Prepared>> m_inserts;
    QHash<quint64, std::shared_ptr<Prepared>> m_updates;
    QHash<QString, std::shared_ptr<Prepared>> m_fixed;
};

// Binds one value as the store always has: booleans and integers as
// integers, floating values as REAL, byte arrays as blobs, NULL, else text.
void bindValue(sqlite3_stmt *st, int n, const QVariant &v);
// Texts are bound without a copy until textsDone(), which stepWrite calls
// after its step; a read calls it once it has stepped.
void bindText(sqlite3_stmt *st, int n, const QString &text);
void textsDone();
// Steps a write; throws SQLite::Exception with SQLite's extended code.
void stepWrite(sqlite3 *db, sqlite3_stmt *st);

} // namespace repo_internal
