/*
 * Turns requests on tables and functions into SQL, runs it in the caller's transaction and shapes
 * the answer. For a table, runTable asks planTable for a TablePlan built from the select, filters,
 * order, paging and body; for a function, runRpc picks an overload by its argument names and
 * builds one call. Names in the SQL come from Catalogue entries, while request values travel in
 * Statement's params. Requests that cannot be parsed or name something unknown throw before a
 * statement is sent, and neither runner commits or rolls back.
 */
#include "rest.h"

#include "values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <pqxx/pqxx>

#include <algorithm>
#include <optional>

namespace standin {

// Appending comes before counting, so the first value bound is $1. Statements that write a literal
// $1 for the body rely on the body having been pushed before any call of this.
QString Statement::bind(const QString &value)
{
    params.push_back(value.toStdString());
    return QStringLiteral("$%1").arg(params.size());
}

namespace {

ApiError parseError(const QString &what, const QString &details = {})
{
    return ApiError(400, QStringLiteral("PGRST100"), what,
                    details.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(details));
}

// Letters and digits are Unicode ones, so accented names pass. Any other character ends a name in
// the select parser and is refused in a filter key.
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// ---------------------------------------------------------------- select

struct SelectItem
{
    // An item takes one of three forms: star alone, a name alone for a column, or a name with
    // embed set and children for a related table.
    bool star = false;
    QString name;
    bool embed = false;
    QList<SelectItem> children;
};

// Drops white space outside double quotes and keeps the quotes themselves, so "id, owner ( name )"
// becomes "id,owner(name)" and the parser needs no rule for blanks.
QString withoutBlanks(const QString &s)
{
    QString out;
    out.reserve(s.size());
    bool quoted = false;
    for (QChar c : s) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && c.isSpace())
            continue;
        out += c;
    }
    return out;
}

// Recursive descent over one text, with pos shared by all levels. In "id,owner(name)" the nested
// call starts at 9 and returns with pos at 13, on the closing parenthesis, which the outer level
// checks and steps over; the text ends at 14.
QList<SelectItem> parseSelectList(const QString &s, qsizetype &pos, int depth)
{
    QList<SelectItem> items;
    // Captures pos by reference, so the message gives the position reached when the error is
    // raised, not the one at the start.
    const auto fail = [&] {
        return parseError(QStringLiteral("failed to parse select parameter (%1)").arg(s),
                          QStringLiteral("unexpected text at position %1").arg(pos));
    };
    // Bounds the recursion that a request can cause: the top list is depth 0, and eight levels of
    // embedding below it are accepted.
    if (depth > 8)
        throw fail();
    while (true) {
        SelectItem item;
        if (pos < s.size() && s[pos] == QLatin1Char('*')) {
            item.star = true;
            ++pos;
        } else {
            const qsizetype start = pos;
            while (pos < s.size() && isNameChar(s[pos]))
                ++pos;
            // Catches an empty item wherever it stands: "id,,name", a trailing comma, and
            // "owner()", whose nested list needs at least one item.
            if (pos == start)
                throw fail();
            item.name = s.mid(start, pos - start);
            if (pos < s.size() && s[pos] == QLatin1Char('(')) {
                ++pos;
                item.embed = true;
                item.children = parseSelectList(s, pos, depth + 1);
                // The nested call also returns when the text runs out, so a missing parenthesis is
                // noticed here.
                if (pos >= s.size() || s[pos] != QLatin1Char(')'))
                    throw fail();
                ++pos;
            }
        }
        items.append(item);
        if (pos >= s.size())
            break;
        if (s[pos] == QLatin1Char(',')) {
            ++pos;
            continue;
        }
        if (s[pos] == QLatin1Char(')') && depth > 0)
            break;
        throw fail();
    }
    if (depth == 0 && pos != s.size())
        throw fail();
    return items;
}

QList<SelectItem> parseSelect(const QString &raw)
{
    const QString s = withoutBlanks(raw);
    // A missing, empty or blank select means every column of the table, without embedded rows.
    if (s.isEmpty())
        return {SelectItem{true, {}, false, {}}};
    qsizetype pos = 0;
    return parseSelectList(s, pos, 0);
}

// Hands back the catalogue's entry, so that callers write its name and use its type instead of the
// request's text. 42703 is PostgreSQL's own code for an undefined column.
const Column &requireColumn(const Table &t, const QString &name)
{
    const Column *c = t.column(name);
    if (!c)
        throw UnknownName(400, QStringLiteral("42703"),
                          QStringLiteral("column %1.%2 does not exist").arg(t.name, name));
    return *c;
}

const Table &requireTable(const Catalogue &cat, const QString &name)
{
    const Table *t = cat.table(name);
    if (!t)
        throw UnknownName(404, QStringLiteral("PGRST205"),
                          QStringLiteral("Could not find the table 'public.%1' in the schema cache").arg(name));
    return *t;
}

