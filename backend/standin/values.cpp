/*
 * Decides whether a request's value can be read as a named PostgreSQL type, working on text and
 * JSON alone with no database connection. Both entry points return silently when the value passes
 * and throw an ApiError when it does not. They share one path: the type name selects a pattern,
 * and ranges or calendar rules follow where a pattern is not enough. JSON arrays are walked
 * element by element, and JSON numbers and booleans are judged directly instead of through their
 * text. Nothing is converted or handed back, so the caller goes on with its original value.
 */
#include "values.h"

#include "api.h"

#include <QDate>
#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace standin {

namespace {

// Takes the type alone, so the message cannot carry the value. It builds the error and leaves the
// throw to the caller.
ApiError refused(const QString &type)
{
    return ApiError(400, QStringLiteral("22P02"), QStringLiteral("invalid input syntax for type %1").arg(type));
}

bool isInteger(const QString &type) { return type == QLatin1String("bigint") || type == QLatin1String("integer") || type == QLatin1String("smallint"); }

bool isNumeric(const QString &type)
{
    // A precision may be part of the name, as in "numeric(10,2)", hence the prefix test.
    return type == QLatin1String("numeric") || type.startsWith(QLatin1String("numeric(")) || type == QLatin1String("real")
        || type == QLatin1String("double precision");
}

// The types whose input PostgreSQL may refuse; text of every kind, JSON and
// types not named here pass unchecked.
bool checked(const QString &type)
{
    // A type added here needs its own branch in readable(), or its text passes at that function's
    // last line.
    return isInteger(type) || isNumeric(type) || type == QLatin1String("boolean")
        || type == QLatin1String("timestamp with time zone") || type == QLatin1String("timestamp without time zone")
        || type == QLatin1String("date") || type == QLatin1String("uuid");
}

std::pair<qint64, qint64> range(const QString &type)
{
    if (type == QLatin1String("smallint"))
        return {std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()};
    if (type == QLatin1String("integer"))
        return {std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    // Any other name gets the bigint range, so callers test isInteger() first.
    return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
}

bool integerText(const QString &type, const QString &text)
{
    // Nineteen digits are the length of the largest bigint, 9223372036854775807. Leading zeros
    // count towards them.
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]{1,19}$"));
    if (!re.match(text).hasMatch())
        return false;
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    const auto [lo, hi] = range(type);
    // Nineteen digits can still overflow: 9999999999999999999 matches the pattern but leaves ok
    // false. For smallint, 40000 parses and then fails the range.
    return ok && v >= lo && v <= hi;
}

bool numericText(const QString &text)
{
    // A digit is required on at least one side of the point: "5.", ".5" and "1e-3" pass, while "."
    // and "NaN" do not.
    static const QRegularExpression re(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]{1,3})?$"));
    return re.match(text).hasMatch();
}

// ISO 8601 as the devices and the server write it: a date, optionally a time
// (with "T" or a blank) and a zone.
bool timestampText(const QString &text, bool withZone)
{
    // The zone sits inside the optional time group, so "2024-05-01Z" is refused. Groups 1 to 3 are
    // the date, 4 to 6 the time and 7 the zone.
    static const QRegularExpression re(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:\\.[0-9]{1,9})?)?"
        "(Z|z|[+-][0-9]{2}(?::?[0-9]{2}(?::?[0-9]{2})?)?)?)?$"));
    const QRegularExpressionMatch m = re.match(text);
    // The pattern alone would let 2023-02-30 through.
    if (!m.hasMatch() || !QDate::isValid(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()))
        return false;
    if (!m.captured(4).isEmpty()) {
        if (m.captured(4).toInt() > 23 || m.captured(5).toInt() > 59
            || (!m.captured(6).isEmpty() && m.captured(6).toInt() > 59))
            return false;
        // Skipping the sign, "+03:00" gives 3 and passes; "+16:00" is refused.
        const QString zone = m.captured(7);
        if (!zone.isEmpty() && zone != QLatin1String("Z") && zone != QLatin1String("z") && zone.mid(1, 2).toInt() > 15)
            return false;
        if (!zone.isEmpty() && !withZone)
            return true; // a timestamp without zone ignores it
    }
    return m.captured(1).toInt() >= 1;
}

bool dateText(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() && m.captured(1).toInt() >= 1
        && QDate::isValid(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

bool uuidText(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(
        "^[0-9a-fA-F]{8}-?[0-9a-fA-F]{4}-?[0-9a-fA-F]{4}-?[0-9a-fA-F]{4}-?[0-9a-fA-F]{12}$"));
    return re.match(text).hasMatch();
}

// Whether PostgreSQL reads `text` as a value of `type` (for the types it
// may refuse).
bool readable(const QString &type, const QString &text)
{
    if (isInteger(type))
        return integerText(type, text);
    if (isNumeric(type))
        return numericText(text);
    if (type == QLatin1String("boolean"))
        return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
    if (type == QLatin1String("timestamp with time zone"))
        return timestampText(text, true);
    if (type == QLatin1String("timestamp without time zone"))
        return timestampText(text, false);
    if (type == QLatin1String("date"))
        return dateText(text);
    if (type == QLatin1String("uuid"))
        return uuidText(text);
    return true;
}

} // namespace

void checkJsonValue(const QString &type, const QJsonValue &value)
{
    // Null passes for every type, also as an array element.
    if (value.isNull() || value.isUndefined())
        return;
    // Comes before checked(), which does not know "integer[]" and would let it pass unexamined.
    if (type.endsWith(QLatin1String("[]"))) {
        if (!value.isArray())
            throw refused(type);
        const QString element = type.left(type.size() - 2);
        for (const QJsonValue &v : value.toArray())
            checkJsonValue(element, v);
        return;
    }
    if (!checked(type))
        return;
    // Booleans take JSON's true and false only, not PostgreSQL's texts for
    // them ("yes", "on", "1").
    if (type == QLatin1String("boolean")) {
        if (!value.isBool())
            throw refused(type);
        return;
    }
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (isInteger(type)) {
            const auto [lo, hi] = range(type);
            // Whole numbers travel as integers (the body is written again
            // before it reaches SQL, so 1500.0 arrives as 1500).
            if (!std::isfinite(d) || std::trunc(d) != d || d < double(lo) || d > double(hi))
                throw refused(type);
            return;
        }
        if (isNumeric(type) && std::isfinite(d))
            return;
        // A number for a date, timestamp or uuid ends here.
        throw refused(type);
    }
    // Numbers may also come as strings, so "42" passes for an integer column; objects and arrays
    // are refused.
    if (!value.isString() || !readable(type, value.toString()))
        throw refused(type);
}

void checkTextValue(const QString &type, const QString &value)
{
    if (type.endsWith(QLatin1String("[]")))
        throw refused(type); // no filter on arrays is served
    // A filter has only text, so "TRUE" passes for a boolean here, though a JSON string would not.
    if (checked(type) && !readable(type, value))
        throw refused(type);
}

} // namespace standin
