#pragma once

// Small helpers shared by the management operations of Cloud
// (cloud_admin, cloud_accounts, cloud_notices, cloud_registers).

#include <QJsonValue>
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
// Any present value as text; null and absent give "".
QString plainText(const QJsonValue &v);
// A number (or numeric text) rounded half away from zero; 0 otherwise.
qint64 wholeNumber(const QJsonValue &v);
// The backend's 0/1 flags (true counts too).
bool isOne(const QJsonValue &v);

} // namespace cloud_io