// Writes the column list of a SELECT over the table known as alias. Each embedded table becomes a
// subquery in that list that refers to the outer row, so it adds one column and never multiplies
// the outer rows. The recursion passes the subquery's alias down, so deeper levels are tied to
// their direct parent.
QString selectList(const Catalogue &cat, const Table &t, const QString &alias, const QList<SelectItem> &items,
                   int &counter)
{
    QStringList parts;
    for (const SelectItem &item : items) {
        if (item.star) {
            parts << alias + QStringLiteral(".*");
            continue;
        }
        if (!item.embed) {
            const Column &c = requireColumn(t, item.name);
            parts << alias + QLatin1Char('.') + quoteName(c.name);
            continue;
        }
        const Table *target = cat.table(item.name);
        const auto noRelation = [&] {
            return UnknownName(400, QStringLiteral("PGRST200"),
                               QStringLiteral("Could not find a relationship between '%1' and '%2' in the schema cache")
                                   .arg(t.name, item.name));
        };
        if (!target)
            throw noRelation();
        // Keys in both directions count. With more than one there is no way to tell which
        // relationship is meant, so the request is refused instead of one being picked.
        const QList<ForeignKey> keys = cat.keysBetween(t.name, target->name);
        if (keys.isEmpty())
            throw noRelation();
        if (keys.size() > 1)
            throw ApiError(
                300, QStringLiteral("PGRST201"),
                QStringLiteral("Could not embed because more than one relationship was found for '%1' and '%2'")
                    .arg(t.name, target->name));
        const ForeignKey &k = keys.first();
        // Kept in a local because the recursive call below advances counter. One counter for the
        // whole statement gives each subquery its own _s and _e names, even when a table is
        // embedded twice.
        const int n = ++counter;
        const QString sub = QStringLiteral("_s%1").arg(n);
        const QString row = QStringLiteral("_e%1").arg(n);
        const bool toOne = k.table == t.name; // this table holds the key: at most one row
        QStringList on;
        // Key columns pair up by position, so a key of several columns gives one equation for
        // each. If tasks.owner_id refers to users.id, embedding users in tasks compares _s1's id
        // with _s0's owner_id; embedding tasks in users compares _s1's owner_id with _s0's id.
        for (qsizetype i = 0; i < k.columns.size(); ++i) {
            if (toOne)
                on << sub + QLatin1Char('.') + quoteName(k.refColumns[i]) + QStringLiteral(" = ") + alias +
                          QLatin1Char('.') + quoteName(k.columns[i]);
            else
                on << sub + QLatin1Char('.') + quoteName(k.columns[i]) + QStringLiteral(" = ") + alias +
                          QLatin1Char('.') + quoteName(k.refColumns[i]);
        }
        // The texts go in through a single arg() call, which does not look for place markers
        // inside what it has just inserted; chained calls would.
        const QString inner = QStringLiteral("SELECT %1 FROM public.%2 %3 WHERE %4")
                                  .arg(selectList(cat, *target, sub, item.children, counter), quoteName(target->name),
                                       sub, on.join(QStringLiteral(" AND ")));
        // A to-one embed without a match gives null, as the subquery then has no row. A to-many
        // embed needs coalesce, because json_agg over no rows is null and the client would not get
        // an empty list.
        if (toOne)
            parts << QStringLiteral("(SELECT row_to_json(%1) FROM (%2 LIMIT 1) %1) AS %3")
                         .arg(row, inner, quoteName(target->name));
        else
            parts << QStringLiteral("(SELECT coalesce(json_agg(%1), '[]'::json) FROM (%2) %1) AS %3")
                         .arg(row, inner, quoteName(target->name));
    }
    return parts.join(QStringLiteral(", "));
}

// ---------------------------------------------------------------- filters

QString unquote(const QString &v)
{
    // Takes off one surrounding pair of double quotes and the backslash before each escaped
    // character: "a\"b" gives a"b. Text without both quotes comes back as it is, backslashes
    // included.
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) {
        QString out;
        for (qsizetype i = 1; i + 1 < v.size(); ++i) {
            if (v[i] == QLatin1Char('\\') && i + 2 < v.size())
                ++i;
            out += v[i];
        }
        return out;
    }
    return v;
}

