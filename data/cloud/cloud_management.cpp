#include "data/cloud/cloud_management.h"

#include "data/store/repo.h"

#include <cmath>
#include <limits>

namespace cloud_io {

const QString noServer = QStringLiteral("لا يوجد اتصال بالخادم");

QString setting(const char *key) { return Repo::instance().setting(QLatin1String(key)); }

QUrlQuery selectQuery(const QString &columns)
{
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("select"), columns);
    return q;
}

QString inList(const QStringList &values)
{
    QStringList quoted;
    for (QString v : values) {
        v.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        quoted.append(QLatin1Char('"') + v + QLatin1Char('"'));
    }
    return QStringLiteral("in.(") + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString plainText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

qint64 wholeNumber(const QJsonValue &v)
{
    // Integers as written, not through a double (sums past 2^53).
    constexpr qint64 none = std::numeric_limits<qint64>::min();
    if (const qint64 whole = v.toInteger(none); whole != none)
        return whole;
    if (v.isDouble())
        return qint64(std::round(v.toDouble()));
    if (v.isString()) {
        bool whole = false;
        const qint64 n = v.toString().trimmed().toLongLong(&whole);
        if (whole)
            return n;
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        if (ok)
            return qint64(std::round(d));
    }
    return 0;
}

bool isOne(const QJsonValue &v) { return (v.isDouble() && v.toDouble() == 1.0) || (v.isBool() && v.toBool()); }

} // namespace cloud_io
