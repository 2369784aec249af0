#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <pqxx/pqxx>

namespace standin {

struct Column
{
    QString name;
    QString type; // as format_type() writes it
    // The default as PostgreSQL writes it (pg_get_expr); empty for none.
    QString defaultExpr;
};

struct Table
{
    QString name;
    QList<Column> columns;
    QStringList primaryKey;

    const Column *column(const QString &name) const;
};

struct ForeignKey
{
    QString table;
    QStringList columns;
    QString refTable;
    QStringList refColumns;
};

struct FunctionArg
{
    QString name;
    QString type;
    bool hasDefault = false;
};

struct Function
{
    QString name;
    QList<FunctionArg> args;
    bool returnsSet = false;
    bool returnsVoid = false;
    bool isVolatile = true; // neither stable nor immutable
};

// The tables, columns, foreign keys and functions of schema public, read
// from PostgreSQL's own catalogue. Every name the stand-in puts into SQL is
// one of these, never a text taken from a request.
class Catalogue
{
public:
    void load(pqxx::connection &conn);

    const Table *table(const QString &name) const;
    QList<const Function *> functions(const QString &name) const;
    // Foreign keys from `from` to `to` and from `to` to `from`.
    QList<ForeignKey> keysBetween(const QString &from, const QString &to) const;

private:
    QHash<QString, Table> m_tables;
    QList<ForeignKey> m_keys;
    QMultiHash<QString, Function> m_functions;
};

} // namespace standin