// Splits at commas that are outside double quotes and parentheses.
QStringList splitTop(const QString &s)
{
    // Quotes and backslashes stay in the pieces, so that unquote can still tell a quoted item from
    // a bare one. The text a,"b,c",in.(1,2) splits into three pieces. An empty text gives one
    // empty piece, not none.
    QStringList out;
    QString cur;
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (quoted) {
            cur += c;
            // The escaped character is copied together with its backslash, so an escaped quote
            // does not end the quoted stretch.
            if (c == QLatin1Char('\\') && i + 1 < s.size())
                cur += s[++i];
            else if (c == QLatin1Char('"'))
                quoted = false;
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted = true;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (c == QLatin1Char(',') && depth == 0) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

QString arrayLiteral(const QStringList &items)
{
    // Writes a PostgreSQL array literal. Quoting each element keeps commas, braces and the bare
    // word NULL from being read as array syntax.
    QStringList quoted;
    for (QString v : items) {
        // Backslashes must be doubled first; the other way round, those added in front of quotes
        // would be doubled as well.
        v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        v.replace(QLatin1Char('"'), QLatin1String("\\\""));
        quoted << QLatin1Char('"') + v + QLatin1Char('"');
    }
    return QLatin1Char('{') + quoted.join(QLatin1Char(',')) + QLatin1Char('}');
}

// "[not.]op.value" on one column.
QString condition(const Table &t, const QString &alias, const QString &columnName, const QString &expr, bool inTree,
                  Statement &st)
{
    // The column is resolved before the operator is read, so an unknown name is reported even if
    // the rest of the filter is malformed too.
    const Column &col = requireColumn(t, columnName);
    const QString ref = alias + QLatin1Char('.') + quoteName(col.name);
    QString rest = expr;
    bool negate = false;
    // One "not." is taken off. A second one would be read as the operator and refused as unknown.
    if (rest.startsWith(QLatin1String("not."))) {
        negate = true;
        rest = rest.mid(4);
    }
    // Only the first dot divides, so the value may contain dots: "eq.1.5" is the operator eq with
    // the value 1.5. A missing dot and an empty operator both fail here.
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        throw parseError(QStringLiteral("\"failed to parse filter (%1)\"").arg(expr));
    const QString op = rest.left(dot);
    QString value = rest.mid(dot + 1);
    static const QHash<QString, QString> comparisons = {
        {QStringLiteral("eq"), QStringLiteral("=")},      {QStringLiteral("neq"), QStringLiteral("<>")},
        {QStringLiteral("gt"), QStringLiteral(">")},      {QStringLiteral("gte"), QStringLiteral(">=")},
        {QStringLiteral("lt"), QStringLiteral("<")},      {QStringLiteral("lte"), QStringLiteral("<=")},
        {QStringLiteral("like"), QStringLiteral("LIKE")}, {QStringLiteral("ilike"), QStringLiteral("ILIKE")},
    };
    QString sql;
    if (comparisons.contains(op)) {
        // Quotes are syntax only inside a logic tree, where commas and parentheses divide items.
        // In a plain query parameter they belong to the value.
        if (inTree)
            value = unquote(value);
        // A pattern is not a value of the column's type, so it skips the type check. The star
        // stands for SQL's percent sign, and a percent sign already present keeps its wildcard
        // meaning.
        if (op == QLatin1String("like") || op == QLatin1String("ilike"))
            value.replace(QLatin1Char('*'), QLatin1Char('%'));
        else
            checkTextValue(col.type, value);
        sql = ref + QLatin1Char(' ') + comparisons.value(op) + QLatin1Char(' ') + st.bind(value);
    } else if (op == QLatin1String("in")) {
        if (!value.startsWith(QLatin1Char('(')) || !value.endsWith(QLatin1Char(')')))
            throw parseError(QStringLiteral("\"failed to parse filter (%1)\"").arg(expr));
        const QString inner = value.mid(1, value.size() - 2);
        QStringList items;
        // The guard is needed because splitTop gives one empty piece for an empty text. With it,
        // "in.()" becomes an empty array that matches no row, instead of a search for the empty
        // string.
        if (!inner.isEmpty())
            for (const QString &v : splitTop(inner)) {
                // Elements are unquoted before they are checked, so the check sees the same text
                // that goes into the array. The whole list uses a single parameter, however long
                // it is.
                items << unquote(v);
                checkTextValue(col.type, items.last());
            }
        // The array's element type is the column's, as the catalogue names it.
        sql = ref + QStringLiteral(" = ANY(") + st.bind(arrayLiteral(items)) + QStringLiteral("::") + col.type +
              QStringLiteral("[])");
    } else if (op == QLatin1String("is")) {
        // What follows IS is a keyword and cannot be a bound parameter, so the request's word only
        // selects one of these fixed texts. An unlisted word yields an empty string, which is
        // refused.
        static const QHash<QString, QString> tests = {
            {QStringLiteral("null"), QStringLiteral("IS NULL")},
            {QStringLiteral("not_null"), QStringLiteral("IS NOT NULL")},
            {QStringLiteral("true"), QStringLiteral("IS TRUE")},
            {QStringLiteral("false"), QStringLiteral("IS FALSE")},
            {QStringLiteral("unknown"), QStringLiteral("IS UNKNOWN")},
        };
        const QString test = tests.value(value.toLower());
        if (test.isEmpty())
            throw parseError(QStringLiteral("\"failed to parse filter (%1)\"").arg(expr),
                             QStringLiteral("is takes null, not_null, true, false or unknown"));
        sql = ref + QLatin1Char(' ') + test;
    } else {
        throw parseError(QStringLiteral("\"failed to parse filter (%1)\"").arg(expr),
                         QStringLiteral("unknown operator %1").arg(op));
    }
    // NOT of null is null in SQL, so a row whose column is null is matched neither by "eq.5" nor
    // by "not.eq.5".
    return negate ? QStringLiteral("NOT (") + sql + QLatin1Char(')') : sql;
}

// "(item,item,...)" where an item is a filter "col.op.value" or a nested
// "and(...)" / "or(...)", each possibly behind "not.".
QString logicTree(const Table &t, const QString &alias, const QString &group, bool isOr, const QString &text,
                  Statement &st, int depth)
{
    // Expects the text with its outer parentheses and takes them off itself. The depth limit
    // bounds the recursion a request can cause.
    if (depth > 16 || !text.startsWith(QLatin1Char('(')) || !text.endsWith(QLatin1Char(')')))
        throw parseError(QStringLiteral("\"failed to parse logic tree (%1)\"").arg(text));
    Q_UNUSED(group);
    QStringList parts;
    // An empty group "()" still yields one empty item, which fails below for want of a dot, so
    // parts is never empty when it is joined.
    for (QString item : splitTop(text.mid(1, text.size() - 2))) {
        bool negate = false;
        if (item.startsWith(QLatin1String("not."))) {
            negate = true;
            item = item.mid(4);
        }
        QString sql;
        // The offsets skip only the word and leave the parenthesis the nested call expects:
        // "and(a.eq.1)" passes on "(a.eq.1)".
        if (item.startsWith(QLatin1String("and(")))
            sql = logicTree(t, alias, group, false, item.mid(3), st, depth + 1);
        else if (item.startsWith(QLatin1String("or(")))
            sql = logicTree(t, alias, group, true, item.mid(2), st, depth + 1);
        else {
            // The first dot ends the column name: "age.gte.18" becomes the column age with the
            // expression "gte.18".
            const qsizetype dot = item.indexOf(QLatin1Char('.'));
            if (dot <= 0)
                throw parseError(QStringLiteral("\"failed to parse logic tree (%1)\"").arg(text));
            sql = condition(t, alias, item.left(dot), item.mid(dot + 1), true, st);
        }
        // Each item has its own parentheses, so AND and OR keep the grouping of the request, not
        // SQL's precedence.
        parts << (negate ? QStringLiteral("NOT (") + sql + QLatin1Char(')')
                         : QLatin1Char('(') + sql + QLatin1Char(')'));
    }
    return QLatin1Char('(') + parts.join(isOr ? QStringLiteral(" OR ") : QStringLiteral(" AND ")) + QLatin1Char(')');
}

const QSet<QString> &reservedKeys()
{
    // These query keys steer the request and are never taken as filters or as function arguments,
    // even if a column or an argument has the same name.
    static const QSet<QString> keys = {QStringLiteral("select"),      QStringLiteral("order"),
                                       QStringLiteral("limit"),       QStringLiteral("offset"),
                                       QStringLiteral("on_conflict"), QStringLiteral("columns")};
    return keys;
}

QString whereClause(const Table &t, const QString &alias, const RestRequest &req, Statement &st)
{
    // Every parameter that is not reserved adds a condition, and all of them must hold, so a
    // repeated key narrows the result: age=gte.18 with age=lt.65 selects a range. Values are bound
    // into st as they are met, so each statement that needs the clause must have it built anew.
    // Without filters the result is empty, and an update or delete then has no WHERE.
    QStringList conds;
    for (const auto &[key, value] : req.query) {
        if (reservedKeys().contains(key))
            continue;
        if (key == QLatin1String("or") || key == QLatin1String("and") || key == QLatin1String("not.or") ||
            key == QLatin1String("not.and")) {
            // logicTree returns its group in parentheses, so NOT can be put in front without
            // another pair.
            const bool negate = key.startsWith(QLatin1String("not."));
            const QString sql = logicTree(t, alias, key, key.endsWith(QLatin1String("or")), value, st, 0);
            conds << (negate ? QStringLiteral("NOT ") + sql : sql);
            continue;
        }
        // A key such as "owner.name" stops here with a message of its own instead of being looked
        // up as a column.
        for (QChar c : key)
            if (!isNameChar(c))
                throw parseError(QStringLiteral("\"failed to parse filter (%1)\"").arg(key),
                                 QStringLiteral("filters on embedded rows are not served"));
        conds << condition(t, alias, key, value, false, st);
    }
    return conds.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
}

QString orderClause(const Table &t, const QString &alias, const QString &order)
{
    // Each term is a column followed by up to two modifiers: "age.desc.nullslast" gives the column
    // with DESC NULLS LAST. Modifiers are matched against fixed words, so no request text enters
    // the clause.
    if (order.isEmpty())
        return {};
    QStringList terms;
    for (const QString &term : order.split(QLatin1Char(','))) {
        const QStringList bits = term.split(QLatin1Char('.'));
        if (bits.size() > 3 || bits.first().isEmpty())
            throw parseError(QStringLiteral("\"failed to parse order (%1)\"").arg(order));
        QString sql = alias + QLatin1Char('.') + quoteName(requireColumn(t, bits.first()).name);
        for (qsizetype i = 1; i < bits.size(); ++i) {
            const QString &b = bits[i];
            if (b == QLatin1String("asc"))
                sql += QStringLiteral(" ASC");
            else if (b == QLatin1String("desc"))
                sql += QStringLiteral(" DESC");
            else if (b == QLatin1String("nullsfirst"))
                sql += QStringLiteral(" NULLS FIRST");
            else if (b == QLatin1String("nullslast"))
                sql += QStringLiteral(" NULLS LAST");
            else
                throw parseError(QStringLiteral("\"failed to parse order (%1)\"").arg(order));
        }
        terms << sql;
    }
    return QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

QString queryValue(const RestRequest &req, const QString &key)
{
    // The first of several equal keys wins. An absent key and an empty value both give an empty
    // string, so callers that must tell them apart ask hasQueryKey first.
    for (const auto &[k, v] : req.query)
        if (k == key)
            return v;
    return {};
}

bool hasQueryKey(const RestRequest &req, const QString &key)
{
    for (const auto &kv : req.query)
        if (kv.first == key)
            return true;
    return false;
}

qint64 nonNegative(const QString &text, const char *what)
{
    bool ok = false;
    // An empty text does not parse as a number, so "limit=" is an error and not the same as
    // leaving limit out.
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < 0)
        throw parseError(QStringLiteral("\"failed to parse %1 (%2)\"").arg(QLatin1String(what), text));
    return v;
}

QSet<QString> preferTokens(const QByteArray &prefer)
{
    // Splits a header such as "count=exact, return=representation" into whole tokens that are
    // later compared exactly, letter case included.
    QSet<QString> out;
    for (const QByteArray &p : prefer.split(','))
        if (!p.trimmed().isEmpty())
            out.insert(QString::fromUtf8(p.trimmed()));
    return out;
}

QString resultColumns()
{
    // Selects three texts: all rows as an array, their count, and the row itself when there is
    // exactly one. runTable reads them by position. Having no GROUP BY, the aggregates yield one
    // result row even when nothing matched. The caller must append a source named _r.
    return QStringLiteral("SELECT coalesce(json_agg(_r), '[]'::json)::text, count(*)::text, "
                          "CASE WHEN count(*) = 1 THEN (json_agg(_r) -> 0)::text END FROM ");
}

// The keys of a JSON body, all checked against the table.
QStringList bodyColumns(const Table &t, const QJsonObject &first)
{
    // Returns the names already quoted for SQL. A key that is not a column is refused, so a
    // misspelt one is not silently dropped from a write.
    QStringList cols;
    for (auto it = first.begin(); it != first.end(); ++it) {
        const Column *c = t.column(it.key());
        if (!c)
            throw UnknownName(
                400, QStringLiteral("PGRST204"),
                QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(it.key(), t.name));
        cols << quoteName(c->name);
    }
    return cols;
}

// Every value of a body row against its column's type (the keys are known).
void checkRow(const Table &t, const QJsonObject &row)
{
    for (auto it = row.begin(); it != row.end(); ++it)
        if (const Column *c = t.column(it.key()))
            checkJsonValue(c->type, it.value());
}

// Whether every number of a JSON text is written as a plain whole number
// (no fraction, no exponent), so that PostgreSQL reads it as the checks
// above did: a whole number written as 1500.0 or 1.5e3 must reach it as
// 1500, which only writing the body again gives.
bool wholeNumbersOnly(const QByteArray &json)
{
    bool inString = false;
    const char *p = json.constData();
    const qsizetype n = json.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        if (inString) {
            // Skips the escaped character, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '.' || c == 'E' || (c == 'e' && i > 0 && p[i - 1] >= '0' && p[i - 1] <= '9')) {
            // Outside strings, valid JSON has a dot only in a number, and a small e also in true
            // and false. That is why the e counts only after a digit: 15e2 is caught, true is not.
            return false;
        }
    }
    return true;
}

ApiError badBody(const QString &detail)
{
    return ApiError(400, QStringLiteral("PGRST102"), QStringLiteral("Empty or invalid json"),
                    detail.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(detail));
}

} // namespace

