/*
 * Checks the conversions between store rows and typed records: amounts per account class,
 * enumeration names and codes, and the record readers themselves. The readers are strict about
 * ids, kinds and most codes, throwing ReadError, and lenient where a column may be absent or hold
 * an older form. The row helpers build good rows, and the strict and lenient tests alter single
 * columns of them. The last test writes through the repository and reads back, so the readers also
 * meet values that have passed through SQLite.
 */
#include "read_cases.h"
#include "testsupport.h"

#include "data/records/models.h"
#include "data/store/repo.h"

#include <functional>

using namespace models;
using namespace testing_support;

namespace {

QVariant null() { return QVariant(); }
QVariant i64(qint64 v) { return QVariant::fromValue<qint64>(v); }

} // namespace

// ---- LoadSums --------------------------------------------------------------------

TEST(LoadSumsTest, ValueConversionRoundsHalvesAwayFromZero)
{
    struct Case
    {
        const char *name;
        QVariant value;
        qint64 expect;
    };
    // Numbers, texts and other kinds part ways here. Reals are rounded with halves going away from
    // zero, so -1250.5 gives -1251. A text must be a whole number once its outer spaces are gone,
    // so "12.5" gives 0 and not 12 or 13. What cannot be an amount gives 0 instead of throwing,
    // and a boolean is shut out on purpose, since QVariant itself would turn true into 1.
    const Case cases[] = {
        {"integer as is", i64(4200), 4200},
        {"int32", QVariant(17), 17},
        {"real rounds up at a half", QVariant(1250.5), 1251},
        {"negative half rounds away from zero", QVariant(-1250.5), -1251},
        {"real below a half rounds down", QVariant(2.49), 2},
        {"real 2.5 is 3, not banker's 2", QVariant(2.5), 3},
        {"decimal text", QVariant(QStringLiteral("300")), 300},
        {"text with spaces", QVariant(QStringLiteral(" 300 ")), 300},
        {"text that is no whole number", QVariant(QStringLiteral("12.5")), 0},
        {"text that is no number", QVariant(QStringLiteral("abc")), 0},
        {"empty text", QVariant(QString()), 0},
        {"null", null(), 0},
        {"boolean is not an amount", QVariant(true), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toAmount(c.value), c.expect);
        // The map reader must convert by the same rule as toAmount(); with no prefix given, the
        // key is the bare class name.
        EXPECT_EQ(LoadSums::fromMap({{QStringLiteral("home"), c.value}}).home, c.expect);
    }
}

