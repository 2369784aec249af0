/*
 * Builds bill records from stored rows and from the refused-list setting, writes that list back as
 * text, and maps statuses and pay kinds to their codes and labels. The fromMap readers take a row
 * column by column through the field helpers. Unknown status and pay codes fall back to a default,
 * while an unreadable bill amount or entry time goes to field::fail. Refused entries take their
 * own way through JSON, where readRefusedLog turns a ReadError into an empty list.
 */
#include "data/records/bills.h"

#include "core/format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace models {

QString billTypeLabel(AccountType t)
{
    return t == AccountType::commercialHigh ? QString::fromUtf8("تجاري أحمال عالية") : label(t);
}

namespace {

// The enumerator's number is the index into these tables, so their order must follow the enum, and
// a new status needs its entry at the same place in both the codes and the labels.
const QString dayStatusCodes[] = {QStringLiteral("sent"), QStringLiteral("audited"), QStringLiteral("cashbox"),
                                  QStringLiteral("received")};
const QString dayStatusLabels[] = {
    QStringLiteral("عند مدقق الحاسبة"),
    QStringLiteral("مدقّق — بانتظار الإرسال للصندوق"),
    QStringLiteral("أُرسل للصندوق"),
    QStringLiteral("استلمه الصندوق"),
};

const QString billStatusCodes[] = {QStringLiteral("new"), QStringLiteral("checked"), QStringLiteral("posted")};
const QString billStatusLabels[] = {QStringLiteral("جديدة"), QStringLiteral("مدقّقة"), QStringLiteral("مُدخلة في الكشف")};

// payKindFromCode tests for index 1, so "electronic" must stay second.
const QString payKindCodes[] = {QStringLiteral("cash"), QStringLiteral("electronic")};
const QString payKindLabels[] = {QStringLiteral("نقدي"), QStringLiteral("إلكتروني")};

// The match is exact, including case, and a value that is not a string gives -1 without being
// converted, so the callers fall back to their defaults.
template<std::size_t N>
int codeIndex(const QString (&table)[N], const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return -1;
    const QString text = value.toString();
    for (std::size_t i = 0; i < N; ++i)
        if (table[i] == text)
            return int(i);
    return -1;
}

QString k(const char *key) { return QString::fromLatin1(key); }

// A number, truncated towards zero.
qint64 truncated(const QVariant &v, const QString &key)
{
    // Integers are taken directly, because a detour through double would lose digits above 2^53.
    if (field::isInteger(v))
        return v.toLongLong();
    if (field::isNumber(v)) {
        const double d = v.toDouble();
        // Infinity and NaN have no integer value and must be stopped before the cast; 12.9 becomes
        // 12 and -12.9 becomes -12.
        if (!std::isfinite(d))
            field::fail(key, "رقماً");
        return qint64(d);
    }
    // No return follows, so this relies on field::fail not coming back.
    field::fail(key, "رقماً");
}

// A boolean is answered here; a value of another kind is left to field::flag.
bool oneOrTrue(const QVariantMap &row, const char *key)
{
    const QVariant v = row.value(k(key));
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    return field::flag(row, k(key));
}

// Reader-day stamps count only when they are non-empty ISO texts.
std::optional<QDateTime> dayStamp(const QVariantMap &row, const char *key)
{
    // A missing, empty or unreadable stamp gives none and does not fail the whole row, unlike the
    // entry time of a bill.
    const QVariant v = row.value(k(key));
    if (v.typeId() != QMetaType::QString || v.toString().isEmpty())
        return std::nullopt;
    const std::optional<QDateTime> t = field::parseIso(v.toString());
    if (!t)
        return std::nullopt;
    return t->toLocalTime();
}

} // namespace

QString code(DayStatus s) { return dayStatusCodes[static_cast<int>(s)]; }
QString label(DayStatus s) { return dayStatusLabels[static_cast<int>(s)]; }
DayStatus dayStatusFromCode(const QVariant &value)
{
    const int i = codeIndex(dayStatusCodes, value);
    return i < 0 ? DayStatus::sent : DayStatus(i);
}

