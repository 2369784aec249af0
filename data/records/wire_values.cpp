#include "data/records/wire_values.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace wire {

namespace {

// Integers the parser kept as integers (Qt keeps every literal without a
// fraction or exponent that fits a qint64 as that qint64), and reals whose
// value is whole and fits. Two probes with different defaults tell a stored
// zero from "not an integer".
std::optional<qint64> integerOf(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const qint64 n = v.toInteger(0);
    if (n != 0 || v.toInteger(1) == 0)
        return n;
    return std::nullopt;
}

// A real rounded half away from zero, inside qint64 (2^63 itself is outside:
// the largest double below it is the last that fits).
std::optional<qint64> roundedReal(double d)
{
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (!std::isfinite(d) || d >= limit || d < -limit)
        return std::nullopt;
    const double r = std::round(d);
    if (r >= limit || r < -limit)
        return std::nullopt;
    return qint64(r);
}

QString compact(const QJsonValue &v)
{
    const QJsonDocument doc = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

} // namespace

std::optional<qint64> whole(const QJsonValue &v)
{
    if (const std::optional<qint64> n = integerOf(v))
        return n;
    if (v.isDouble())
        return roundedReal(v.toDouble());
    return std::nullopt;
}

std::optional<qint64> wholeOrNumericText(const QJsonValue &v)
{
    if (!v.isString())
        return whole(v);
    // Decimal texts are rounded on their digits, so a long integer part stays
    // exact; anything else (exponents) goes through a double.
    static const QRegularExpression decimal(QStringLiteral(R"(^\s*([+-]?)(\d+)(?:\.(\d*))?\s*$)"));
    const QString s = v.toString();
    const QRegularExpressionMatch m = decimal.match(s);
    if (!m.hasMatch()) {
        bool ok = false;
        const double d = s.trimmed().toDouble(&ok);
        return ok ? roundedReal(d) : std::nullopt;
    }
    const bool negative = m.captured(1) == QLatin1String("-");
    bool ok = false;
    // The magnitude read with its sign, so that the lowest qint64 reads too.
    qint64 n = (negative ? QLatin1Char('-') + m.captured(2) : m.captured(2)).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    const QString fraction = m.captured(3);
    if (!fraction.isEmpty() && fraction.at(0) >= QLatin1Char('5')) {
        if (negative ? n == std::numeric_limits<qint64>::min() : n == std::numeric_limits<qint64>::max())
            return std::nullopt;
        n += negative ? -1 : 1;
    }
    return n;
}

QString text(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        if (const std::optional<qint64> n = integerOf(v))
            return QString::number(*n);
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
    case QJsonValue::Object:
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

QString anyText(const QJsonValue &v)
{
    return v.isObject() || v.isArray() ? compact(v) : text(v);
}

bool isOne(const QJsonValue &v)
{
    return integerOf(v) == 1;
}

QVariantMap storeRow(const QJsonObject &o)
{
    QVariantMap r;
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        const QJsonValue v = it.value();
        if (v.isDouble()) {
            if (const std::optional<qint64> n = integerOf(v))
                r.insert(it.key(), *n);
            else
                r.insert(it.key(), v.toDouble());
        } else if (v.isObject() || v.isArray()) {
            r.insert(it.key(), compact(v));
        } else {
            r.insert(it.key(), v.toVariant());
        }
    }
    return r;
}

QJsonValue fromStore(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QJsonValue(QJsonValue::Null);
    return QJsonValue::fromVariant(v);
}

} // namespace wire
