/*
 * Translates the enumerations to and from their stored names and shown labels, and turns store
 * rows into typed records. The enumerations rest on constant tables indexed by the enum's numeric
 * value, so table and enum have to keep the same order. Each record's fromMap reads its columns
 * through the field readers, which throw ReadError for a missing required value or one of the
 * wrong kind, and passes coded texts on to the name lookups. Money sums are read more leniently,
 * through toAmount, where an unreadable value counts as 0. Cost codes are checked against the
 * catalogue of cost types.
 */
#include "data/records/models.h"

#include "data/records/cost_types.h"
#include "data/records/field_kinds.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

namespace models {

namespace {

// The enum value is the array index and is not range-checked, so a new enumerator needs an entry
// at the same position in each table of its enum.
template<typename E, std::size_t N>
const QString &pick(const QString (&table)[N], E value)
{
    return table[static_cast<std::size_t>(value)];
}

// Index of `text` in `table`, or -1.
template<std::size_t N>
int find(const QString (&table)[N], const QString &text)
{
    // The comparison is exact, case included, and the first match wins. It is used on the name and
    // code tables, whose entries differ; some label tables repeat a text and could not be searched
    // back to one value.
    for (std::size_t i = 0; i < N; ++i)
        if (table[i] == text)
            return int(i);
    return -1;
}

const QString accountTypeNames[] = {
    QStringLiteral("home"),       QStringLiteral("commercial"), QStringLiteral("agricultural"),
    QStringLiteral("government"), QStringLiteral("industrial"), QStringLiteral("commercialHigh"),
};
// Two types share the label تجاري, so a label alone does not tell commercial from commercialHigh.
const QString accountTypeLabels[] = {
    QStringLiteral("منزلي"), QStringLiteral("تجاري"), QStringLiteral("زراعي"),
    QStringLiteral("حكومي"), QStringLiteral("صناعي"), QStringLiteral("تجاري"),
};

const QString channelNames[] = {
    QStringLiteral("cash"),         QStringLiteral("eReaders"),  QStringLiteral("ePayments"),
    QStringLiteral("overruns"),     QStringLiteral("overrunCosts"), QStringLiteral("eOverruns"),
    QStringLiteral("eOverrunCosts"),
};
// A second spelling beside the names, with underscores: "eReaders" has the code "e_readers". Rows
// are read by this one, through channelFromCode.
const QString channelCodes[] = {
    QStringLiteral("cash"),          QStringLiteral("e_readers"),  QStringLiteral("e_payments"),
    QStringLiteral("overruns"),      QStringLiteral("overrun_costs"), QStringLiteral("e_overruns"),
    QStringLiteral("e_overrun_costs"),
};
const QString channelLabels[] = {
    QStringLiteral("الجباية اليومية"),
    QStringLiteral("الجباية اليومية"),
    QStringLiteral("الجباية اليومية الإلكترونية"),
    QStringLiteral("قوائم التجاوزات"),
    QStringLiteral("كلف التجاوزات"),
    QStringLiteral("قوائم التجاوزات الإلكترونية"),
    QStringLiteral("كلف التجاوزات الإلكترونية"),
};
// Maps a channel to its scope by position, and channels(TransferScope) derives the reverse from
// it. A channel added to the enum needs its scope here as well.
const TransferScope channelScopes[] = {
    TransferScope::cash,     TransferScope::electronic, TransferScope::electronic, TransferScope::overruns,
    TransferScope::overruns, TransferScope::eOverruns,  TransferScope::eOverruns,
};

const QString scopeNames[] = {
    QStringLiteral("cash"), QStringLiteral("electronic"), QStringLiteral("overruns"), QStringLiteral("eOverruns"),
};
const QString scopeLabels[] = {
    QStringLiteral("الجباية اليومية"),
    QStringLiteral("الجباية الإلكترونية"),
    QStringLiteral("التجاوزات"),
    QStringLiteral("التجاوزات الإلكترونية"),
};
const QString scopeHeadings[] = {
    QStringLiteral("مبالغ الجباية"),
    QStringLiteral("مبالغ الجباية"),
    QStringLiteral("مبالغ التجاوزات"),
    QStringLiteral("مبالغ التجاوزات"),
};
// One channel per scope, the one that readersChannel returns. Each has to belong to that same
// scope in channelScopes.
const Channel scopeChannels[] = {Channel::cash, Channel::eReaders, Channel::overruns, Channel::eOverruns};

const QString sheetStatusNames[] = {QStringLiteral("open"), QStringLiteral("ready"), QStringLiteral("transferred")};
const QString sheetStatusLabels[] = {QStringLiteral("مفتوح"), QStringLiteral("جاهز للترحيل"), QStringLiteral("مُرحّل")};

const QString personRoleNames[] = {QStringLiteral("reader"), QStringLiteral("cashier")};
const QString personRoleLabels[] = {QStringLiteral("قارئ مقياس"), QStringLiteral("أمين صندوق")};

const QString closureKindNames[] = {QStringLiteral("half"), QStringLiteral("month")};
const QString closureKindLabels[] = {QStringLiteral("غلق نصف شهري"), QStringLiteral("غلق شهري")};

const QString costGroupNames[] = {QStringLiteral("meter"), QStringLiteral("smart"), QStringLiteral("service")};
const QString costGroupLabels[] = {QStringLiteral("مقياس عادي"), QStringLiteral("سمارت ميتر"), QStringLiteral("معاملات")};

const QString costPartNames[] = {
    QStringLiteral("meter"),  QStringLiteral("inspection"), QStringLiteral("labor"),
    QStringLiteral("rename"), QStringLiteral("closeHome"),  QStringLiteral("closeCommercial"),
};
const QString costPartLabels[] = {
    QStringLiteral("كلفة المقياس"),   QStringLiteral("أجور الكشف"),      QStringLiteral("أجور العمل"),
    QStringLiteral("إبدال اسم"),     QStringLiteral("غلق حساب منزلي"), QStringLiteral("غلق حساب تجاري"),
};
// Column names of a cost row, in the order of the part enum; Cost::fromMap reads one amount from
// each.
const QString costPartColumns[] = {
    QStringLiteral("meter_cost"),  QStringLiteral("inspection_fee"), QStringLiteral("labor_fee"),
    QStringLiteral("rename_fee"),  QStringLiteral("close_home_fee"), QStringLiteral("close_commercial_fee"),
};

const QString homeModeNames[] = {QString(), QStringLiteral("overruns"), QStringLiteral("electronic")};

} // namespace

// ---- enumerations ---------------------------------------------------------------

const QList<AccountType> &accountTypes()
{
    static const QList<AccountType> all = {AccountType::home,       AccountType::commercial, AccountType::agricultural,
                                           AccountType::government, AccountType::industrial, AccountType::commercialHigh};
    return all;
}
QString name(AccountType t) { return pick(accountTypeNames, t); }
QString label(AccountType t) { return pick(accountTypeLabels, t); }
// Picks out the two types whose names stand last in the table; the other four answer false.
bool separate(AccountType t) { return t == AccountType::industrial || t == AccountType::commercialHigh; }

// Never fails: a value that is not text, or a name the table does not hold, reads as home.
// Channels, scopes, sheet states and closure kinds throw on unknown text instead.
AccountType accountTypeFromName(const QVariant &value)
{
    if (value.typeId() != QMetaType::QString)
        return AccountType::home;
    const QString text = value.toString();
    const int i = find(accountTypeNames, text);
    if (i >= 0)
        return AccountType(i);
    // An older stored code for industrial payments.
    return text == QLatin1String("ct") ? AccountType::industrial : AccountType::home;
}

const QList<Channel> &channels()
{
    static const QList<Channel> all = {Channel::cash,         Channel::eReaders,  Channel::ePayments,
                                       Channel::overruns,     Channel::overrunCosts, Channel::eOverruns,
                                       Channel::eOverrunCosts};
    return all;
}
QString name(Channel c) { return pick(channelNames, c); }
QString code(Channel c) { return pick(channelCodes, c); }
QString label(Channel c) { return pick(channelLabels, c); }
TransferScope scope(Channel c) { return channelScopes[static_cast<int>(c)]; }

// The position in the code table is the enum value, so a found index converts directly. Unknown
// text throws and is quoted in the message, since no channel would be a harmless guess.
Channel channelFromCode(const QString &text)
{
    const int i = find(channelCodes, text);
    if (i < 0)
        throw ReadError(QStringLiteral("قناة غير معروفة: %1").arg(text));
    return Channel(i);
}

const QList<TransferScope> &transferScopes()
{
    static const QList<TransferScope> all = {TransferScope::cash, TransferScope::electronic, TransferScope::overruns,
                                             TransferScope::eOverruns};
    return all;
}
QString name(TransferScope s) { return pick(scopeNames, s); }
QString label(TransferScope s) { return pick(scopeLabels, s); }
QString heading(TransferScope s) { return pick(scopeHeadings, s); }
QString costsHeading(TransferScope) { return QStringLiteral("الكلف"); }
Channel readersChannel(TransferScope s) { return scopeChannels[static_cast<int>(s)]; }
Channel paymentsChannel(TransferScope s) { return readersChannel(s); }

// Filters the full channel list, so the result keeps its order: electronic gives eReaders and
// ePayments, overruns gives overruns and overrunCosts.
QList<Channel> channels(TransferScope s)
{
    QList<Channel> out;
    for (Channel c : channels())
        if (scope(c) == s)
            out << c;
    return out;
}

TransferScope transferScopeFromName(const QString &text)
{
    const int i = find(scopeNames, text);
    if (i < 0)
        throw ReadError(QStringLiteral("دفتر غير معروف: %1").arg(text));
    return TransferScope(i);
}

QString name(SheetStatus s) { return pick(sheetStatusNames, s); }
QString label(SheetStatus s) { return pick(sheetStatusLabels, s); }
// Matches the stored name, not the Arabic label, and throws for anything else.
SheetStatus sheetStatusFromName(const QString &text)
{
    const int i = find(sheetStatusNames, text);
    if (i < 0)
        throw ReadError(QStringLiteral("حالة كشف غير معروفة: %1").arg(text));
    return SheetStatus(i);
}

QString name(PersonRole r) { return pick(personRoleNames, r); }
QString label(PersonRole r) { return pick(personRoleLabels, r); }
// Exactly the text "cashier" gives a cashier; null, other types and other names give a reader
// without an error.
PersonRole personRoleFromName(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString && value.toString() == personRoleNames[1])
        return PersonRole::cashier;
    return PersonRole::reader;
}