QString code(BillStatus s) { return billStatusCodes[static_cast<int>(s)]; }
QString label(BillStatus s) { return billStatusLabels[static_cast<int>(s)]; }
BillStatus billStatusFromCode(const QVariant &value)
{
    const int i = codeIndex(billStatusCodes, value);
    return i < 0 ? BillStatus::fresh : BillStatus(i);
}

QString code(PayKind p) { return payKindCodes[static_cast<int>(p)]; }
QString label(PayKind p) { return payKindLabels[static_cast<int>(p)]; }
PayKind payKindFromCode(const QVariant &value)
{
    return codeIndex(payKindCodes, value) == 1 ? PayKind::electronic : PayKind::cash;
}

using namespace field;

Bill Bill::fromMap(const QVariantMap &row)
{
    Bill b;
    b.id = text(row, k("id"));
    (void)text(row, k("reader_id"));
    b.accountNo = text(row, k("account_no"));
    b.amount = truncated(row.value(k("amount")), k("amount"));
    // An absent printed total stays empty, which keeps it apart from a printed total of 0.
    if (!absent(row, k("printed_total")))
        b.printedTotal = truncated(row.value(k("printed_total")), k("printed_total"));
    b.partial = flag(row, k("partial"));
    b.accountType = accountTypeFromName(row.value(k("account_type")));
    // The entry time is required: a row whose time cannot be parsed is refused, not given a
    // substitute.
    const std::optional<QDateTime> taken = parseIso(text(row, k("taken_at")));
    if (!taken)
        field::fail(k("taken_at"), "وقتاً مقروءاً");
    b.takenAt = taken->toLocalTime();
    b.half = text(row, k("half"));
    b.status = billStatusFromCode(row.value(k("status")));
    b.pay = payKindFromCode(row.value(k("pay")));
    b.overrun = oneOrTrue(row, "overrun");
    b.dayId = textOrAbsent(row, k("day_id"));
    (void)textOrAbsent(row, k("sheet_id"));
    // The value is checked but not kept in the bill: an absent, integer or boolean one passes, and
    // another kind fails the row.
    if (!absent(row, k("scanned")) && !isInteger(row.value(k("scanned")))
        && row.value(k("scanned")).typeId() != QMetaType::Bool)
        field::fail(k("scanned"), "عدداً صحيحاً");
    return b;
}

// Each bill's amount goes into the sums under its account type; an empty list gives the starting
// sums and a count of 0.
BillSums BillSums::of(const QList<Bill> &bills)
{
    BillSums s;
    for (const Bill &b : bills)
        s.sums += LoadSums::of(b.accountType, b.amount);
    s.count = bills.size();
    return s;
}

ReaderDay ReaderDay::fromMap(const QVariantMap &row)
{
    ReaderDay d;
    d.id = text(row, k("id"));
    d.readerId = text(row, k("reader_id"));
    d.date = text(row, k("date"));
    d.pay = payKindFromCode(row.value(k("pay")));
    d.overrun = oneOrTrue(row, "overrun");
    d.status = dayStatusFromCode(row.value(k("status")));
    // The sums and the count come from the columns of the day's own row and are not added up from
    // its bills.
    d.sums.sums = LoadSums::ofRow(row);
    d.sums.count = absent(row, k("bills_count")) ? 0 : truncated(row.value(k("bills_count")), k("bills_count"));
    d.auditedByName = textOr(row, k("audited_by_name"));
    (void)dayStamp(row, "sent_at");
    (void)dayStamp(row, "audited_at");
    (void)dayStamp(row, "cashbox_at");
    // Stays empty for a stamp that cannot be read, so an empty value does not prove that the
    // column was empty.
    d.receivedAt = dayStamp(row, "received_at");
    d.receivedSheetId = textOrAbsent(row, k("received_sheet_id"));
    return d;
}

