#pragma once

#include "data/records/models.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// Bills a meter reader collects, the reader days that carry them to the cash
// box, logged corrections and refused entries. Read from rows of `bills`,
// `reader_days` and `bill_edits`, or from the setting "refused_log".
namespace models {

// Where a reader day is on its way to the cash box.
enum class DayStatus { sent, audited, cashbox, received };
QString code(DayStatus s);
QString label(DayStatus s);
DayStatus dayStatusFromCode(const QVariant &value); // unknown: sent

enum class BillStatus { fresh, checked, posted };
QString code(BillStatus s); // "new", "checked", "posted"
QString label(BillStatus s);
BillStatus billStatusFromCode(const QVariant &value); // unknown: fresh

enum class PayKind { cash, electronic };
QString code(PayKind k);
QString label(PayKind k);
// Electronic only for exactly "electronic"; anything else is cash.
PayKind payKindFromCode(const QVariant &value);

// The label of a bill's tariff class: the high commercial class is told
// apart from the commercial one ("تجاري أحمال عالية"), the others carry their
// own label.
QString billTypeLabel(AccountType t);

// One bill collected by a meter reader.
struct Bill
{
    QString id;
    QString accountNo;
    qint64 amount = 0;
    std::optional<qint64> printedTotal;
    bool partial = false; // the amount is an instalment of the printed total
    AccountType accountType = AccountType::home;
    QDateTime takenAt; // local time
    QString half;      // half-month key of the moment of entry
    BillStatus status = BillStatus::fresh;
    PayKind pay = PayKind::cash;
    bool overrun = false;
    std::optional<QString> dayId; // absent while unsent

    static Bill fromMap(const QVariantMap &row);
};

// Totals of a set of bills.
struct BillSums
{
    LoadSums sums;
    qint64 count = 0;

    static BillSums of(const QList<Bill> &bills);
    qint64 total() const { return sums.total(); }
};

// One reader's bills of one date, pay kind and book.
struct ReaderDay
{
    QString id;
    QString readerId;
    QString date; // day key
    PayKind pay = PayKind::cash;
    bool overrun = false;
    DayStatus status = DayStatus::sent;
    BillSums sums;
    QString auditedByName;
    std::optional<QDateTime> receivedAt; // local time
    std::optional<QString> receivedSheetId;

    static ReaderDay fromMap(const QVariantMap &row);
};

// One logged change of one field of a bill, joined with the bill's account.
struct BillEdit
{
    QString field;
    QString oldValue;
    QString newValue;
    QString editedByName;
    QDateTime createdAt; // as stored, not converted
    QString accountNo;   // "" when the bill is gone
    bool byReader = false;

    static BillEdit fromMap(const QVariantMap &row);
    // The creation time as the setting "edits_seen" holds it: UTC, ISO-8601
    // with milliseconds, so later edits compare greater as text.
    static QString stampOf(const QDateTime &createdAt) { return createdAt.toUTC().toString(Qt::ISODateWithMs); }
    QString stamp() const { return stampOf(createdAt); }
    static QString fieldLabel(const QString &field);
    QString fieldLabel() const { return fieldLabel(field); }
};

// A refused bill, kept so the reader can see why.
struct RefusedBill
{
    QString accountNo;
    qint64 amount = 0;
    QString reason;
    QDateTime at; // local time

    // Throws ReadError on a value of the wrong kind; a missing or unreadable
    // time reads as now.
    static RefusedBill fromJson(const QJsonObject &o);
    QJsonObject toJson() const;
};

} // namespace models

namespace bills {

// "2026-03-1" / "2026-03-2": year, two-digit month, the half of the month,
// from the value's own calendar fields.
QString halfOf(const QDateTime &time);
QString halfOf(const QDate &day);

// The refused list kept in the setting "refused_log", newest first. Anything
// that is not a JSON array of well-formed entries reads as an empty list.
QList<models::RefusedBill> readRefusedLog(const QString &text);
// The setting's text for `list` (the caller keeps it to the newest entries).
QString refusedLogText(const QList<models::RefusedBill> &list);
inline constexpr int refusedLogLimit = 300;

} // namespace bills
