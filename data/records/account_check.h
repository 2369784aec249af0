#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace models {

// Why a typed account number is refused for a book.
enum class AccountRefusal {
    malformed,      // not twelve digits with a valid check digit
    notInRegisters, // no register range of the branch covers it
    wrongSystem,    // a "959" account in an ordinary book, or the reverse
};

// An account number checked against the loaded registers and reservations
// of its book. No state at all means no register of that book is loaded.
struct AccountState
{
    std::optional<AccountRefusal> refusal; // none: accepted
    bool reserved = false;                 // a reservation row exists
    bool bookedUnused = false;             // booked from the book, no cost yet

    bool operator==(const AccountState &other) const = default;
};

// One reservation as the reservation lists show it.
struct ReservedAccount
{
    QString accountNo;
    QString holder;
    QString reservedOn;
    QString branchId; // empty for local rows

    // From a local row or a server row.
    static ReservedAccount fromMap(const QVariantMap &row);
};

} // namespace models
