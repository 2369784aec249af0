#pragma once

// Rows as a pull hands them over (every column as JSON gives it, numbers as
// doubles, plus the server's own columns), for the store's benchmarks.

#include "data/store/repo.h"

#include <QDate>

namespace bench_rows {

// A pulled row's bookkeeping and server columns added to its own.
inline Row pulled(Row row)
{
    row.insert(QStringLiteral("created_at"), QStringLiteral("2025-01-01T08:00:00.000"));
    row.insert(QStringLiteral("updated_at"), QStringLiteral("2025-01-01T08:00:00.000"));
    row.insert(QStringLiteral("branch_id"), QStringLiteral("b"));
    row.insert(QStringLiteral("server_at"), QStringLiteral("2025-01-01T05:00:00.000000Z"));
    row.insert(QStringLiteral("deleted"), false);
    return row;
}

// `count` transferred cash sheets, one a day from the first of 2024.
inline Rows pulledSheets(int count)
{
    Rows rows;
    const QDate first(2024, 1, 1);
    for (int i = 0; i < count; ++i)
        rows.append(pulled({{QStringLiteral("id"), Repo::newId()},
                            {QStringLiteral("channel"), QStringLiteral("cash")},
                            {QStringLiteral("date"), first.addDays(i).toString(Qt::ISODate)},
                            {QStringLiteral("status"), QStringLiteral("transferred")},
                            {QStringLiteral("transfer_id"), QStringLiteral("t")}}));
    return rows;
}

// `count` reader rows spread over `sheets`.
inline Rows pulledReaderRows(const Rows &sheets, int count)
{
    Rows rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.append(pulled({{QStringLiteral("id"), Repo::newId()},
                            {QStringLiteral("sheet_id"), sheets.at(i % sheets.size()).value(QStringLiteral("id"))},
                            {QStringLiteral("reader_id"), QStringLiteral("reader-%1").arg(i % 40)},
                            {QStringLiteral("reader_name"), QStringLiteral("قارئ %1").arg(i % 40)},
                            {QStringLiteral("seal_no"), QString::number(i % 40)},
                            {QStringLiteral("home_amount"), 125000.0},
                            {QStringLiteral("commercial_amount"), 40000.0},
                            {QStringLiteral("high_amount"), 0.0},
                            {QStringLiteral("agricultural_amount"), 0.0},
                            {QStringLiteral("government_amount"), 1500.0},
                            {QStringLiteral("high_commercial_amount"), 0.0},
                            {QStringLiteral("receipts"), 12.0},
                            {QStringLiteral("held"), 0.0}}));
    return rows;
}

} // namespace bench_rows
