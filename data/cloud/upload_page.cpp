/*
 * Has SQLite build a whole upload pass as JSON text in one query, along with the keys needed to
 * mark its rows later. The caller walks a table by handing each page's `last` back as `after`.
 */
#include "data/cloud/upload_page.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace upload_page {

Page read(const QString &table, qint64 after, const QString &branchId, int rows)
{
    auto &repo = Repo::instance();
    QStringList fields;
    for (const QString &c : repo.columnsOf(table)) {
        // The version the edit was made on; the backend stamps server_at.
        const QString key = c == QLatin1String("server_at") ? QStringLiteral("base_at") : c;
        fields << QStringLiteral("'%1', \"%2\"").arg(key, c);
    }
    fields << QStringLiteral("'branch_id', ?1");
    // json(j) makes each body a nested object instead of a quoted string. With `after` 40, a limit
    // of 2 and rows 41, 45 and 50 waiting, the page holds 41 and 45 and `last` is 45.
    const QString sql =
        QStringLiteral(
            "SELECT json_group_array(json(j)) AS body, json_group_array(json_array(id, updated_at)) AS keys, "
            "max(r) AS last FROM (SELECT rowid AS r, id, updated_at, json_object(%1) AS j FROM %2 "
            "WHERE synced = 0 AND rowid > ?2 ORDER BY rowid LIMIT %3)")
            .arg(fields.join(QStringLiteral(", ")), table)
            .arg(rows);
    // The aggregates give one row even when nothing waits: the body is then "[]" and `last` is 0,
    // so the end shows in empty keys, and passing that 0 on would start the table again.
    const Row r = repo.rawRows(sql, {branchId, after}).value(0);
    Page page;
    page.json = r.value(QStringLiteral("body")).toString().toUtf8();
    page.last = r.value(QStringLiteral("last")).toLongLong();
    const QJsonArray keys = QJsonDocument::fromJson(r.value(QStringLiteral("keys")).toString().toUtf8()).array();
    page.keys.reserve(keys.size());
    for (const QJsonValue &k : keys) {
        const QJsonArray pair = k.toArray();
        page.keys.append(
            Row{{QStringLiteral("id"), pair.at(0).toString()}, {QStringLiteral("updated_at"), pair.at(1).toString()}});
    }
    return page;
}

} // namespace upload_page
