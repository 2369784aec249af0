/*
 * Matches the server's answer to the rows sent, by id and updated_at, and adds the server_at of
 * those that agree to the caller's map, leaving its other entries alone.
 */
#include "data/cloud/versions_taken.h"

#include <QJsonObject>

namespace versions_taken {

void take(const QJsonArray &stored, const Rows &sent, QHash<QString, QString> &versions)
{
    QHash<QString, QString> stamps;
    for (const Row &r : sent)
        stamps.insert(r.value(QStringLiteral("id")).toString(), r.value(QStringLiteral("updated_at")).toString());
    for (const QJsonValue &v : stored) {
        const QJsonObject o = v.toObject();
        const QString id = o.value(QStringLiteral("id")).toString();
        const QString at = o.value(QStringLiteral("server_at")).toString();
        // A row sent with updated_at "A" and returned with "B" is skipped, as is one without a
        // server_at.
        if (!at.isEmpty() && stamps.contains(id) &&
            stamps.value(id) == o.value(QStringLiteral("updated_at")).toString())
            versions.insert(id, at);
    }
}

} // namespace versions_taken
