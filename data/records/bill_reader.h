#pragma once

#include "data/records/bills.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A paper bill read from the words that text recognition found in one
// photograph or camera frame, the reading that prefills the confirmation
// sheet, the entry the sheet returns, and the amount spelled out in words.
// Pure computation: no camera, no store.
namespace models {

// One reading of a paper bill (or, for a correction, of a stored bill).
struct BillRead
{
    QString account; // 11 to 13 Latin digits
    std::optional<AccountType> type;
    std::optional<qint64> total;   // the amount to collect
    std::optional<qint64> current; // the last amount of the amounts row
    bool struck = false;           // the amount is struck out or written with a stroke
    bool single = false;           // the total came from one amount alone

    // A copy with the type set; the reading itself for no type.
    BillRead withType(std::optional<AccountType> t) const;
    QString toString() const;
    // Readings are the same bill when account, total and type agree.
    bool operator==(const BillRead &o) const { return account == o.account && total == o.total && type == o.type; }
    bool operator!=(const BillRead &o) const { return !(*this == o); }
};
size_t qHash(const BillRead &r, size_t seed = 0);

// What the confirmation sheet hands back.
struct BillEntry
{
    QString accountNo; // Latin digits, 11 to 13 of them
    qint64 amount = 0; // above 0
    std::optional<qint64> printedTotal;
    bool partial = false;
    AccountType accountType = AccountType::home;
    PayKind pay = PayKind::cash;

    bool operator==(const BillEntry &o) const = default;
};

// One recognised word, its box in image pixels (y grows downwards).
struct TextBit
{
    QString text;
    double left = 0, top = 0, right = 0, bottom = 0;
    std::optional<double> confidence; // 0 to 1; the weakest character's when known
};

} // namespace models

namespace bill_reader {

using models::BillRead;
using models::TextBit;

// Digits of another script made Latin (format::latinDigits), trimmed; in a
// text of at least 70 % Latin digits the letters that look like digits
// become those digits.
QString normalizeDigits(const QString &text);
// commercialHigh for a word "210", industrial for "211"; none when neither
// or both are named.
std::optional<models::AccountType> billTypeOf(const QList<TextBit> &words);

// The whole-text patterns of the words.
bool onlyDigits(const QString &text);
bool amountish(const QString &text);
bool strokeChar(const QString &text);
bool strokeEnd(const QString &text);
bool hasDate(const QString &text);

// The account, the amounts and whether the amount was struck, without the
// type; none when no word can be an account number.
std::optional<BillRead> readUntyped(const QList<TextBit> &words, const QStringList &prefixes);
// readUntyped with the type the bill names.
std::optional<BillRead> readBill(const QList<TextBit> &words, const QStringList &prefixes);

// The reading from the amounts of a row (left to right) under the account.
BillRead amounts(const QString &account, const QList<TextBit> &row, const QList<qint64> &values,
                 const QList<TextBit> &words, double d);
// Whether the row's first word `first` (one of `words`) is struck through.
bool struck(int first, const QList<TextBit> &words, double d);

// The fixed charge a bill adds to what the reading sees of its amounts.
inline constexpr qint64 fixedCharge = 3000;

// "خمسة وعشرون ألف دينار"; "صفر دينار" for 0. The word tables reach below
// a thousand billions: from there on, and for a negative amount, the empty
// text (the sheet then shows no words line).
QString amountInWords(qint64 amount);

// The vote over the last eight readings of a live camera: a reading counts
// only once several frames agree on it.
class BillReadSteady
{
public:
    static constexpr int held = 8;
    std::optional<BillRead> add(const std::optional<BillRead> &reading);
    const QList<BillRead> &reads() const { return m_reads; }

private:
    QList<BillRead> m_reads; // oldest first
};

} // namespace bill_reader
