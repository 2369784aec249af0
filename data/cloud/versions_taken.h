#pragma once

#include "data/store/repo.h"

#include <QHash>
#include <QJsonArray>
#include <QString>

namespace versions_taken {

// The server's stamp of every row it stored exactly as sent (a row it kept in
// a newer version of its own is left out: an edit made here since is then a
// true conflict).
void take(const QJsonArray &stored, const Rows &sent, QHash<QString, QString> &versions);

} // namespace versions_taken