TEST(LoadSumsTest, IndustrialFallsBackToHighOnlyWhenMissingOrNull)
{
    struct Case
    {
        const char *name;
        QVariantMap map;
        qint64 industrial;
    };
    // Whether industrial is present decides, not its size: a stored 0 stays 0 and does not bring
    // in the 700 from high, while a null does. The prefix belongs to the key, so a bare high is
    // ignored when r_ is asked for.
    const Case cases[] = {
        {"only high", {{"r_high", i64(700)}}, 700},
        {"industrial wins over high", {{"r_high", i64(700)}, {"r_industrial", i64(50)}}, 50},
        {"industrial null falls back", {{"r_high", i64(700)}, {"r_industrial", null()}}, 700},
        {"industrial zero is a value", {{"r_high", i64(700)}, {"r_industrial", i64(0)}}, 0},
        {"neither", {{"r_home", i64(1)}}, 0},
        {"unprefixed keys are not read", {{"high", i64(700)}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LoadSums s = LoadSums::fromMap(c.map, QStringLiteral("r_"));
        EXPECT_EQ(s.industrial, c.industrial);
        // The high key feeds industrial only; taking it for high commercial as well would count
        // the amount twice in the total.
        EXPECT_EQ(s.highCommercial, 0);
    }
}

TEST(LoadSumsTest, ColumnsSlotsAndSums)
{
    // The industrial amount lives in "high_amount".
    const QVariantMap row = {{"home_amount", i64(1)},       {"commercial_amount", i64(2)},
                             {"agricultural_amount", i64(3)}, {"government_amount", i64(4)},
                             {"high_amount", i64(5)},       {"high_commercial_amount", i64(6)}};
    // Six different amounts make a swapped pair of columns visible in the fields, which the total
    // of 21 alone would not show.
    const LoadSums s = LoadSums::ofRow(row);
    EXPECT_EQ(s.industrial, 5);
    EXPECT_EQ(s.highCommercial, 6);
    EXPECT_EQ(s.total(), 21);
    // Writing back must give exactly the columns that were read, so a row survives the round trip
    // with no key added, lost or renamed.
    EXPECT_EQ(s.toRow(), row);
    EXPECT_FALSE(s.toRow().contains(QStringLiteral("industrial_amount")));

    // The total shows that the amount landed in one slot only, and reading it back by type shows
    // that writing and reading agree on which slot that is.
    for (AccountType t : accountTypes()) {
        SCOPED_TRACE(name(t).toStdString());
        const LoadSums one = LoadSums::of(t, 500);
        EXPECT_EQ(one.total(), 500);
        EXPECT_EQ(one.of(t), 500);
    }
    // The loop above would still pass if two types had their slots exchanged both ways, so the
    // easily confused ones are checked by field name.
    EXPECT_EQ(LoadSums::of(AccountType::commercialHigh, 500).highCommercial, 500);
    EXPECT_EQ(LoadSums::of(AccountType::commercialHigh, 500).commercial, 0);
    EXPECT_EQ(LoadSums::of(AccountType::industrial, 500).industrial, 500);

    EXPECT_EQ(LoadSums::sum({}), LoadSums::zero());
    EXPECT_EQ(LoadSums::sum({s, s}).total(), 42);
    EXPECT_EQ((s + s).government, 8);
}

// ---- enumerations ---------------------------------------------------------------------

TEST(EnumsTest, StoredFormsAndLookups)
{
    // Channels by snake_case code, everything else by member name.
    EXPECT_EQ(code(Channel::eOverrunCosts), QStringLiteral("e_overrun_costs"));
    EXPECT_EQ(name(Channel::eOverrunCosts), QStringLiteral("eOverrunCosts"));
    // Every channel must come back from its own code; a new one that is missing from the lookup
    // fails here.
    for (Channel c : channels())
        EXPECT_EQ(channelFromCode(code(c)), c);
    // Member names are not accepted as channel codes: the stored form is e_readers. An empty code
    // throws too, with no default channel to fall back on.
    EXPECT_THROW(channelFromCode(QStringLiteral("eReaders")), ReadError);
    EXPECT_THROW(channelFromCode(QString()), ReadError);

    for (TransferScope s : transferScopes()) {
        EXPECT_EQ(transferScopeFromName(name(s)), s);
        EXPECT_EQ(readersChannel(s), paymentsChannel(s));
        EXPECT_EQ(scope(readersChannel(s)), s);
    }
    EXPECT_EQ(name(TransferScope::eOverruns), QStringLiteral("eOverruns"));
    // Scopes work the other way round from channels: the member name is the stored form and the
    // snake_case one is refused.
    EXPECT_THROW(transferScopeFromName(QStringLiteral("e_overruns")), ReadError);
    // The lists are compared in order, so exchanging the two channels of a scope would fail as
    // well.
    EXPECT_EQ(channels(TransferScope::electronic), (QList<Channel>{Channel::eReaders, Channel::ePayments}));
    EXPECT_EQ(channels(TransferScope::eOverruns), (QList<Channel>{Channel::eOverruns, Channel::eOverrunCosts}));
    EXPECT_EQ(channels(TransferScope::cash), QList<Channel>{Channel::cash});

    EXPECT_EQ(accountTypeFromName(QStringLiteral("commercialHigh")), AccountType::commercialHigh);
    // ct is a second stored name for industrial, and paymentRow() uses it too. Names that are
    // empty, null, unknown or wrongly cased do not throw but read as home.
    EXPECT_EQ(accountTypeFromName(QStringLiteral("ct")), AccountType::industrial);
    EXPECT_EQ(accountTypeFromName(QString()), AccountType::home);
    EXPECT_EQ(accountTypeFromName(QStringLiteral("Commercial")), AccountType::home);
    EXPECT_EQ(accountTypeFromName(null()), AccountType::home);
    // Both commercial types show the same label, so a label cannot be turned back into a type;
    // separate() is what tells them apart.
    EXPECT_EQ(label(AccountType::commercial), label(AccountType::commercialHigh));
    EXPECT_FALSE(separate(AccountType::commercial));
    EXPECT_TRUE(separate(AccountType::commercialHigh));
    EXPECT_TRUE(separate(AccountType::industrial));

    EXPECT_EQ(personRoleFromName(QStringLiteral("cashier")), PersonRole::cashier);
    // Roles are lenient and fall back to reader, while the sheet status and closure kind below
    // throw on a name they do not know.
    EXPECT_EQ(personRoleFromName(null()), PersonRole::reader);
    EXPECT_EQ(personRoleFromName(QStringLiteral("boss")), PersonRole::reader);
    EXPECT_THROW(sheetStatusFromName(QStringLiteral("closed")), ReadError);
    EXPECT_EQ(sheetStatusFromName(QStringLiteral("transferred")), SheetStatus::transferred);
    EXPECT_THROW(closureKindFromName(QStringLiteral("year")), ReadError);
    EXPECT_EQ(label(ClosureKind::month), QStringLiteral("غلق شهري"));
    EXPECT_EQ(column(CostPart::closeCommercial), QStringLiteral("close_commercial_fee"));

    EXPECT_EQ(homeModeFromName(QStringLiteral("overruns")), HomeMode::overruns);
    EXPECT_EQ(homeModeFromName(QStringLiteral("electronic")), HomeMode::electronic);
    // Matching is case sensitive, and an unknown mode falls back to ordinary, whose own name is
    // empty.
    EXPECT_EQ(homeModeFromName(QStringLiteral("Electronic")), HomeMode::ordinary);
    EXPECT_EQ(name(HomeMode::ordinary), QString());
}

TEST(EnumsTest, HomeModeSectionAndChannels)
{
    using models::Channel;
    // A home mode does not list the same channels as a transfer scope: the overruns mode joins the
    // cash and electronic overruns and leaves out their costs, while the eOverruns scope pairs its
    // overruns with eOverrunCosts.
    const struct
    {
        HomeMode mode;
        int section;
        QList<Channel> channels;
    } cases[] = {
        {HomeMode::ordinary, 1, {Channel::cash}},
        {HomeMode::overruns, 101, {Channel::overruns, Channel::eOverruns}},
        {HomeMode::electronic, 201, {Channel::eReaders, Channel::ePayments}},
    };
    // The mode is printed as a number on failure to tell which case broke, as there is no
    // SCOPED_TRACE here.
    for (const auto &c : cases) {
        EXPECT_EQ(models::section(c.mode), c.section) << int(c.mode);
        EXPECT_EQ(models::channels(c.mode), c.channels) << int(c.mode);
    }
}

// ---- strict and lenient record readers -------------------------------------------------

namespace {

// The r_ columns are the readers' sums and the l_ ones the lists' sums. l_industrial is null
// beside an l_high of 40, which makes the sheet reader use the fallback, and 10 + 40 gives the
// total of 50.
QVariantMap sheetRow()
{
    return {{"id", "s1"}, {"channel", "e_readers"}, {"date", "2026-03-05"}, {"status", "ready"},
            {"transfer_id", null()}, {"transfer_date", null()}, {"n", i64(3)}, {"r_home", i64(10)},
            {"l_industrial", null()}, {"l_high", i64(40)}, {"total", i64(50)}};
}
QVariantMap readerRow()
{
    return {{"id", "r1"}, {"name", "أحمد"}, {"seal_no", "77"}, {"active", i64(1)}, {"role", null()}};
}
// The reader id may be null and the seal number may be empty, but a null seal number is refused.
QVariantMap readerRowRow()
{
    return {{"id", "rr1"}, {"sheet_id", "s1"}, {"reader_id", null()}, {"reader_name", "أحمد"}, {"seal_no", ""},
            {"home_amount", i64(5)}, {"receipts", i64(2)}, {"held", i64(1)}};
}
QVariantMap paymentRow()
{
    return {{"id", "p1"}, {"sheet_id", "s1"}, {"owner_name", null()}, {"account_no", "9591"},
            {"account_type", "ct"}, {"amount", i64(900)}, {"cashier_id", null()}, {"cashier_name", null()}};
}
// The parts add up to the amount: 34250 + 150000 + 50000 = 234250. The rename fee is a stored
// zero, which must not turn into a part.
QVariantMap costRow()
{
    return {{"id", "c1"},          {"meter_swap", i64(0)},    {"sheet_id", null()}, {"date", "2026-03-05"},
            {"type", i64(13)},     {"account_no", "1"},       {"name", "x"},        {"amount", i64(234250)},
            {"meter_size", "20-80"}, {"meter_cost", i64(34250)}, {"inspection_fee", i64(150000)},
            {"labor_fee", i64(50000)}, {"rename_fee", i64(0)},  {"transfer_id", null()}, {"ready", i64(1)},
            {"scope", null()}};
}
QVariantMap transferRow()
{
    return {{"id", "abcdef12-0000-4000-8000-000000000000"},
            {"scope", "overruns"},
            {"date", "2026-03-05"},
            {"notes", ""},
            {"cost_count", i64(0)},
            {"sheet_count", i64(2)},
            {"readers_total", i64(10)},
            {"lists_total", i64(20)},
            {"costs_total", i64(30)}};
}
QVariantMap closureRow()
{
    return {{"id", "k1"}, {"scope", "cash"}, {"kind", "half"}, {"date_from", "2026-03-01"}, {"date_to", "2026-03-15"}};
}


} // namespace

TEST(RecordReadersTest, StrictWhereTheSchemaGuarantees)
{
    using Case = ReadCase;
    // Null, missing and wrong kind are separate questions for each column. A reader's role may be
    // null but not a number, and a cost's scope may be null but not an unknown name, while a
    // transfer's scope may not be null at all. A payment's amount must be an integer, so 900.0
    // fails although nothing would be lost, whereas Bill reads a real and cuts its fraction.
    const Case cases[] = {
        {"sheet: good row", [] { Sheet::fromMap(sheetRow()); }, true},
        {"sheet: missing n and total", [] { Sheet::fromMap(without(without(sheetRow(), "n"), "total")); }, true},
        {"sheet: id missing", [] { Sheet::fromMap(without(sheetRow(), "id")); }, false},
        {"sheet: id a number", [] { Sheet::fromMap(with(sheetRow(), "id", i64(1))); }, false},
        {"sheet: unknown channel", [] { Sheet::fromMap(with(sheetRow(), "channel", "eReaders")); }, false},
        {"sheet: unknown status", [] { Sheet::fromMap(with(sheetRow(), "status", "closed")); }, false},
        {"sheet: transfer_id a number", [] { Sheet::fromMap(with(sheetRow(), "transfer_id", i64(4))); }, false},
        {"sheet: n a text", [] { Sheet::fromMap(with(sheetRow(), "n", "3")); }, false},
        {"reader: good row", [] { Reader::fromMap(readerRow()); }, true},
        {"reader: seal missing", [] { Reader::fromMap(without(readerRow(), "seal_no")); }, false},
        {"reader: role a number", [] { Reader::fromMap(with(readerRow(), "role", i64(1))); }, false},
        {"reader row: good row", [] { ReaderRow::fromMap(readerRowRow()); }, true},
        {"reader row: seal_no null", [] { ReaderRow::fromMap(with(readerRowRow(), "seal_no", null())); }, false},
        {"reader row: name missing", [] { ReaderRow::fromMap(without(readerRowRow(), "reader_name")); }, false},
        {"payment: good row", [] { Payment::fromMap(paymentRow()); }, true},
        {"payment: amount a real", [] { Payment::fromMap(with(paymentRow(), "amount", 900.0)); }, false},
        {"payment: account type null", [] { Payment::fromMap(with(paymentRow(), "account_type", null())); }, false},
        {"cost: good row", [] { Cost::fromMap(costRow()); }, true},
        {"cost: type a text", [] { Cost::fromMap(with(costRow(), "type", "13")); }, false},
        {"cost: part a text", [] { Cost::fromMap(with(costRow(), "labor_fee", "5")); }, false},
        {"cost: unknown scope", [] { Cost::fromMap(with(costRow(), "scope", "bank")); }, false},
        {"cost: meter size missing", [] { Cost::fromMap(without(costRow(), "meter_size")); }, false},
        {"transfer: good row", [] { Transfer::fromMap(transferRow()); }, true},
        {"transfer: notes missing", [] { Transfer::fromMap(without(transferRow(), "notes")); }, false},
        {"transfer: cost_count null", [] { Transfer::fromMap(with(transferRow(), "cost_count", null())); }, false},
        {"transfer: scope null", [] { Transfer::fromMap(with(transferRow(), "scope", null())); }, false},
        {"closure: good row", [] { Closure::fromMap(closureRow()); }, true},
        {"closure: scope no member", [] { Closure::fromMap(with(closureRow(), "scope", "all")); }, false},
        {"closure: unknown kind", [] { Closure::fromMap(with(closureRow(), "kind", "year")); }, false},
    };
    expectReads(cases);
}

TEST(RecordReadersTest, LenientWhereDataMayBeOldOrAbsent)
{
    // Without n and total the sheet still reads, with both as 0; total is not worked out from the
    // sums, which hold 10 and 40 here.
    const Sheet s = Sheet::fromMap(without(without(sheetRow(), "n"), "total"));
    EXPECT_EQ(s.channel, Channel::eReaders);
    EXPECT_EQ(s.status, SheetStatus::ready);
    EXPECT_EQ(s.rowCount, 0);
    EXPECT_EQ(s.total, 0);
    EXPECT_FALSE(s.transferDate.has_value());
    EXPECT_EQ(s.readerSums.home, 10);
    EXPECT_EQ(s.listSums.industrial, 40); // "ct" payments arrive summed as high

    const Reader r = Reader::fromMap(readerRow());
    EXPECT_EQ(r.role, PersonRole::reader);
    EXPECT_TRUE(r.active);
    // Only the exact value counts: 2 and null leave a reader inactive instead of throwing, and the
    // held flag of a reader row treats 2 the same way.
    EXPECT_FALSE(Reader::fromMap(with(readerRow(), "active", i64(2))).active);
    EXPECT_FALSE(Reader::fromMap(with(readerRow(), "active", null())).active);

    const ReaderRow rr = ReaderRow::fromMap(readerRowRow());
    EXPECT_TRUE(rr.held);
    EXPECT_FALSE(rr.readerId.has_value());
    EXPECT_EQ(rr.total(), 5);
    EXPECT_FALSE(ReaderRow::fromMap(with(readerRowRow(), "held", i64(2))).held);
    EXPECT_FALSE(ReaderRow::fromMap(without(readerRowRow(), "held")).held);

    const Payment p = Payment::fromMap(paymentRow());
    EXPECT_EQ(p.accountType, AccountType::industrial);
    EXPECT_EQ(p.ownerName, QString());
    EXPECT_EQ(p.cashierName, QString());
    // An empty account type falls back to home, though a null one is refused by the strict test
    // above.
    EXPECT_EQ(Payment::fromMap(with(paymentRow(), "account_type", "")).accountType, AccountType::home);

    const Cost c = Cost::fromMap(costRow());
    EXPECT_EQ(c.scope, TransferScope::cash);
    EXPECT_EQ(c.type, 13);
    // Four part columns hold a value but only three are kept, because zeros are dropped; part()
    // answers 0 for one that is not there, so callers need not check first.
    EXPECT_EQ(c.parts.size(), 3);
    EXPECT_EQ(c.part(CostPart::inspection), 150000);
    EXPECT_EQ(c.part(CostPart::rename), 0);
    EXPECT_FALSE(c.editable()); // ready
    // Being ready or belonging to a transfer each blocks editing on its own, so both must be
    // cleared before a cost can be changed.
    EXPECT_TRUE(Cost::fromMap(with(costRow(), "ready", i64(0))).editable());
    EXPECT_FALSE(Cost::fromMap(with(with(costRow(), "ready", i64(0)), "transfer_id", "t")).editable());
    // A type number outside the known ones reads as 10 rather than failing, unlike a type of the
    // wrong kind, which throws.
    EXPECT_EQ(Cost::fromMap(with(costRow(), "type", i64(99))).type, 10);
    EXPECT_EQ(Cost::fromMap(with(costRow(), "type", i64(0))).type, 10);

    // Zeroing every column that costParts() names also covers parts added later, as long as they
    // are listed there.
    QVariantMap zeroParts = costRow();
    for (CostPart part : costParts())
        zeroParts.insert(column(part), i64(0));
    const Cost z = Cost::fromMap(zeroParts);
    EXPECT_TRUE(z.parts.isEmpty());
    for (CostPart part : costParts())
        EXPECT_EQ(z.part(part), 0);

    // The number is made of the first eight characters of the id in capitals, which ends just
    // before the first hyphen.
    EXPECT_EQ(Transfer::fromMap(transferRow()).number(), QStringLiteral("ABCDEF12"));
    EXPECT_EQ(Transfer::fromMap(transferRow()).scope, TransferScope::overruns);
}

TEST(RecordReadersTest, OverrunsMonthSumsAddPartByPart)
{
    // Cash and electronic figures stay apart until the totals. The meter parts of two costs merge
    // into 10 + 5 = 15, and with labor 1 the cash costs are 16; the electronic rename of 7 makes
    // 23. The lists give 100 + 50 = 150, so the whole is 173.
    OverrunsMonthSums m;
    m.cash.home = 100;
    m.electronic.home = 50;
    m.costParts = OverrunsMonthSums::partsOf({{{CostPart::meter, 10}}, {{CostPart::meter, 5}, {CostPart::labor, 1}}});
    m.eCostParts = {{CostPart::rename, 7}};
    EXPECT_EQ(m.costParts.value(CostPart::meter), 15);
    EXPECT_EQ(m.cashCostTotal(), 16);
    EXPECT_EQ(m.costTotal(), 23);
    EXPECT_EQ(m.lists().home, 150);
    EXPECT_EQ(m.total(), 173);
    EXPECT_TRUE(OverrunsMonthSums::partsOf({}).isEmpty());
}

// Rows as the store really returns them (SQLite integers, NULLs, texts).
class StoredRows : public TempSupport
{
};

TEST_F(StoredRows, ReadersAcceptWhatTheStoreReturns)
{
    // The repository has to be open before the first upsert.
    openRepo();
    Repo &repo = Repo::instance();
    // The sheet is written first because the payment and the cost below refer to the id that
    // upsert returns.
    const QString sheet = repo.upsert(QStringLiteral("sheets"), {},
                                      {{"channel", "cash"}, {"date", "2026-03-05"}, {"status", "open"}});
    repo.upsert(QStringLiteral("payments"), {},
                {{"sheet_id", sheet}, {"account_no", "111"}, {"account_type", "ct"}, {"amount", 250}});
    // Scope, ready and most part columns are left unset, so the checks below depend on what the
    // store gives for them: the cash scope, not ready, and rename as the only part.
    repo.upsert(QStringLiteral("costs"), {},
                {{"sheet_id", sheet}, {"date", "2026-03-05"}, {"type", 5}, {"amount", 25000}, {"rename_fee", 25000}});
    repo.upsert(QStringLiteral("readers"), {}, {{"name", "علي"}, {"seal_no", "9"}});

    // There is no WHERE clause, so this relies on the table holding just the one row written
    // above; the cost and reader queries do the same.
    const Payment p = Payment::fromMap(repo.queryOne(QStringLiteral("SELECT * FROM payments")));
    EXPECT_EQ(p.accountType, AccountType::industrial);
    EXPECT_EQ(p.amount, 250);
    EXPECT_EQ(p.ownerName, QString());

    const Cost c = Cost::fromMap(repo.queryOne(QStringLiteral("SELECT * FROM costs")));
    EXPECT_EQ(c.sheetId, sheet);
    EXPECT_EQ(c.parts, (PartAmounts{{CostPart::rename, 25000}}));
    EXPECT_EQ(c.scope, TransferScope::cash);
    EXPECT_FALSE(c.ready);

    // Neither active nor role was written, yet the reader comes back active and in the reader
    // role.
    const Reader r = Reader::fromMap(repo.queryOne(QStringLiteral("SELECT * FROM readers")));
    EXPECT_TRUE(r.active);
    EXPECT_EQ(r.role, PersonRole::reader);
}
