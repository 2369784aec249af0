/*
 * Reads the tables, foreign keys and functions of the public schema from PostgreSQL's system
 * catalogues and answers lookups by name. load() collects the rows of three queries in local
 * containers and moves them into the members at the end, so a query that throws leaves the earlier
 * content in place. table() and functions() return pointers into those members; the next load()
 * replaces them, so callers must not keep such pointers across it. The methods take no lock
 * themselves.
 */
#include "catalogue.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <pqxx/pqxx>

namespace standin {

// The pointer leads into this table's own list and lasts no longer than that; null means there is
// no such column.
const Column *Table::column(const QString &n) const
{
    for (const Column &c : columns)
        if (c.name == n)
            return &c;
    return nullptr;
}

static QString text(const pqxx::field &f)
{
    return f.is_null() ? QString() : QString::fromUtf8(f.c_str());
}

// The queries send lists as JSON, which spares parsing PostgreSQL's array syntax. NULL gives an
// empty list, and a null element an empty string.
static QStringList textList(const pqxx::field &f)
{
    QStringList out;
    if (f.is_null())
        return out;
    const QJsonArray a = QJsonDocument::fromJson(QByteArray(f.c_str())).array();
    for (const QJsonValue &v : a)
        out << v.toString();
    return out;
}

void Catalogue::load(pqxx::connection &conn)
{
    QHash<QString, Table> tables;
    QList<ForeignKey> keys;
    QMultiHash<QString, Function> functions;

    // No BEGIN is sent, so each query sees its own snapshot. A table created in between can turn
    // up among the constraints alone, which is why its lookup below tests for end().
    pqxx::nontransaction tx(conn);
    // Views and foreign tables count as tables here. attnum > 0 leaves out system columns, and the
    // CASE drops the expression of a generated column, which is stored like a default but is none.
    const pqxx::result cols = tx.exec(R"(
        SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod),
               CASE WHEN a.attgenerated = '' THEN pg_get_expr(d.adbin, d.adrelid) END
        FROM pg_class c
        JOIN pg_namespace n ON n.oid = c.relnamespace
        JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped
        LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum
        WHERE n.nspname = 'public' AND c.relkind IN ('r', 'v', 'm', 'p', 'f')
        ORDER BY c.relname, a.attnum)");
    for (const auto &row : cols) {
        // The first column creates the entry and later rows add to it; the ORDER BY makes the list
        // follow the table's column order.
        Table &t = tables[text(row[0])];
        t.name = text(row[0]);
        t.columns.append(Column{text(row[1]), text(row[2]), row[3].is_null() ? QString() : text(row[3])});
    }

    // ORDINALITY keeps the key's own column order, so both lists match by position: (a, b)
    // referencing (x, y) pairs a with x and b with y. Keys that point outside the public schema
    // are left out.
    const pqxx::result cons = tx.exec(R"(
        SELECT c.contype, t.relname,
               (SELECT json_agg(a.attname ORDER BY k.i) FROM unnest(c.conkey) WITH ORDINALITY k(n, i)
                  JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = k.n),
               r.relname,
               (SELECT json_agg(a.attname ORDER BY k.i) FROM unnest(c.confkey) WITH ORDINALITY k(n, i)
                  JOIN pg_attribute a ON a.attrelid = c.confrelid AND a.attnum = k.n)
        FROM pg_constraint c
        JOIN pg_class t ON t.oid = c.conrelid
        JOIN pg_namespace n ON n.oid = t.relnamespace
        LEFT JOIN pg_class r ON r.oid = c.confrelid
        LEFT JOIN pg_namespace rn ON rn.oid = r.relnamespace
        WHERE n.nspname = 'public' AND c.contype IN ('p', 'f')
          AND (c.contype = 'p' OR rn.nspname = 'public')
        ORDER BY c.conname)");
    for (const auto &row : cons) {
        const QString kind = text(row[0]);
        if (kind == QLatin1String("p")) {
            auto it = tables.find(text(row[1]));
            if (it != tables.end())
                it->primaryKey = textList(row[2]);
        } else {
            keys.append(ForeignKey{text(row[1]), textList(row[2]), text(row[3]), textList(row[4])});
        }
    }

    // Input arguments paired with their names; defaults are the last
    // pronargdefaults of them.
    const pqxx::result funcs = tx.exec(R"(
        SELECT p.proname, p.pronargdefaults, p.proretset, p.prorettype = 'void'::regtype,
               array_to_json(p.proargnames), array_to_json(p.proargmodes::text[]),
               (SELECT json_agg(format_type(t, NULL) ORDER BY i)
                FROM unnest(p.proargtypes::oid[]) WITH ORDINALITY a(t, i)),
               p.provolatile = 'v'
        FROM pg_proc p
        JOIN pg_namespace n ON n.oid = p.pronamespace
        WHERE n.nspname = 'public' AND p.prokind = 'f')");
    for (const auto &row : funcs) {
        Function f;
        f.name = text(row[0]);
        const int defaults = row[1].as<int>();
        f.returnsSet = row[2].as<bool>();
        f.returnsVoid = row[3].as<bool>();
        f.isVolatile = row[7].as<bool>();
        const QStringList allNames = textList(row[4]);
        const QStringList modes = textList(row[5]);
        const QStringList types = textList(row[6]);
        QStringList inNames;
        // Without modes every argument is an input and the names fit the types as they are.
        // Otherwise the names include output columns, which the types lack, so the inputs are
        // picked out first.
        if (modes.isEmpty()) {
            inNames = allNames;
        } else {
            for (qsizetype i = 0; i < modes.size(); ++i)
                if (modes[i] == QLatin1String("i") || modes[i] == QLatin1String("b") || modes[i] == QLatin1String("v"))
                    inNames << allNames.value(i);
        }
        // For f(a int, OUT b int, c int DEFAULT 1) the inputs are a and c with one default, so
        // index 1 >= 2 - 1 marks c. Unnamed arguments get an empty name.
        for (qsizetype i = 0; i < types.size(); ++i)
            f.args.append(FunctionArg{inNames.value(i), types[i], i >= types.size() - defaults});
        functions.insert(f.name, f);
    }
    tx.commit();

    m_tables = std::move(tables);
    m_keys = std::move(keys);
    m_functions = std::move(functions);
}

const Table *Catalogue::table(const QString &name) const
{
    auto it = m_tables.constFind(name);
    return it == m_tables.constEnd() ? nullptr : &*it;
}

QList<const Function *> Catalogue::functions(const QString &name) const
{
    QList<const Function *> out;
    // Overloads share one key and lie next to each other in the hash, so the walk ends at the
    // first other key. An unknown name gives an empty list.
    for (auto it = m_functions.constFind(name); it != m_functions.constEnd() && it.key() == name; ++it)
        out.append(&*it);
    return out;
}

// Finds keys in either direction; k.table tells which side holds the columns. A table that refers
// to itself meets both conditions, yet the key is added once. Several results mean that the pair
// alone does not settle which key to use.
QList<ForeignKey> Catalogue::keysBetween(const QString &from, const QString &to) const
{
    QList<ForeignKey> out;
    for (const ForeignKey &k : m_keys)
        if ((k.table == from && k.refTable == to) || (k.table == to && k.refTable == from))
            out.append(k);
    return out;
}

} // namespace standin