// Only parses and builds; the database is not asked anything here. A read, a delete and the two
// writes with a body each fill in plan.statement and return from their own branch.
TablePlan planTable(const Catalogue &cat, const RestRequest &req)
{
    const Table &t = requireTable(cat, req.table);
    TablePlan plan;
    const QSet<QString> prefer = preferTokens(req.prefer);
    plan.single = req.accept.contains("application/vnd.pgrst.object+json");
    plan.countExact = prefer.contains(QStringLiteral("count=exact"));
    int counter = 0;
    const QList<SelectItem> items = parseSelect(queryValue(req, QStringLiteral("select")));
    // The requested table is always _s0. The counter is raised before its first use, so embedded
    // tables start at _s1 and cannot clash with it.
    const QString alias = QStringLiteral("_s0");

    // HEAD gets the full query as well, since its headers depend on the result; runTable drops the
    // body afterwards. Filters are bound first, then the limit, then the offset.
    if (req.method == RestRequest::Method::Get || req.method == RestRequest::Method::Head) {
        Statement &st = plan.statement;
        const QString list = selectList(cat, t, alias, items, counter);
        const QString where = whereClause(t, alias, req, st);
        const QString order = orderClause(t, alias, queryValue(req, QStringLiteral("order")));
        std::optional<qint64> limit;
        qint64 offset = 0;
        if (!req.range.isEmpty()) {
            // Matches "0-24", "items=0-24" and the open "10-". A header in any other form is
            // ignored and does not cause an error.
            static const QRegularExpression re(QStringLiteral("^(?:items=)?(\\d+)-(\\d*)$"));
            const auto m = re.match(QString::fromLatin1(req.range.trimmed()));
            if (m.hasMatch()) {
                offset = m.captured(1).toLongLong();
                if (!m.captured(2).isEmpty()) {
                    const qint64 last = m.captured(2).toLongLong();
                    if (last < offset)
                        throw ApiError(416, QStringLiteral("PGRST103"),
                                       QStringLiteral("Requested range not satisfiable"));
                    // Both ends of a range are included: 10-19 means offset 10 and 10 rows.
                    limit = last - offset + 1;
                }
            }
        }
        // An offset parameter replaces the start given by the range, whereas limits combine to the
        // smallest. A range of 0-99 with limit=20 and maxRows 50 reads 20 rows.
        if (hasQueryKey(req, QStringLiteral("offset")))
            offset = nonNegative(queryValue(req, QStringLiteral("offset")), "offset");
        if (hasQueryKey(req, QStringLiteral("limit"))) {
            const qint64 l = nonNegative(queryValue(req, QStringLiteral("limit")), "limit");
            limit = limit ? std::min(*limit, l) : l;
        }
        if (req.maxRows > 0)
            limit = limit ? std::min(*limit, req.maxRows) : req.maxRows;
        // A limit of 0 is still written and gives no rows, which is why limit is optional and not
        // a number with a special value. An offset of 0 is left out. The values are bound as text,
        // so the casts fix their type.
        QString paging;
        if (limit)
            paging += QStringLiteral(" LIMIT ") + st.bind(QString::number(*limit)) + QStringLiteral("::bigint");
        if (offset)
            paging += QStringLiteral(" OFFSET ") + st.bind(QString::number(offset)) + QStringLiteral("::bigint");
        plan.offset = offset;
        // Filter, order and paging belong inside the subquery: the outer aggregates must see only
        // the rows of this page, already sorted.
        st.sql = resultColumns() + QStringLiteral("(SELECT %1 FROM public.%2 %3%4%5%6) _r")
                                       .arg(list, quoteName(t.name), alias, where, order, paging);
        if (plan.countExact) {
            // The count has parameters of its own, so its filter is built again with numbers
            // starting at $1. It has no paging and counts every matching row.
            Statement &cs = plan.countStatement;
            const QString cwhere = whereClause(t, alias, req, cs);
            cs.sql = QStringLiteral("SELECT count(*)::text FROM public.%1 %2%3").arg(quoteName(t.name), alias, cwhere);
        }
        plan.successStatus = 200;
        return plan;
    }

    plan.returnRows = prefer.contains(QStringLiteral("return=representation"));
    Statement &st = plan.statement;

    if (req.method == RestRequest::Method::Delete) {
        // Grants and row-level security decide what goes; the body is not read.
        plan.successStatus = plan.returnRows ? 200 : 204;
        const QString del = QStringLiteral("DELETE FROM public.%1 AS %2%3")
                                .arg(quoteName(t.name), alias, whereClause(t, alias, req, st));
        // The rows returned by the write become _w under the same alias as the table, so
        // selectList works on them unchanged, embeds included.
        if (plan.returnRows)
            st.sql = QStringLiteral("WITH _w AS (%1 RETURNING %2.*) ").arg(del, alias) + resultColumns() +
                     QStringLiteral("(SELECT %1 FROM _w %2) _r").arg(selectList(cat, t, alias, items, counter), alias);
        else
            st.sql = del;
        return plan;
    }

    QJsonParseError perr;
    // Insert and update both need a body, so it is parsed once here for the two branches below.
    const QJsonDocument doc = QJsonDocument::fromJson(req.body, &perr);
    if (perr.error != QJsonParseError::NoError)
        throw badBody(perr.errorString());
    if (!storableJson(req.body))
        throw badBody(QStringLiteral("text the database cannot store"));

    if (req.method == RestRequest::Method::Post) {
        QJsonArray rows;
        QByteArray payload = req.body;
        if (doc.isObject()) {
            rows.append(doc.object());
            payload = "[" + req.body + "]";
        } else if (doc.isArray()) {
            rows = doc.array();
        } else {
            throw badBody({});
        }
        QStringList cols;
        QStringList names;
        // Must come before the toObject() calls below, which would turn a number or a text into an
        // empty object without an error.
        for (const QJsonValue &v : rows)
            if (!v.isObject())
                throw badBody(QStringLiteral("every row must be an object"));
        const bool named = hasQueryKey(req, QStringLiteral("columns"));
        if (named) {
            // The named columns are taken from every row; a row without one
            // gives null there (its default with Prefer: missing=default),
            // and other keys are left out before the rows reach SQL, so that
            // none of their values is read.
            for (const QString &raw : queryValue(req, QStringLiteral("columns")).split(QLatin1Char(','))) {
                const QString name = unquote(raw.trimmed());
                const Column *c = t.column(name);
                if (!c)
                    throw UnknownName(
                        400, QStringLiteral("PGRST204"),
                        QStringLiteral("Could not find the '%1' column of '%2' in the schema cache").arg(name, t.name));
                // A column named twice is taken once, as PostgreSQL refuses an insert list with a
                // repeated column. names and cols stay parallel: the same columns, plain and
                // quoted.
                if (!names.contains(c->name)) {
                    names << c->name;
                    cols << quoteName(c->name);
                }
            }
            QJsonArray taken;
            for (const QJsonValue &v : rows) {
                const QJsonObject row = v.toObject();
                QJsonObject kept;
                // Only keys that are present are copied. A missing key must stay missing, because
                // the missing=default form below tests for it in SQL.
                for (const QString &n : names)
                    if (row.contains(n))
                        kept.insert(n, row.value(n));
                checkRow(t, kept);
                taken.append(kept);
            }
            rows = taken;
            payload = QJsonDocument(rows).toJson(QJsonDocument::Compact);
        } else if (!rows.isEmpty()) {
            const QJsonObject first = rows.first().toObject();
            const QStringList keys0 = first.keys();
            // keys() comes back sorted, so rows may write their keys in different orders. The sets
            // must agree because the first row's keys give the column list for the whole insert.
            for (const QJsonValue &v : rows)
                if (v.toObject().keys() != keys0)
                    throw ApiError(400, QStringLiteral("PGRST102"), QStringLiteral("All object keys must match"));
            cols = bodyColumns(t, first);
            for (const QJsonValue &v : rows)
                checkRow(t, v.toObject());
            // Written again from what was checked: numbers in one form.
            payload = QJsonDocument(rows).toJson(QJsonDocument::Compact);
        }
        // Checked whether or not it is used, so that a bad name never passes.
        QStringList onConflict;
        if (hasQueryKey(req, QStringLiteral("on_conflict")))
            for (const QString &c : queryValue(req, QStringLiteral("on_conflict")).split(QLatin1Char(',')))
                onConflict << quoteName(requireColumn(t, c.trimmed()).name);
        QString conflict;
        // If both resolutions are sent, ignore wins below. Without either of them no ON CONFLICT
        // is written, and a duplicate key is an error from the database.
        const bool merge = prefer.contains(QStringLiteral("resolution=merge-duplicates"));
        const bool ignore = prefer.contains(QStringLiteral("resolution=ignore-duplicates"));
        if (merge || ignore) {
            QStringList target = onConflict;
            // Without on_conflict the primary key decides what counts as a duplicate. A table
            // without one cannot be upserted into this way.
            if (target.isEmpty()) {
                for (const QString &c : t.primaryKey)
                    target << quoteName(c);
            }
            if (target.isEmpty())
                throw ApiError(400, QStringLiteral("PGRST100"),
                               QStringLiteral("an upsert needs on_conflict or a primary key"));
            if (ignore || cols.isEmpty()) {
                conflict = QStringLiteral(" ON CONFLICT (%1) DO NOTHING").arg(target.join(QStringLiteral(", ")));
            } else {
                // EXCLUDED is the row that was to be inserted. Only the columns sent are
                // overwritten; others keep their values in the existing row.
                QStringList sets;
                for (const QString &c : cols)
                    sets << c + QStringLiteral(" = EXCLUDED.") + c;
                conflict = QStringLiteral(" ON CONFLICT (%1) DO UPDATE SET %2")
                               .arg(target.join(QStringLiteral(", ")), sets.join(QStringLiteral(", ")));
            }
        }
        plan.successStatus = 201;
        // Reached by an empty list and by objects without keys. Nothing is written, and the
        // statement only imitates the three result columns. runTable recognises it by its opening
        // "SELECT '[]'", so the two texts must change together.
        if (cols.isEmpty()) {
            st.sql = QStringLiteral("SELECT '[]', '0', NULL::text");
            return plan;
        }
        // Must be the first parameter, since both inserts below refer to the body as $1. Later
        // binds continue from $2.
        st.params.push_back(payload.toStdString());
        QString insert;
        if (named && prefer.contains(QStringLiteral("missing=default"))) {
            // A key missing from an object takes its column's default (the
            // catalogue's own text of it), as DEFAULT would in VALUES.
            QStringList values;
            for (const QString &n : names) {
                const Column *c = t.column(n);
                // The ? operator tests whether the jsonb object has the key, so an explicit null
                // is stored as null and only an absent key takes the default. For the first column
                // the key name is bound as $2.
                values << QStringLiteral("CASE WHEN _e.o ? %1 THEN _p.%2 ELSE %3 END")
                              .arg(st.bind(n), quoteName(n),
                                   c->defaultExpr.isEmpty() ? QStringLiteral("NULL") : c->defaultExpr);
            }
            // Each array element is kept both as raw jsonb in _e.o, for the test of its keys, and
            // as a typed record in _p, for its values.
            insert = QStringLiteral("INSERT INTO public.%1 AS %2 (%3) SELECT %4 FROM jsonb_array_elements($1::jsonb) "
                                    "_e(o) CROSS JOIN LATERAL jsonb_populate_record(NULL::public.%1, _e.o) _p%5")
                         .arg(quoteName(t.name), alias, cols.join(QStringLiteral(", ")),
                              values.join(QStringLiteral(", ")), conflict);
        } else {
            // The record set has every column of the table, but only the listed ones are inserted.
            // Columns that were not sent therefore get their defaults instead of the nulls the
            // record holds for them.
            insert = QStringLiteral("INSERT INTO public.%1 AS %2 (%3) SELECT %3 FROM "
                                    "json_populate_recordset(NULL::public.%1, $1::json) _j%4")
                         .arg(quoteName(t.name), alias, cols.join(QStringLiteral(", ")), conflict);
        }
        if (plan.returnRows)
            st.sql = QStringLiteral("WITH _w AS (%1 RETURNING %2.*) ").arg(insert, alias) + resultColumns() +
                     QStringLiteral("(SELECT %1 FROM _w %2) _r").arg(selectList(cat, t, alias, items, counter), alias);
        else
            st.sql = insert;
        return plan;
    }

    // PATCH
    if (!doc.isObject())
        throw badBody(QStringLiteral("an update takes one object"));
    const QStringList cols = bodyColumns(t, doc.object());
    checkRow(t, doc.object());
    plan.successStatus = plan.returnRows ? 200 : 204;
    if (cols.isEmpty()) {
        st.sql = QStringLiteral("SELECT '[]', '0', NULL::text");
        return plan;
    }
    // Pushed before whereClause binds its values, so the body is $1 and the filters start at $2.
    st.params.push_back(QJsonDocument(doc.object()).toJson(QJsonDocument::Compact).toStdString());
    QStringList sets;
    // The left side has no alias, because SQL does not allow one on the target of SET. The value
    // comes from _b, the body as a record.
    for (const QString &c : cols)
        sets << c + QStringLiteral(" = _b.") + c;
    const QString where = whereClause(t, alias, req, st);
    // The body is a single row joined to each row to be updated. _b has the same column names as
    // the table, so the filter relies on its columns being written with the alias.
    const QString update =
        QStringLiteral("UPDATE public.%1 AS %2 SET %3 FROM json_populate_record(NULL::public.%1, $1::json) _b%4")
            .arg(quoteName(t.name), alias, sets.join(QStringLiteral(", ")), where);
    if (plan.returnRows)
        st.sql = QStringLiteral("WITH _w AS (%1 RETURNING %2.*) ").arg(update, alias) + resultColumns() +
                 QStringLiteral("(SELECT %1 FROM _w %2) _r").arg(selectList(cat, t, alias, items, counter), alias);
    else
        st.sql = update;
    return plan;
}