QString name(ClosureKind k) { return pick(closureKindNames, k); }
QString label(ClosureKind k) { return pick(closureKindLabels, k); }
ClosureKind closureKindFromName(const QString &text)
{
    const int i = find(closureKindNames, text);
    if (i < 0)
        throw ReadError(QStringLiteral("نوع غلق غير معروف: %1").arg(text));
    return ClosureKind(i);
}

QString name(CostGroup g) { return pick(costGroupNames, g); }
QString label(CostGroup g) { return pick(costGroupLabels, g); }

const QList<CostPart> &costParts()
{
    static const QList<CostPart> all = {CostPart::meter,  CostPart::inspection, CostPart::labor,
                                        CostPart::rename, CostPart::closeHome,  CostPart::closeCommercial};
    return all;
}
QString name(CostPart p) { return pick(costPartNames, p); }
QString label(CostPart p) { return pick(costPartLabels, p); }
QString column(CostPart p) { return pick(costPartColumns, p); }

QString name(HomeMode m) { return pick(homeModeNames, m); }
// The two special modes are matched by name and any other text means ordinary, so this reader does
// not fail.
HomeMode homeModeFromName(const QString &text)
{
    if (text == homeModeNames[1])
        return HomeMode::overruns;
    if (text == homeModeNames[2])
        return HomeMode::electronic;
    return HomeMode::ordinary;
}

