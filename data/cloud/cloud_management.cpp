/*
 * Wraps settings lookup and builds the select and filter text of server queries.
 */
#include "data/cloud/cloud_management.h"

#include "data/store/repo.h"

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
        // Backslashes are doubled before quotes are escaped; the other order would double the
        // backslashes added for quotes. a"b becomes "a\"b".
        v.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        quoted.append(QLatin1Char('"') + v + QLatin1Char('"'));
    }
    return QStringLiteral("in.(") + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace cloud_io
