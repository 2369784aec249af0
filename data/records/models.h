#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

// The plain records through which the branch books travel between the local
// store, the backend client and the screens, with the enumerations that
// classify them. Readers take one row (column -> value) and are strict about
// what the program's own schema guarantees and lenient where old or absent
// data is expected.
namespace models {

// A row or server object that does not have the shape its reader needs. The
// message names the column; screens show their fixed failure text instead.
class ReadError : public std::runtime_error
{
public:
    explicit ReadError(const QString &what)
        : std::runtime_error(what.toStdString())
    {
    }
};

// ---- enumerations -------------------------------------------------------------

// Tariff class of a customer account; stored by member name.
enum class AccountType { home, commercial, agricultural, government, industrial, commercialHigh };
const QList<AccountType> &accountTypes();
QString name(AccountType t);
QString label(AccountType t);
// The two high-load classes are listed apart ("جدول الأحمال العالية").
bool separate(AccountType t);
// Never fails: "ct" (an older code) is industrial, anything else unknown home.
AccountType accountTypeFromName(const QVariant &value);

// The four separate books; stored by member name.
enum class TransferScope { cash, electronic, overruns, eOverruns };

// Where a sheet's money comes from; stored by its snake_case code.
enum class Channel { cash, eReaders, ePayments, overruns, overrunCosts, eOverruns, eOverrunCosts };
const QList<Channel> &channels();
QString name(Channel c);
QString code(Channel c);
QString label(Channel c);
TransferScope scope(Channel c);
// Throws ReadError on a code that names no channel.
Channel channelFromCode(const QString &code);

const QList<TransferScope> &transferScopes();
QString name(TransferScope s);
QString label(TransferScope s);
QString heading(TransferScope s);
QString costsHeading(TransferScope s);
Channel readersChannel(TransferScope s);
Channel paymentsChannel(TransferScope s);
// The scope's channels in channel order.
QList<Channel> channels(TransferScope s);
// Throws ReadError on a name that is no member.
TransferScope transferScopeFromName(const QString &name);

enum class SheetStatus { open, ready, transferred };
QString name(SheetStatus s);
QString label(SheetStatus s);
SheetStatus sheetStatusFromName(const QString &name); // throws ReadError

enum class PersonRole { reader, cashier };
QString name(PersonRole r);
QString label(PersonRole r);
PersonRole personRoleFromName(const QVariant &value); // never fails: reader

enum class ClosureKind { half, month };
QString name(ClosureKind k);
QString label(ClosureKind k);
ClosureKind closureKindFromName(const QString &name); // throws ReadError

// Group of a cost type; never stored.
enum class CostGroup { meter, smart, service };
QString name(CostGroup g);
QString label(CostGroup g);

// The six amount parts of a cost, each in its own `costs` column.
enum class CostPart { meter, inspection, labor, rename, closeHome, closeCommercial };
const QList<CostPart> &costParts();
QString name(CostPart p);
QString label(CostPart p);
QString column(CostPart p);

using PartAmounts = QMap<CostPart, qint64>;

// The branch home's mode, kept in the setting "branch_mode" ("" for
// ordinary, else the mode's name).
enum class HomeMode { ordinary, overruns, electronic };
QString name(HomeMode m);
HomeMode homeModeFromName(const QString &name); // unknown: ordinary
// The section code of the mode's own daily collection: 1, 101, 201.
int section(HomeMode m);
// The channels of the mode's seven-day bars and untransferred figure.
QList<Channel> channels(HomeMode m);

// ---- value conversion shared by the readers ---------------------------------------

// Whole dinars from whatever a row or server object holds: integers as they
// are, other numbers rounded half away from zero, decimal text parsed (0 when
// it does not parse), anything else 0.
qint64 toAmount(const QVariant &value);

// ---- LoadSums ---------------------------------------------------------------------

// Six whole-dinar amounts, one per tariff class.
struct LoadSums
{
    qint64 home = 0;
    qint64 commercial = 0;
    qint64 agricultural = 0;
    qint64 government = 0;
    qint64 industrial = 0; // stored in the column "high_amount"
    qint64 highCommercial = 0;

    static const LoadSums &zero();
    // Keys prefix + "home" ... ; industrial falls back to prefix + "high".
    static LoadSums fromMap(const QVariantMap &map, const QString &prefix = {});
    // The six amount columns of a reader row.
    static LoadSums ofRow(const QVariantMap &row);
    static LoadSums of(AccountType type, qint64 amount);
    static LoadSums sum(const QList<LoadSums> &list);

    QVariantMap toRow() const;
    qint64 total() const;
    qint64 of(AccountType type) const;

    LoadSums operator+(const LoadSums &other) const;
    LoadSums &operator+=(const LoadSums &other);
    bool operator==(const LoadSums &other) const = default;
};

// ---- records ------------------------------------------------------------------------

// One day's sheet of one channel, from the sheet query.
struct Sheet
{
    QString id;
    Channel channel = Channel::cash;
    QString date; // day key
    SheetStatus status = SheetStatus::open;
    std::optional<QString> transferDate;
    qint64 rowCount = 0; // held reader rows included
    LoadSums readerSums; // held reader rows left out
    LoadSums listSums;
    qint64 total = 0;

    static Sheet fromMap(const QVariantMap &row);
    bool operator==(const Sheet &other) const = default;
    qint64 high() const { return readerSums.industrial + readerSums.highCommercial; }
};

// A meter reader or cashier of the branch.
struct Reader
{
    QString id;
    QString name;
    QString sealNo;
    bool active = false;
    PersonRole role = PersonRole::reader;

