#pragma once

#include "data/store/repo.h"

#include <QByteArray>
#include <QString>

namespace upload_page {

// One pass of waiting rows as the upload sends it, written by SQLite itself:
// no row goes through a map on its way to the wire.
struct Page
{
    QByteArray json;
    Rows keys;       // id and updated_at of every row, as read: what marking checks
    qint64 last = 0; // the greatest rowid of the pass, where the next one starts
};

// The next pass of `table`: at most `rows` waiting rows (synced = 0) past the
// rowid `after`, in rowid order, each written as its upload body with
// `branchId`; an empty page when none waits.
Page read(const QString &table, qint64 after, const QString &branchId, int rows);

} // namespace upload_page
