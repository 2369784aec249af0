#pragma once

// The tables that synchronise with the backend, in one list: the schema
// gives each its version column and waiting index from it, the store checks
// names against it, and the synchronisation chooses each role's tables from
// it by their groups.

#include <QList>
#include <QString>
#include <QStringList>

namespace synced_tables {

// Which side of the work a table belongs to; a table may belong to several.
enum Group : unsigned {
    // The branch office's books: pushed and pulled by the branch.
    Branch = 1u << 0,
    // The meter reader's bills and days: pushed and pulled by the reader and
    // the auditor.
    Readings = 1u << 1,
    // Read by the auditor beside the readings (the readers' names).
    AuditorReads = 1u << 2,
    // The register book: ranges and reservations, synchronised by every role.
    Book = 1u << 3,
    // A row of a daily sheet (sheet_id): moves with its sheet when two
    // devices' sheets meet, and holds a withdrawn sheet's upload back.
    OnSheet = 1u << 4,
};

struct Table
{
    QString name;
    unsigned groups = 0;
};

// Every synchronised table, each before the tables whose rows point to its
// rows (reader_id, transfer_id, sheet_id, bill_id): uploads go in this order.
const QList<Table> &all();
// The names of all(), in its order.
const QStringList &names();
// The names of the tables in any of `groups`, in the order of all().
QStringList in(unsigned groups);

} // namespace synced_tables