static pqxx::result exec(pqxx::dbtransaction &tx, const Statement &st)
{
    return tx.exec_params(st.sql.toStdString(), pqxx::prepare::make_dynamic_params(st.params));
}

static ApiError notOne(qint64 n)
{
    return ApiError(406, QStringLiteral("PGRST116"),
                    QStringLiteral("JSON object requested, multiple (or no) rows returned"),
                    QStringLiteral("The result contains %1 rows").arg(n));
}

// Runs the plan and turns its result into status, headers and body. A wrong row count for a single
// object is thrown after the statement has run, so the caller must not commit tx when this throws.
Reply runTable(pqxx::dbtransaction &tx, const Catalogue &cat, const RestRequest &req)
{
    const TablePlan plan = planTable(cat, req);
    Reply reply;
    reply.status = plan.successStatus;
    const bool mutation = req.method == RestRequest::Method::Post || req.method == RestRequest::Method::Patch ||
                          req.method == RestRequest::Method::Delete;
    // A write without returned rows has no result columns, so its count comes from affected_rows.
    // The nothing-to-write statement is kept out of this branch because it is a SELECT and carries
    // its count in the second column.
    if (mutation && !plan.returnRows && plan.statement.sql.startsWith(QLatin1String("SELECT '[]'")) == false) {
        const pqxx::result r = exec(tx, plan.statement);
        const qint64 n = r.affected_rows();
        if (plan.single && n != 1)
            throw notOne(n);
        // A write's count is of the rows it touched.
        reply.addHeader("Content-Range", plan.countExact ? "*/" + QByteArray::number(n) : QByteArray("*/*"));
        return reply;
    }
    const pqxx::result r = exec(tx, plan.statement);
    // The result has exactly one row, whether it comes from the aggregates or from the fixed
    // SELECT, so r[0] exists even when nothing matched.
    const qint64 n = r[0][1].as<qint64>();
    if (plan.single && n != 1)
        throw notOne(n);
    // Reached only by a write that had nothing to do; its count is 0.
    if (mutation && !plan.returnRows) {
        reply.addHeader("Content-Range", plan.countExact ? "*/" + QByteArray::number(n) : QByteArray("*/*"));
        return reply;
    }
    QByteArray total = "*";
    if (plan.countExact && mutation) {
        // For a write the rows returned are the rows touched, so no second statement is needed.
        total = QByteArray::number(n);
    } else if (plan.countExact) {
        const pqxx::result c = exec(tx, plan.countStatement);
        total = QByteArray(c[0][0].c_str());
        // As the hosted REST layer answers a counted read: a start past the
        // end is not satisfiable, and any answer short of the whole count is
        // partial, its last page too.
        const qint64 all = total.toLongLong();
        // An offset equal to the count is still accepted: with 10 rows, offset 10 answers with an
        // empty partial list and offset 11 is refused. The refusal is returned, not thrown, so
        // that the header with the total can be added.
        if (!mutation && plan.offset > all) {
            Reply refused = ApiError(416, QStringLiteral("PGRST103"), QStringLiteral("Requested range not satisfiable"),
                                     QStringLiteral("An offset of %1 was requested, but there are only %2 rows.")
                                         .arg(plan.offset)
                                         .arg(all))
                                .reply();
            refused.addHeader("Content-Range", "*/" + total);
            return refused;
        }
        if (!mutation && n < all)
            reply.status = 206;
    }
    // The last position is included: offset 20 with 5 rows gives "20-24/" followed by the total,
    // or a star if no count was asked for. An empty page has no positions to name and gives a star
    // in their place.
    if (mutation)
        reply.addHeader("Content-Range", "*/" + total);
    else if (n > 0)
        reply.addHeader("Content-Range",
                        QByteArray::number(plan.offset) + '-' + QByteArray::number(plan.offset + n - 1) + '/' + total);
    else
        reply.addHeader("Content-Range", "*/" + total);
    // The third column is null unless there is exactly one row, which the check of n above has
    // made certain.
    if (plan.single) {
        reply.body = QByteArray(r[0][2].c_str());
        reply.contentType = "application/vnd.pgrst.object+json; charset=utf-8";
    } else {
        reply.body = QByteArray(r[0][0].c_str());
    }
    if (req.method == RestRequest::Method::Head)
        reply.body.clear();
    return reply;
}

