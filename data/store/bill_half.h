#pragma once

// Where a bill's half-month is decided: the key of the local day it was taken
// on ("2026-03-1" for the 1st to the 15th, "2026-03-2" after; bills::halfOf),
// kept in the bill's column `half`. The server's `private.half_of` keys the
// same moment the same way, and keeps one bill per account and half-month.

#include <QString>

class Repo;

namespace bill_half {

// The half-month of a bill taken at `micros` since the epoch.
QString at(qint64 micros);

// Whether a bill other than `except` holds the account in that half-month.
bool taken(Repo &repo, const QString &accountNo, const QString &half, const QString &except = QStringLiteral(""));

} // namespace bill_half
