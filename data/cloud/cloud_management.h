#pragma once

// Small helpers shared by the management operations of Cloud
// (cloud_admin, cloud_accounts, cloud_notices, cloud_registers). Their values
// are read through the one reader of wire values (data/records/wire_values.h).

#include <QString>
#include <QStringList>
#include <QUrlQuery>

namespace cloud_io {

// "لا يوجد اتصال بالخادم": a management operation without a started client.
extern const QString noServer;

QString setting(const char *key);
// A query that selects `columns`.
QUrlQuery selectQuery(const QString &columns);
// An "in.(…)" filter with every value quoted, so a comma or parenthesis
// inside a value cannot change the list.
QString inList(const QStringList &values);

} // namespace cloud_io