namespace {

// The call's arguments as a JSON object. Over GET and HEAD they are the
// query's parameters (the first of a repeated name; the reserved keys are
// the read's own), each a text PostgreSQL reads as the argument's type.
QJsonObject rpcArguments(const RpcRequest &req, QByteArray *payload)
{
    // Over GET payload is left untouched, and runRpc fills it once the texts have been converted.
    // Otherwise it receives the trimmed body, kept beside the parsed object so that runRpc can
    // pass it on without writing it again.
    QJsonObject args;
    if (req.overGet) {
        for (const auto &[key, value] : req.query)
            if (!reservedKeys().contains(key) && !args.contains(key))
                args.insert(key, value);
        return args;
    }
    *payload = req.body.trimmed();
    // An empty body is a call without arguments.
    if (payload->isEmpty())
        *payload = "{}";
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(*payload, &perr);
    if (perr.error != QJsonParseError::NoError)
        throw badBody(perr.errorString());
    if (!doc.isObject())
        throw badBody(QStringLiteral("the arguments must be one object"));
    if (!storableJson(*payload))
        throw badBody(QStringLiteral("text the database cannot store"));
    return doc.object();
}

// Returns the first overload that has an argument for each given name and a given name for each
// argument without a default. For f(a, b default) the names {a} and {a, b} fit, while {b} and {a,
// c} do not. An unnamed argument matches no key, so a function with a required one is never
// chosen. Null means that nothing fits.
const Function *chooseFunction(const Catalogue &cat, const QString &name, const QStringList &given)
{
    for (const Function *f : cat.functions(name)) {
        bool fits = true;
        for (const QString &k : given) {
            bool found = false;
            for (const FunctionArg &a : f->args)
                found = found || (!a.name.isEmpty() && a.name == k);
            fits = fits && found;
        }
        for (const FunctionArg &a : f->args)
            if (!a.hasDefault && !given.contains(a.name))
                fits = false;
        if (fits)
            return f;
    }
    return nullptr;
}

// A query parameter's text checked against its argument's type; JSON
// arguments take the text as JSON.
QJsonValue textArgument(const QString &type, const QString &text)
{
    if (type == QLatin1String("json") || type == QLatin1String("jsonb")) {
        QJsonParseError perr;
        const QByteArray raw = text.toUtf8();
        // The brackets turn any JSON value into an array document, so a bare 5 or "x" can be
        // parsed as well; first() takes the value out again.
        const QJsonDocument doc = QJsonDocument::fromJson("[" + raw + "]", &perr);
        if (perr.error != QJsonParseError::NoError || !storableJson(raw))
            throw ApiError(400, QStringLiteral("22P02"), QStringLiteral("invalid input syntax for type %1").arg(type));
        return doc.array().first();
    }
    // An array literal passes only where any text is an element: the
    // elements of other arrays are not checked one by one.
    const bool textArray = type == QLatin1String("text[]") || type == QLatin1String("character varying[]");
    checkTextValue(textArray ? QStringLiteral("text") : type, text);
    // The text is checked in the JSON form in which it will be sent, escapes included.
    if (!storableJson(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)))
        throw badBody(QStringLiteral("text the database cannot store"));
    return text;
}

} // namespace

