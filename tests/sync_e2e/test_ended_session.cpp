// Rows are never lost when the session behind them ends. For every syncing
// role and both ways its rows go up (an upload, an update of a server row),
// the account's session ends on the stand-in while the device holds unsent
// rows: a new code, the account disabled, disabled and enabled again, a
// sign-out on another device of the account (which ends every session of
// it); a sign-in on another device ends nothing. The device keeps every row
// waiting, logs no refusal, knows its session is gone and why, and after the
// next sign-in of that account the server holds every row as the device
// does. The booker keeps no rows: its booking waits for no one, so what it
// tried under the ended session is not stored, and after the next sign-in it
// books.
#include "e2e_fixture.h"
#include "wait_for.h"

#include "core/format.h"
#include "data/records/reservation_book.h"

#include <QJsonDocument>
#include <QUuid>

using namespace e2e;
using namespace models;
using testing_support::LocalBackend;

namespace {

enum class Role { branch, reader, auditor, booker };
enum class Kind { upload, updateOnly };
enum class Ending { newCode, disabled, disabledThenEnabled, signedOutElsewhere, signedInElsewhere };

struct Case
{
    Role role;
    Kind kind;
    Ending ending;
};

std::string caseName(const testing::TestParamInfo<Case> &info)
{
    static const char *roles[] = {"Branch", "Reader", "Auditor", "Booker"};
    static const char *kinds[] = {"Upload", "UpdateOnly"};
    static const char *endings[] = {"NewCode", "Disabled", "DisabledThenEnabled", "SignedOutElsewhere",
                                    "SignedInElsewhere"};
    return std::string(roles[int(info.param.role)]) + kinds[int(info.param.kind)] + endings[int(info.param.ending)];
}

// Every role with the ways its rows go up: the reader only uploads; the
// booker books straight on the server.
std::vector<Case> cases()
{
    std::vector<Case> out;
    const std::pair<Role, Kind> roads[] = {{Role::branch, Kind::upload}, {Role::branch, Kind::updateOnly},
                                           {Role::reader, Kind::upload}, {Role::auditor, Kind::upload},
                                           {Role::auditor, Kind::updateOnly}, {Role::booker, Kind::upload}};
    for (const auto &[role, kind] : roads)
        for (Ending e : {Ending::newCode, Ending::disabled, Ending::disabledThenEnabled, Ending::signedOutElsewhere,
                         Ending::signedInElsewhere})
            out.push_back({role, kind, e});
    return out;
}

const QString kRegister = QStringLiteral("594060");
const QString kStopped = QStringLiteral("هذا الحساب موقوف — راجع الدائرة");
const QString kEnded = QStringLiteral("انتهت جلسة الدخول على هذا الجهاز");

// A row the device holds: its table and id.
struct HeldRow
{
    QString table;
    QString id;
};

class EndedSession : public DevicesTest, public testing::WithParamInterface<Case>
{
protected:
    QString sql(const QString &statements)
    {
        QString out;
        EXPECT_TRUE(LocalBackend::instance().sql(statements, &out)) << out.toStdString();
        return out.trimmed();
    }
    QString accountId(const QString &username)
    {
        return sql(QStringLiteral("select id from public.accounts where username = '%1';").arg(username));
    }
    // The administrator's action on an account, as its manager's screen
    // sends it (the administrator oversees every branch here).
    QJsonObject manage(QJsonObject body)
    {
        const QString admin = sql(QStringLiteral("select id from public.accounts where role = 'admin' "
                                                 "order by created_at limit 1;"));
        const QByteArray token = LocalBackend::instance().userToken(admin);
        const testing_support::HttpReply r = testing_support::httpCall(
            "POST", QStringLiteral("/functions/v1/accounts"),
            {{"Authorization", "Bearer " + token}, {"Content-Type", "application/json"}},
            QJsonDocument(body).toJson(QJsonDocument::Compact));
        EXPECT_EQ(r.status, 200) << r.body.toStdString();
        return r.object();
    }
    void setDisabled(const QString &account, bool disabled)
    {
        manage({{QStringLiteral("action"), QStringLiteral("set_disabled")},
                {QStringLiteral("account_id"), account},
                {QStringLiteral("disabled"), disabled}});
    }
    // Unique per program run: the server keeps one bill of an account per
    // half-month and one reservation of a number.
    static int next()
    {
        static int n = 0;
        return ++n;
    }
    static QString billAccount() { return QStringLiteral("1234567%1").arg(next(), 5, 10, QLatin1Char('0')); }
    QString newBill(qint64 amount)
    {
        Repo::NewBill in;
        in.accountNo = billAccount();
        in.amount = amount;
        return testing_support::waitFor(repo.addBill(in)).id;
    }
    QString localStamp(const HeldRow &row)
    {
        return repo.rawRows(QStringLiteral("SELECT updated_at FROM %1 WHERE id = ?").arg(row.table), {row.id})
            .value(0)
            .value(QStringLiteral("updated_at"))
            .toString();
    }
    qint64 waiting(const QList<HeldRow> &rows)
    {
        qint64 n = 0;
        for (const HeldRow &r : rows)
            n += repo.sum(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id = ? AND synced = 0").arg(r.table), {r.id});
        return n;
    }
    // The held rows whose version the server does not hold as this device does.
    QStringList notOnServer(const QList<HeldRow> &rows)
    {
        QStringList out;
        for (const HeldRow &r : rows) {
            const QString there = serverRows(r.table, m_branchId).value(r.id);
            if (there != localStamp(r))
                out << QStringLiteral("%1 %2: here %3, there %4").arg(r.table, r.id, localStamp(r), there);
        }
        return out;
    }
    int reservationsOf(const QStringList &numbers)
    {
        return sql(QStringLiteral("select count(*) from public.reserved_accounts where account_no in ('%1');")
                       .arg(numbers.join(QStringLiteral("','"))))
            .toInt();
    }
    QStringList numbers()
    {
        const int serial = next() * 2;
        return {reservation_book::accountOf(kRegister, serial), reservation_book::accountOf(kRegister, serial + 1)};
    }
    std::optional<QString> book(const QStringList &accounts)
    {
        return failureOf(cloud.management().bookAccounts(accounts, QStringLiteral("صاحب الدار"), {},
                                                         QStringLiteral("home"), false, {}, 2));
    }
    void expectNothingRefused()
    {
        EXPECT_TRUE(repo.refusedRows().isEmpty()) << repo.refusedRows().value(0).message.toStdString();
        EXPECT_TRUE(repo.refusedLog().isEmpty()) << repo.refusedLog().value(0).reason.toStdString();
    }

    QString m_branchId;
};

} // namespace

TEST_P(EndedSession, EveryRowTheDeviceHeldIsOnTheServerAfterTheNextSignIn)
{
    const Case c = GetParam();
    at(8, 0);
    const Credentials branch = Office::instance().newBranch(QStringLiteral("فرع الجلسة %1").arg(next()));
    const Device office = newDevice(QStringLiteral("office"));
    use(office);
    signIn(branch);
    m_branchId = repo.setting(QStringLiteral("branch_id"));
    const QString readerId =
        repo.saveReader({}, QStringLiteral("سالم كاظم"), QStringLiteral("41"), PersonRole::reader, true);
    syncOk();

    // The account whose session ends, and its device.
    Credentials subject = branch;
    Device device = office;
    QList<HeldRow> held;
    QStringList booking;
    switch (c.role) {
    case Role::branch:
        break;
    case Role::reader:
        subject = readerAccountsCall("create_reader", readerId);
        device = newDevice(QStringLiteral("reader"));
        break;
    case Role::auditor: {
        const Credentials reader = readerAccountsCall("create_reader", readerId);
        subject = readerAccountsCall("create_auditor", {});
        // The reader's sent day of two bills, for the auditor to check.
        use(newDevice(QStringLiteral("reader")));
        at(8, 30);
        signIn(reader);
        newBill(25001);
        newBill(4000);
        repo.sendBills(false, PayKind::cash);
        syncOk();
        device = newDevice(QStringLiteral("auditor"));
        break;
    }
    case Role::booker:
        subject = readerAccountsCall("create_booker", {});
        sql(QStringLiteral("insert into public.account_ranges (id, prefix, from_serial, to_serial, created_at, "
                           "updated_at, branch_id, server_at) values (gen_random_uuid()::text, '%1', 0, 99999, "
                           "now()::text, now()::text, '%2', now());")
                .arg(kRegister, m_branchId));
        device = newDevice(QStringLiteral("booker"));
        break;
    }
    ASSERT_FALSE(subject.code.isEmpty());
    if (c.role != Role::branch) {
        use(device);
        at(9, 0);
        signIn(subject);
    }
    ASSERT_TRUE(cloud.hasSession());

    // What the device holds unsent when the session ends.
    at(9, 10);
    switch (c.role) {
    case Role::branch:
        if (c.kind == Kind::upload) {
            const QString reader =
                repo.saveReader({}, QStringLiteral("جاسم محمد"), QStringLiteral("42"), PersonRole::reader, true);
            const Sheet sheet = repo.openSheet(Channel::cash, format::todayKey());
            Reader r;
            r.id = reader;
            r.name = QStringLiteral("جاسم محمد");
            r.sealNo = QStringLiteral("42");
            LoadSums sums;
            sums.home = 125000;
            const QString row = repo.saveReaderRow(sheet.id, {}, r, sums, 12);
            held = {{QStringLiteral("readers"), reader}, {QStringLiteral("sheets"), sheet.id},
                    {QStringLiteral("reader_rows"), row}};
        } else {
            // A day the cash box has on the server, received here.
            const QString day = QUuid::createUuid().toString(QUuid::WithoutBraces);
            sql(QStringLiteral("insert into public.reader_days (id, reader_id, date, status, bills_count, home_amount, "
                               "created_at, updated_at, branch_id) values ('%1', '%2', '%3', 'cashbox', 1, 15000, "
                               "'2026-03-05T08:00:00.000', '2026-03-05T08:00:00.000', '%4');")
                    .arg(day, readerId, format::todayKey(), m_branchId));
            syncOk();
            ASSERT_EQ(repo.sum(QStringLiteral("SELECT COUNT(*) FROM reader_days WHERE id = ?"), {day}), 1);
            repo.exec(QStringLiteral("UPDATE reader_days SET status = 'received', received_at = ?, updated_at = ?, "
                                     "synced = 0 WHERE id = ?"),
                      {repo.now(), repo.now(), day});
            held = {{QStringLiteral("reader_days"), day}};
        }
        break;
    case Role::reader:
        held = {{QStringLiteral("bills"), newBill(15000)}, {QStringLiteral("bills"), newBill(18000)}};
        break;
    case Role::auditor: {
        const QList<Bill> bills = repo.bills();
        ASSERT_EQ(bills.size(), 2);
        const Bill big = bills.at(0).amount == 25001 ? bills.at(0) : bills.at(1);
        if (c.kind == Kind::updateOnly) {
            repo.setBillChecked(big, true);
            held = {{QStringLiteral("bills"), big.id}};
        } else {
            // The correction 25001 -> 1000: the edit goes up beside the bill.
            repo.editBill(big, big.accountNo, 1000, subject.username, big.accountType);
            const QString edit =
                repo.rawRows(QStringLiteral("SELECT id FROM bill_edits WHERE bill_id = ?"), {big.id})
                    .value(0)
                    .value(QStringLiteral("id"))
                    .toString();
            ASSERT_FALSE(edit.isEmpty());
            held = {{QStringLiteral("bills"), big.id}, {QStringLiteral("bill_edits"), edit}};
        }
        break;
    }
    case Role::booker:
        booking = numbers();
        break;
    }
    ASSERT_EQ(waiting(held), held.size());

    // The session ends (or, signed in elsewhere, goes on).
    at(9, 20);
    const QString account = accountId(subject.username);
    ASSERT_FALSE(account.isEmpty());
    QString code = subject.code;
    switch (c.ending) {
    case Ending::newCode:
        code = manage({{QStringLiteral("action"), QStringLiteral("reset_code")},
                       {QStringLiteral("account_id"), account}})
                   .value(QStringLiteral("code"))
                   .toString();
        ASSERT_FALSE(code.isEmpty());
        break;
    case Ending::disabled:
        setDisabled(account, true);
        break;
    case Ending::disabledThenEnabled:
        setDisabled(account, true);
        setDisabled(account, false);
        break;
    case Ending::signedOutElsewhere:
    case Ending::signedInElsewhere: {
        use(newDevice(QStringLiteral("elsewhere")));
        signIn(subject);
        if (c.ending == Ending::signedOutElsewhere) {
            const auto out = failureOf(cloud.signOut());
            ASSERT_FALSE(out.has_value()) << out->toStdString();
        }
        // The device starts again, and its start-up run meets the ending.
        use(device);
        break;
    }
    }
    testing_support::waitFor(cloud.sync());
    settle();
    std::optional<QString> tried;
    if (c.role == Role::booker)
        tried = book(booking);

    if (c.ending == Ending::signedInElsewhere) {
        // Two devices of one account: nothing ended, and the rows went up.
        EXPECT_TRUE(cloud.hasSession());
        EXPECT_FALSE(cloud.sessionLost());
        EXPECT_EQ(cloud.sessionLostWhy(), QString());
        EXPECT_EQ(tried, std::nullopt);
        EXPECT_EQ(waiting(held), 0);
        EXPECT_EQ(notOnServer(held), QStringList());
        if (c.role == Role::booker) {
            EXPECT_EQ(reservationsOf(booking), 2);
        }
        expectNothingRefused();
        return;
    }

    // Every row waits, nothing is logged refused, and the device knows why
    // (a refused booking asks the server beside the booking's own answer).
    if (c.role == Role::booker)
        testing_support::waitUntil([&] { return cloud.sessionLost(); }, 10000);
    EXPECT_EQ(waiting(held), held.size()) << "every row waits";
    expectNothingRefused();
    EXPECT_EQ(notOnServer(held).size(), held.size()) << "nothing of it reached the server";
    EXPECT_FALSE(cloud.hasSession());
    EXPECT_TRUE(cloud.sessionLost());
    const QString why = cloud.sessionLostWhy();
    EXPECT_FALSE(why.isEmpty());
    // A stopped account says so when the device could ask; a renewal
    // refused first (the token ran out meanwhile) tells only that the
    // session ended.
    if (c.ending == Ending::disabled) {
        EXPECT_TRUE(why.startsWith(kStopped) || why.startsWith(kEnded)) << why.toStdString();
    } else {
        EXPECT_TRUE(why.startsWith(kEnded)) << why.toStdString();
    }
    if (c.role == Role::booker) {
        EXPECT_TRUE(tried.has_value()) << "a booking of an ended session is refused";
        EXPECT_EQ(tried.value_or(QString()), why) << "and says why in the device's own words";
        EXPECT_EQ(reservationsOf(booking), 0);
    } else {
        EXPECT_EQ(cloud.lastError(), QStringLiteral("انتهت جلسة الدخول — سجّل الدخول من جديد"));
    }

    // A stopped account's sign-in is refused and changes nothing; enabled
    // again, the same code brings it back.
    if (c.ending == Ending::disabled) {
        EXPECT_EQ(failureOf(cloud.signInAgain(code)).value_or(QString()), kStopped);
        settle();
        EXPECT_EQ(waiting(held), held.size());
        EXPECT_TRUE(cloud.sessionLost());
        EXPECT_TRUE(cloud.sessionLostWhy().startsWith(kStopped)) << cloud.sessionLostWhy().toStdString();
        setDisabled(account, false);
    }

    // The next sign-in of the account sends what waited.
    at(9, 30);
    const auto again = failureOf(cloud.signInAgain(code));
    ASSERT_FALSE(again.has_value()) << again->toStdString();
    settle();
    EXPECT_FALSE(cloud.sessionLost());
    EXPECT_EQ(cloud.sessionLostWhy(), QString());
    if (c.role == Role::booker) {
        EXPECT_EQ(book(booking), std::nullopt);
        EXPECT_EQ(reservationsOf(booking), 2);
    } else {
        EXPECT_EQ(cloud.lastError(), QString());
    }
    EXPECT_EQ(waiting(held), 0);
    EXPECT_EQ(notOnServer(held), QStringList()) << "the server holds every row as the device does";
    expectNothingRefused();
}

INSTANTIATE_TEST_SUITE_P(Table, EndedSession, testing::ValuesIn(cases()), caseName);
