#pragma once

// The rows of a synchronisation as they go over the wire: the body that
// carries a waiting row up, and a pulled page's rows as the store takes them.
// Their values are read and written by the one reader of wire values
// (data/records/wire_values.h).

#include "data/store/repo.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace sync_rows {

// The upload body of a store row: every column but `synced` (and `id`
// unless `withId`), its `server_at` sent as `base_at` (the version the edit
// was made on; the backend stamps server_at), and the branch.
QJsonObject upload(const Row &row, const QString &branchId, bool withId = true);

// A page of a pull as the store takes it.
struct PulledPage
{
    bool read = false; // the answer was a list of rows (or the one object a server may answer with)
    Rows rows;
    QString last; // server_at of the last row
};

// The rows of a pulled page's body; `read` false for a body that is no list.
PulledPage pulled(const QByteArray &body);

} // namespace sync_rows
