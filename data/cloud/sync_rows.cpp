/*
 * Converts rows between the store's form and the wire's, in both directions, passing values
 * through wire. It keeps no state, and the two functions do not depend on each other.
 */
#include "data/cloud/sync_rows.h"

#include "data/records/wire_values.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace sync_rows {

QJsonObject upload(const Row &row, const QString &branchId, bool withId)
{
    QJsonObject o;
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        if (it.key() == QLatin1String("synced") || (!withId && it.key() == QLatin1String("id")))
            continue;
        if (it.key() == QLatin1String("server_at")) {
            o.insert(QStringLiteral("base_at"), wire::fromStore(it.value()));
            continue;
        }
        o.insert(it.key(), wire::fromStore(it.value()));
    }
    // Inserted after the columns, so it replaces any branch_id the row itself carried.
    o.insert(QStringLiteral("branch_id"), branchId);
    return o;
}

PulledPage pulled(const QByteArray &body)
{
    PulledPage page;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isArray() && !doc.isObject())
        return page;
    const QJsonArray rows = doc.isArray() ? doc.array() : QJsonArray{doc.object()};
    page.rows.reserve(rows.size());
    for (const QJsonValue &v : rows)
        page.rows.append(wire::storeRow(v.toObject()));
    // An empty list leaves `last` empty but still sets `read`, which tells a pull with nothing
    // more from a body that could not be read.
    if (!rows.isEmpty())
        page.last = rows.last().toObject().value(QStringLiteral("server_at")).toString();
    page.read = true;
    return page;
}

} // namespace sync_rows