// Ordinary breaks out to the shared return, which also gives a defined answer for a value outside
// the enum.
int section(HomeMode m)
{
    switch (m) {
    case HomeMode::overruns:
        return 101;
    case HomeMode::electronic:
        return 201;
    case HomeMode::ordinary:
        break;
    }
    return 1;
}

// Unlike the channels of a transfer scope, the overruns mode spans the cash and the electronic
// side, and it leaves out both cost channels.
QList<Channel> channels(HomeMode m)
{
    switch (m) {
    case HomeMode::overruns:
        return {Channel::overruns, Channel::eOverruns};
    case HomeMode::electronic:
        return {Channel::eReaders, Channel::ePayments};
    case HomeMode::ordinary:
        break;
    }
    return {Channel::cash};
}

// ---- conversion ---------------------------------------------------------------------

namespace field {

// Must not return: the readers in field_kinds.h dereference an empty optional right after calling
// it if it did. The wanted kind arrives as UTF-8 bytes, and both texts are filled in by one arg
// call, so a percent sign in the key is not taken for a placeholder.
[[noreturn]] void fail(const QString &key, const char *wanted)
{
    throw ReadError(QStringLiteral("القيمة \"%1\" ليست %2").arg(key, QString::fromUtf8(wanted)));
}

// Goes by the type held in the variant, not by whether it could be converted: the text "5", a bool
// and a double such as 5.0 are no integers here.
bool isInteger(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant &v)
{
    return isInteger(v) || v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// Defines absent, text, textOrAbsent and textOr for store rows, each passing on to the shared
// template of the same name.
MODELS_TEXT_READERS(QVariantMap)

qint64 integer(const QVariantMap &row, const QString &key) { return field_kinds::whole(row, key); }

// The fallback stands in for a missing or NULL column only; a present value that is no integer
// still throws.
qint64 integerOr(const QVariantMap &row, const QString &key, qint64 fallback)
{
    return field_kinds::wholeOr(row, key, fallback);
}

// True for the integer 1 and nothing else. A missing column, NULL, the text "1" and a 2 all read
// as false, and nothing throws.
bool flag(const QVariantMap &row, const QString &key)
{
    const QVariant v = row.value(key);
    return isInteger(v) && v.toLongLong() == 1;
}

std::optional<QDateTime> parseIso(const QString &input)
{
    // Qt's reader takes at most milliseconds and wants the "T"; the store and
    // the backend write microseconds, some servers a space.
    static const QRegularExpression shape(QStringLiteral(
        R"(^(\d{4,}-\d{2}-\d{2})(?:[T ](\d{2}:\d{2}(?::\d{2})?)(?:[.,](\d+))?)?\s*(Z|[+-]\d{2}(?::?\d{2})?)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    // The groups are 1 the date, 2 the time, 3 the fraction digits and 4 the zone. Time, fraction
    // and zone are optional, so each is tested with hasCaptured before use.
    const QRegularExpressionMatch m = shape.match(input.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd"));
    // The pattern checks only the count of digits; a thirteenth month passes it and is caught
    // here.
    if (!date.isValid())
        return std::nullopt;
    // A stamp with a date alone means midnight.
    QTime time(0, 0);
    if (m.hasCaptured(2)) {
        const QString hms = m.captured(2);
        // Five characters can only be hours and minutes, so the length picks the format; an hour
        // of 25 fits the pattern but fails the validity check.
        time = QTime::fromString(hms, hms.size() == 5 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
        if (!time.isValid())
            return std::nullopt;
        if (m.hasCaptured(3)) {
            // Padding then cutting gives exactly three digits: "5" becomes 500 ms, and "123456"
            // becomes 123 ms, cut and not rounded.
            const QString fraction = (m.captured(3) + QStringLiteral("00")).left(3);
            time = time.addMSecs(fraction.toInt());
        }
    }
    if (!m.hasCaptured(4))
        return QDateTime(date, time); // no zone: local time
    const QString zone = m.captured(4);
    // The pattern ignores case, so a small z can arrive here and has to count as UTC too.
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0)
        return QDateTime(date, time, QTimeZone::utc());
    // The sign applies to hours and minutes together: "-05:30" loses its colon, gives 5 and 30,
    // and ends as -(18000 + 1800) = -19800 seconds. A zone of hours alone, such as "+03", has no
    // minute digits and counts 0.
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    const QString digits = zone.mid(1).remove(QLatin1Char(':'));
    const int hours = digits.left(2).toInt();
    const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
    return QDateTime(date, time, QTimeZone(sign * (hours * 3600 + minutes * 60)));
}

} // namespace field

qint64 toAmount(const QVariant &v)
{
    if (field::isInteger(v))
        return v.toLongLong();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        return std::isfinite(d) ? std::llround(d) : 0;
    }
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok, 10);
        return ok ? n : 0;
    }
    return 0;
}

// ---- LoadSums -------------------------------------------------------------------------

const LoadSums &LoadSums::zero()
{
    static const LoadSums z;
    return z;
}

// The prefix lets one row carry several sets of sums: Sheet::fromMap reads "r_home" and "l_home"
// from the same row. Missing columns count as 0.
LoadSums LoadSums::fromMap(const QVariantMap &map, const QString &prefix)
{
    const auto at = [&](const char *key) { return toAmount(map.value(prefix + QLatin1String(key))); };
    LoadSums s;
    s.home = at("home");
    s.commercial = at("commercial");
    s.agricultural = at("agricultural");
    s.government = at("government");
    // The "high" column is used only when "industrial" is missing or NULL; a present 0 is kept as
    // it is.
    s.industrial = field::absent(map, prefix + QLatin1String("industrial")) ? at("high") : at("industrial");
    s.highCommercial = at("high_commercial");
    return s;
}

// The column "high_amount" holds the industrial sum, not the high commercial one, which has its
// own "high_commercial_amount". toRow writes the same pairing, so both must change together.
LoadSums LoadSums::ofRow(const QVariantMap &row)
{
    const auto at = [&](const char *key) { return toAmount(row.value(QLatin1String(key))); };
    LoadSums s;
    s.home = at("home_amount");
    s.commercial = at("commercial_amount");
    s.agricultural = at("agricultural_amount");
    s.government = at("government_amount");
    s.industrial = at("high_amount");
    s.highCommercial = at("high_commercial_amount");
    return s;
}

QVariantMap LoadSums::toRow() const
{
    return {
        {QStringLiteral("home_amount"), home},
        {QStringLiteral("commercial_amount"), commercial},
        {QStringLiteral("agricultural_amount"), agricultural},
        {QStringLiteral("government_amount"), government},
        {QStringLiteral("high_amount"), industrial},
        {QStringLiteral("high_commercial_amount"), highCommercial},
    };
}

// Sets the one field of the given type and leaves the others at their initial value, so single
// payments can be added up with the operators below.
LoadSums LoadSums::of(AccountType type, qint64 amount)
{
    LoadSums s;
    switch (type) {
    case AccountType::home:
        s.home = amount;
        break;
    case AccountType::commercial:
        s.commercial = amount;
        break;
    case AccountType::agricultural:
        s.agricultural = amount;
        break;
    case AccountType::government:
        s.government = amount;
        break;
    case AccountType::industrial:
        s.industrial = amount;
        break;
    case AccountType::commercialHigh:
        s.highCommercial = amount;
        break;
    }
    return s;
}

// The counterpart of the function above. A new account type needs a case in both, and a term in
// total() and operator+=.
qint64 LoadSums::of(AccountType type) const
{
    switch (type) {
    case AccountType::home:
        return home;
    case AccountType::commercial:
        return commercial;
    case AccountType::agricultural:
        return agricultural;
    case AccountType::government:
        return government;
    case AccountType::industrial:
        return industrial;
    case AccountType::commercialHigh:
        return highCommercial;
    }
    return 0;
}

// Starts from a copy of the shared zero, which itself stays unchanged; an empty list gives that
// zero.
LoadSums LoadSums::sum(const QList<LoadSums> &list)
{
    LoadSums s = zero();
    for (const LoadSums &x : list)
        s += x;
    return s;
}

qint64 LoadSums::total() const { return home + commercial + agricultural + government + industrial + highCommercial; }

LoadSums LoadSums::operator+(const LoadSums &o) const
{
    LoadSums s = *this;
    s += o;
    return s;
}

// Adds field by field and does the work for operator+ and sum as well, so a field left out here
// would be missing from every combined result.
LoadSums &LoadSums::operator+=(const LoadSums &o)
{
    home += o.home;
    commercial += o.commercial;
    agricultural += o.agricultural;
    government += o.government;
    industrial += o.industrial;
    highCommercial += o.highCommercial;
    return *this;
}

// ---- records ----------------------------------------------------------------------------

using namespace field;

namespace {

// Short form for the column names below, which are plain ASCII.
QString key(const char *k) { return QString::fromLatin1(k); }

// The value must be text or absent; the record does not keep it.
void checkTextOrAbsent(const QVariantMap &row, const char *k) { (void)textOrAbsent(row, key(k)); }

} // namespace

// Required columns throw when missing, and so do unknown channel and status texts, so no half-read
// sheet is returned. The date stays text and is not parsed.
Sheet Sheet::fromMap(const QVariantMap &row)
{
    Sheet s;
    s.id = text(row, key("id"));
    s.channel = channelFromCode(text(row, key("channel")));
    s.date = text(row, key("date"));
    s.status = sheetStatusFromName(text(row, key("status")));
    // Called for its check alone: a transfer_id that is neither text nor absent fails the row,
    // though the sheet keeps only the transfer date.
    checkTextOrAbsent(row, "transfer_id");
    s.transferDate = textOrAbsent(row, key("transfer_date"));
    s.rowCount = integerOr(row, key("n"));
    // These sums go through toAmount, so a bad value counts as 0 here, while the count and the
    // total around them throw.
    s.readerSums = LoadSums::fromMap(row, key("r_"));
    s.listSums = LoadSums::fromMap(row, key("l_"));
    s.total = integerOr(row, key("total"));
    return s;
}

Reader Reader::fromMap(const QVariantMap &row)
{
    Reader r;
    r.id = text(row, key("id"));
    r.name = text(row, key("name"));
    r.sealNo = text(row, key("seal_no"));
    r.active = flag(row, key("active"));
    // A NULL role and an unknown role text both end as reader, but a role that is not text throws
    // before the lookup.
    r.role = personRoleFromName(textOrAbsent(row, key("role")).value_or(QString()));
    return r;
}

// The seal number is read and dropped: the row must carry it as text, but the record has no field
// for it. The reader id may be absent while the name is required.
ReaderRow ReaderRow::fromMap(const QVariantMap &row)
{
    ReaderRow r;
    r.id = text(row, key("id"));
    r.sheetId = text(row, key("sheet_id"));
    r.readerId = textOrAbsent(row, key("reader_id"));
    r.readerName = text(row, key("reader_name"));
    (void)text(row, key("seal_no"));
    r.sums = LoadSums::ofRow(row);
    r.receipts = integerOr(row, key("receipts"));
    // Stricter than flag(): a present value that is no integer throws instead of reading as false.
    r.held = integerOr(row, key("held")) == 1;
    return r;
}

Payment Payment::fromMap(const QVariantMap &row)
{
    Payment p;
    p.id = text(row, key("id"));
    p.sheetId = text(row, key("sheet_id"));
    p.ownerName = textOr(row, key("owner_name"));
    p.accountNo = text(row, key("account_no"));
    // The column must hold text, yet an unknown type name does not fail; it falls back to home.
    p.accountType = accountTypeFromName(text(row, key("account_type")));
    p.amount = integer(row, key("amount"));
    p.cashierId = textOrAbsent(row, key("cashier_id"));
    p.cashierName = textOr(row, key("cashier_name"));
    return p;
}

// The amount is read from its own column and is not compared with the parts, so the two can
// differ.
Cost Cost::fromMap(const QVariantMap &row)
{
    Cost c;
    c.id = text(row, key("id"));
    c.meterSwap = flag(row, key("meter_swap"));
    c.sheetId = textOrAbsent(row, key("sheet_id"));
    c.date = text(row, key("date"));
    // A code outside the catalogue is replaced by the last entry's code, 10, so the record always
    // carries a type that CostType::of can find.
    c.type = catalogueCode(integer(row, key("type")));
    c.accountNo = text(row, key("account_no"));
    c.name = text(row, key("name"));
    c.amount = integer(row, key("amount"));
    c.meterSize = text(row, key("meter_size"));
    // Goes through all part columns and keeps the amounts other than 0, so a part that was not
    // charged has no entry in the map, as in the catalogue.
    for (CostPart p : costParts()) {
        const qint64 amount = integerOr(row, column(p));
        if (amount != 0)
            c.parts.insert(p, amount);
    }
    c.transferId = textOrAbsent(row, key("transfer_id"));
    c.transferDate = textOrAbsent(row, key("transfer_date"));
    c.ready = flag(row, key("ready"));
    // A row without a scope belongs to the cash book; a present but unknown scope throws.
    c.scope = transferScopeFromName(textOr(row, key("scope"), key("cash")));
    return c;
}

// The totals are taken as stored and not recomputed. The notes and the cost count must be present
// and of the right kind, though the record does not keep them.
Transfer Transfer::fromMap(const QVariantMap &row)
{
    Transfer t;
    t.id = text(row, key("id"));
    t.scope = transferScopeFromName(text(row, key("scope")));
    t.date = text(row, key("date"));
    (void)text(row, key("notes"));
    (void)integer(row, key("cost_count"));
    t.sheetCount = integer(row, key("sheet_count"));
    t.readersTotal = integer(row, key("readers_total"));
    t.listsTotal = integer(row, key("lists_total"));
    t.costsTotal = integer(row, key("costs_total"));
    return t;
}

// The first eight characters of the id in capitals: an id starting with "ab12cd34-" shows as
// AB12CD34. A shorter id is used whole.
QString Transfer::number() const { return id.left(8).toUpper(); }

// The scope is validated and then dropped, so a closure of an unknown scope fails although the
// record has no field for it.
Closure Closure::fromMap(const QVariantMap &row)
{
    Closure c;
    c.id = text(row, key("id"));
    (void)transferScopeFromName(text(row, key("scope")));
    c.kind = closureKindFromName(text(row, key("kind")));
    c.dateFrom = text(row, key("date_from"));
    c.dateTo = text(row, key("date_to"));
    return c;
}

// Adds the maps part by part; a part met for the first time starts at 0. {meter 100} and {meter
// 50, labor 20} give {meter 150, labor 20}, and parts found in no map stay out.
PartAmounts OverrunsMonthSums::partsOf(const QList<PartAmounts> &maps)
{
    PartAmounts out;
    for (const PartAmounts &m : maps)
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            out[it.key()] += it.value();
    return out;
}

// An empty map gives 0.
qint64 OverrunsMonthSums::sum(const PartAmounts &map)
{
    qint64 s = 0;
    for (qint64 v : map)
        s += v;
    return s;
}

// ---- catalogue codes ----------------------------------------------------------------------

const QList<int> &costTypeCodes()
{
    // Taken once from the catalogue and in its order, so the last code here is that of the
    // catalogue's last entry.
    static const QList<int> codes = [] {
        QList<int> out;
        for (const CostType &t : costTypes())
            out << t.type;
        return out;
    }();
    return codes;
}

// Compares in 64 bits before anything is narrowed: 4294967297 would shrink to 1 as an int and pass
// for a real code, but here it matches nothing and gives the last code.
int catalogueCode(qint64 code)
{
    for (int c : costTypeCodes())
        if (c == code)
            return c;
    return costTypeCodes().last();
}

} // namespace models
