/*
 * Builds a ReservedAccount from a row map, reading missing or null columns as empty text.
 */
#include "data/records/account_check.h"

namespace models {

namespace {

QString textOf(const QVariantMap &row, const char *key)
{
    const QVariant v = row.value(QLatin1String(key));
    return v.isNull() || !v.isValid() ? QString() : v.toString();
}

} // namespace

ReservedAccount ReservedAccount::fromMap(const QVariantMap &row)
{
    // Positional: four strings in field order, so a swap would still compile.
    return {textOf(row, "account_no"), textOf(row, "holder"), textOf(row, "reserved_on"), textOf(row, "branch_id")};
}

} // namespace models