    static Reader fromMap(const QVariantMap &row);
};

// One meter reader's amounts in one sheet.
struct ReaderRow
{
    QString id;
    QString sheetId;
    std::optional<QString> readerId; // may name a reader no longer listed
    QString readerName;
    LoadSums sums;
    qint64 receipts = 0;
    bool held = false; // stays in the sheet, out of its totals and transfers

    static ReaderRow fromMap(const QVariantMap &row);
    qint64 total() const { return sums.total(); }
};

// One customer payment in the cash-box lists of a sheet.
struct Payment
{
    QString id;
    QString sheetId;
    QString ownerName;
    QString accountNo;
    AccountType accountType = AccountType::home;
    qint64 amount = 0;
    std::optional<QString> cashierId;
    QString cashierName;

    static Payment fromMap(const QVariantMap &row);
    bool operator==(const Payment &other) const = default;
};

// One cost charged by the branch.
struct Cost
{
    QString id;
    bool meterSwap = false;
    std::optional<QString> sheetId;
    QString date;
    // The catalogue code; a stored code the catalogue does not know reads as
    // the catalogue's fallback entry (the cost difference), as the catalogue
    // lookup would give it.
    int type = 0;
    QString accountNo;
    QString name;
    qint64 amount = 0;
    QString meterSize;
    PartAmounts parts; // non-zero parts only
    std::optional<QString> transferId;
    std::optional<QString> transferDate;
    bool ready = false;
    TransferScope scope = TransferScope::cash;

    static Cost fromMap(const QVariantMap &row);
    bool operator==(const Cost &other) const = default;
    qint64 part(CostPart p) const { return parts.value(p, 0); }
    bool editable() const { return !transferId && !ready; }
};

// One transfer of a scope with its computed counts and totals.
struct Transfer
{
    QString id;
    TransferScope scope = TransferScope::cash;
    QString date;
    qint64 sheetCount = 0;
    qint64 readersTotal = 0;
    qint64 listsTotal = 0;
    qint64 costsTotal = 0;

    static Transfer fromMap(const QVariantMap &row);
    // Transfers have no running number: the first eight characters of the id.
    QString number() const;
};

// A half-monthly or monthly closure; always read per scope.
struct Closure
{
    QString id;
    ClosureKind kind = ClosureKind::half;
    QString dateFrom; // inclusive day keys
    QString dateTo;

    static Closure fromMap(const QVariantMap &row);
};

// One person's summed amounts over a set of reader rows.
struct ReaderTotal
{
    std::optional<QString> readerId; // absent for rows grouped by name only
    QString name;
    QString sealNo;
    LoadSums sums;
    qint64 receipts = 0;

    qint64 total() const { return sums.total(); }
    bool operator==(const ReaderTotal &other) const = default;
};

// The violations books of one month.
struct OverrunsMonthSums
{
    LoadSums cash;       // scope overruns
    LoadSums electronic; // scope eOverruns
    PartAmounts costParts;
    PartAmounts eCostParts;
    qint64 costCount = 0;
    qint64 eCostCount = 0;

    static PartAmounts partsOf(const QList<PartAmounts> &maps);
    static qint64 sum(const PartAmounts &map);

    LoadSums lists() const { return cash + electronic; }
    qint64 cashCostTotal() const { return sum(costParts); }
    qint64 eCostTotal() const { return sum(eCostParts); }
    qint64 costTotal() const { return cashCostTotal() + eCostTotal(); }
    qint64 total() const { return lists().total() + costTotal(); }
};

// The figures of the branch home screen.
struct HomeStats
{
    qint64 todayCash = 0;
    qint64 todayElectronic = 0;
    qint64 todayOverruns = 0;
    qint64 openCosts = 0;
    qint64 readySheets = 0;
};

// ---- reading helpers, shared with the other record readers ---------------------------

namespace field {
// Throws the ReadError that names the key and the kind of value it must hold
// (an Arabic noun phrase such as "نصاً").
[[noreturn]] void fail(const QString &key, const char *wanted);
// The column must hold text.
QString text(const QVariantMap &row, const QString &key);
// Text, or absent for a missing or NULL value; anything else fails.
std::optional<QString> textOrAbsent(const QVariantMap &row, const QString &key);
// Text, or "" for a missing or NULL value; anything else fails.
QString textOr(const QVariantMap &row, const QString &key, const QString &fallback = {});
// The column must hold an integer.
qint64 integer(const QVariantMap &row, const QString &key);
// An integer, or `fallback` for a missing or NULL value; anything else fails.
qint64 integerOr(const QVariantMap &row, const QString &key, qint64 fallback = 0);
// True exactly when the column holds the integer 1.
bool flag(const QVariantMap &row, const QString &key);
// The value is missing or NULL.
bool absent(const QVariantMap &row, const QString &key);
bool isInteger(const QVariant &v);
bool isNumber(const QVariant &v);
// An ISO-8601 date-time ("T" or a space between date and time, a fraction of
// any length, "Z" or an offset, or no zone for local time); none when the
// text does not parse.
std::optional<QDateTime> parseIso(const QString &text);
} // namespace field

// The cost-type catalogue's codes in display order (data/cost_types.h); the
// last is the fallback of the catalogue lookup.
const QList<int> &costTypeCodes();
// The catalogue lookup reduced to its code: `code` when catalogued, else the
// fallback entry's code.
int catalogueCode(qint64 code);

} // namespace models
