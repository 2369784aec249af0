/*
 * Holds the fixed list of synchronised tables with their group bits, and derives from it the list
 * of names and the selection by group, so both keep its order.
 */
#include "data/store/synced_tables.h"

namespace synced_tables {

const QList<Table> &all()
{
    // Order matters: a new table goes after those its rows point to, as bill_edits follows bills.
    static const QList<Table> tables = {
        {QStringLiteral("readers"), Branch | AuditorReads},
        {QStringLiteral("transfers"), Branch},
        {QStringLiteral("sheets"), Branch},
        {QStringLiteral("reader_rows"), Branch | OnSheet},
        {QStringLiteral("payments"), Branch | OnSheet},
        {QStringLiteral("costs"), Branch | OnSheet},
        {QStringLiteral("closures"), Branch},
        {QStringLiteral("bills"), Readings},
        {QStringLiteral("bill_edits"), Readings},
        {QStringLiteral("reader_days"), Branch | Readings},
        {QStringLiteral("account_ranges"), Book},
        {QStringLiteral("reserved_accounts"), Book},
    };
    return tables;
}

const QStringList &names()
{
    static const QStringList out = [] {
        QStringList n;
        for (const Table &t : all())
            n.append(t.name);
        return n;
    }();
    return out;
}

QStringList in(unsigned groups)
{
    QStringList out;
    for (const Table &t : all())
        if (t.groups & groups)
            out.append(t.name);
    return out;
}

} // namespace synced_tables