// Tells whether the call can run without writing. GET and HEAD always answer true; otherwise the
// functions of that name decide.
bool rpcReadOnly(const Catalogue &cat, const RpcRequest &req)
{
    if (req.overGet)
        return true;
    // The body is read only when the name's functions differ in this: an
    // upload's body can be large.
    const QList<const Function *> all = cat.functions(req.name);
    const auto isVolatile = [](const Function *f) { return f->isVolatile; };
    // all_of holds for an empty list, so an unknown name answers false here, and runRpc reports
    // it.
    if (std::all_of(all.begin(), all.end(), isVolatile))
        return false;
    if (std::none_of(all.begin(), all.end(), isVolatile))
        return true;
    // Overloads differ, so the argument names must decide. A body that cannot be read answers
    // false without an error; runRpc parses it again and reports what is wrong.
    try {
        QByteArray payload;
        const Function *f = chooseFunction(cat, req.name, rpcArguments(req, &payload).keys());
        return f && !f->isVolatile;
    } catch (const ApiError &) {
        return false;
    }
}

// Builds one SELECT around the call. The arguments arrive as a JSON object in $1, which
// json_to_record opens as the typed row _a, and the function takes each argument by name from that
// row.
Reply runRpc(pqxx::dbtransaction &tx, const Catalogue &cat, const RpcRequest &req)
{
    QByteArray payload;
    QJsonObject args = rpcArguments(req, &payload);
    const QStringList given = args.keys();
    const QString &name = req.name;
    const Function *chosen = chooseFunction(cat, name, given);
    if (!chosen)
        throw UnknownName(404, QStringLiteral("PGRST202"),
                          QStringLiteral("Could not find the function public.%1(%2) in the schema cache")
                              .arg(name, given.join(QStringLiteral(", "))),
                          QJsonValue::Null, QStringLiteral("No function matches the given name and arguments."));
    // Query parameters are still plain texts here. They are converted only now because their types
    // are known only once the function has been chosen.
    if (req.overGet) {
        for (const FunctionArg &a : chosen->args)
            if (args.contains(a.name))
                args.insert(a.name, textArgument(a.type, args.value(a.name).toString()));
        payload = QJsonDocument(args).toJson(QJsonDocument::Compact);
    }

    Statement st;
    QStringList callArgs;
    QStringList recordCols;
    for (const FunctionArg &a : chosen->args) {
        // An argument left out is not mentioned in the call, so PostgreSQL fills in its default.
        // chooseFunction has made sure that it has one.
        if (!given.contains(a.name))
            continue;
        // Arguments from a query were already checked by textArgument.
        if (!req.overGet)
            checkJsonValue(a.type, args.value(a.name));
        callArgs << quoteName(a.name) + QStringLiteral(" := _a.") + quoteName(a.name);
        recordCols << quoteName(a.name) + QLatin1Char(' ') + a.type;
    }
    // For f(a integer, b text) with both given, the call passes a and b from _a, and the source
    // below declares _a with those two names and types.
    const QString call =
        QStringLiteral("public.%1(%2)").arg(quoteName(chosen->name), callArgs.join(QStringLiteral(", ")));
    QString from;
    // Without arguments there is no source and no first parameter, so a row cap bound below is $1
    // in that case and $2 otherwise.
    if (!recordCols.isEmpty()) {
        // The body goes as it came when its numbers read the same either way;
        // written again, a list of hundreds of thousands of ranges costs as
        // much as its reading.
        st.params.push_back(wholeNumbersOnly(payload)
                                ? payload.toStdString()
                                : QJsonDocument(args).toJson(QJsonDocument::Compact).toStdString());
        from = QStringLiteral("json_to_record($1::json) AS _a(%1)").arg(recordCols.join(QStringLiteral(", ")));
    }
    // The result's kind decides the shape: a void call selects nothing to read, a set is gathered
    // into an array, and a single value goes through to_json. For a set the call stands in FROM
    // after _a, where a function may refer to the items before it.
    if (chosen->returnsVoid)
        st.sql = QStringLiteral("SELECT %1").arg(call) + (from.isEmpty() ? QString() : QStringLiteral(" FROM ") + from);
    else if (chosen->returnsSet && req.maxRows > 0)
        // Capped as a read is; the whole row (or the value) goes through the
        // inner query so that the list reads as without the cap.
        st.sql = QStringLiteral("SELECT coalesce(json_agg(_q._r), '[]'::json)::text FROM (SELECT _r FROM %1%2 _r "
                                "LIMIT %3::bigint) _q")
                     .arg(from.isEmpty() ? QString() : from + QStringLiteral(", "), call,
                          st.bind(QString::number(req.maxRows)));
    else if (chosen->returnsSet)
        st.sql = QStringLiteral("SELECT coalesce(json_agg(_r), '[]'::json)::text FROM %1%2 _r")
                     .arg(from.isEmpty() ? QString() : from + QStringLiteral(", "), call);
    else
        st.sql = QStringLiteral("SELECT to_json(%1)::text").arg(call) +
                 (from.isEmpty() ? QString() : QStringLiteral(" FROM ") + from);
    const pqxx::result r = exec(tx, st);
    Reply reply;
    if (chosen->returnsVoid) {
        reply.status = 204;
        return reply;
    }
    // A null result leaves to_json as SQL null, so the JSON word is written here instead.
    reply.body = r.empty() || r[0][0].is_null() ? QByteArray("null") : QByteArray(r[0][0].c_str());
    if (req.head)
        reply.body.clear();
    return reply;
}

} // namespace standin