BillEdit BillEdit::fromMap(const QVariantMap &row)
{
    BillEdit e;
    (void)text(row, k("id"));
    (void)text(row, k("bill_id"));
    e.field = text(row, k("field"));
    e.oldValue = text(row, k("old_value"));
    e.newValue = text(row, k("new_value"));
    e.editedByName = textOr(row, k("edited_by_name"));
    const std::optional<QDateTime> created = parseIso(text(row, k("created_at")));
    if (!created)
        field::fail(k("created_at"), "وقتاً مقروءاً");
    e.createdAt = *created;
    e.accountNo = textOr(row, k("account_no"));
    // byReader needs exactly the text "reader"; a missing role or a value of another kind leaves
    // it false.
    const QVariant role = row.value(k("editor_role"));
    e.byReader = role.typeId() == QMetaType::QString && role.toString() == QLatin1String("reader");
    return e;
}

QString BillEdit::fieldLabel(const QString &field)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("account_no"), QStringLiteral("رقم الحساب")},
        {QStringLiteral("amount"), QStringLiteral("المبلغ")},
        {QStringLiteral("account_type"), QStringLiteral("نوع الحساب")},
        {QStringLiteral("pay"), QStringLiteral("نوع الاستلام")},
        {QStringLiteral("partial"), QStringLiteral("كامل أو قسط")},
    };
    // A field without a label is shown under its own column name, so a change to it does not
    // vanish from view.
    return labels.value(field, field);
}

RefusedBill RefusedBill::fromJson(const QJsonObject &o)
{
    // A missing key reads as undefined, and is treated here the same as an explicit null.
    const auto present = [&](const char *key) {
        const QJsonValue v = o.value(k(key));
        return !v.isNull() && !v.isUndefined();
    };
    // An absent text becomes empty, but a value that is there and is not a string fails the entry.
    const auto textAt = [&](const char *key) {
        if (!present(key))
            return QString();
        const QJsonValue v = o.value(k(key));
        if (!v.isString())
            field::fail(k(key), "نصاً");
        return v.toString();
    };
    RefusedBill r;
    r.accountNo = textAt("a");
    // Without an amount the entry keeps 0. A JSON number with a fraction is cut, so 2500.7 becomes
    // 2500.
    if (present("m")) {
        const QJsonValue m = o.value(k("m"));
        if (!m.isDouble() || !std::isfinite(m.toDouble()))
            field::fail(k("m"), "رقماً");
        r.amount = qint64(m.toDouble());
    }
    r.reason = textAt("r");
    const std::optional<QDateTime> at = parseIso(textAt("t"));
    r.at = at ? at->toLocalTime() : format::localNow();
    return r;
}

// The written time carries no zone offset, so it is turned to local time first; otherwise a value
// held in UTC would be written with another clock time.
QJsonObject RefusedBill::toJson() const
{
    // The keys a, m, r, t are in the order QJsonObject keeps them anyway.
    return {
        {QStringLiteral("a"), accountNo},
        {QStringLiteral("m"), amount},
        {QStringLiteral("r"), reason},
        {QStringLiteral("t"), at.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))},
    };
}

} // namespace models

namespace bills {

// The 15th still belongs to the first half: 15 March 2026 gives "2026-03-1" and the 16th gives
// "2026-03-2". The month is padded to two digits so that keys of four-digit years sort by date as
// text.
QString halfOf(const QDate &day)
{
    return QStringLiteral("%1-%2-%3")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day() <= 15 ? 1 : 2);
}

QString halfOf(const QDateTime &time) { return halfOf(time.date()); }

QList<models::RefusedBill> readRefusedLog(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return {};
    QList<models::RefusedBill> out;
    // One entry that is not an object or has a value of the wrong kind empties the whole result;
    // entries already read are dropped with it.
    try {
        for (const QJsonValue &v : doc.array()) {
            if (!v.isObject())
                return {};
            out << models::RefusedBill::fromJson(v.toObject());
        }
    } catch (const models::ReadError &) {
        return {};
    }
    return out;
}

QString refusedLogText(const QList<models::RefusedBill> &list)
{
    // Keeps the order of `list` and does not apply refusedLogLimit, so the list must be cut before
    // the call.
    QJsonArray array;
    for (const models::RefusedBill &r : list)
        array.append(r.toJson());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace bills
