// Register and reserved-list uploads, the books across branches, the book
// rules and booking from the book, against the local backend.
#include "admin_world.h"

#include "core/format.h"
#include "data/records/registry.h"

#include <QTimer>

using namespace admintest;
using namespace models;

namespace {

// A valid twelve-digit account of a register.
QString account(const QString &prefix, int serial)
{
    const QString base = prefix + QStringLiteral("%1").arg(serial, 5, 10, QLatin1Char('0'));
    for (int c = 0; c <= 9; ++c)
        if (registry::luhnValid(base + QString::number(c)))
            return base + QString::number(c);
    return {};
}

registry::RegisterFile fileOf(const QString &prefix, const QList<int> &serials)
{
    registry::RegisterFile f;
    for (int s : serials)
        f.accounts.append(account(prefix, s));
    return f;
}

int member(const QJsonObject &o, const char *key) { return o.value(QLatin1String(key)).toInt(-1); }

} // namespace

class Registers : public AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        startReal();
        ASSERT_TRUE(world().error.isEmpty()) << world().error.toStdString();
    }
};

TEST_F(Registers, UploadsTheirSummariesAndTheBooks)
{
    const World &w = world();
    signInAs(w.sysadmin);

    registry::RegisterFile a = fileOf("250101", {1, 2, 3, 4, 5, 10});
    a.starred.insert(account("250101", 2));
    const QJsonObject ra = resultOf(cloud.management().uploadRegister(w.b1, a, "سجل 250101.xlsx", false));
    EXPECT_EQ(member(ra, "numbers"), 6);
    EXPECT_EQ(member(ra, "ranges"), 2);
    EXPECT_EQ(member(ra, "starred"), 1);
    EXPECT_EQ(member(ra, "reserved_new"), 1);
    EXPECT_EQ(member(ra, "strays"), 0);

    registry::RegisterFile b = fileOf("250099", {1, 2, 3});
    b.accounts.append(account("250500", 7)); // a stray of another register
    const QJsonObject rb = resultOf(cloud.management().uploadRegister(w.b1, b, "b.xlsx", false));
    EXPECT_EQ(member(rb, "numbers"), 4);
    EXPECT_EQ(member(rb, "ranges"), 1);
    EXPECT_EQ(member(rb, "strays"), 1);
    resultOf(cloud.management().uploadRegister(w.b1, fileOf("959101", {1, 2}), "c.xlsx", true));
    resultOf(cloud.management().uploadRegister(w.b1, fileOf("250101", {1, 2, 3, 4, 5, 10}), "again.xlsx", false));

    // Regular registers first, each group by prefix; strays and duplicates left out.
    const QList<std::pair<QString, bool>> registers = resultOf(cloud.management().branchRegisters(w.b1));
    EXPECT_EQ(registers, (QList<std::pair<QString, bool>>{{"250099", false}, {"250101", false}, {"959101", true}}));

    registry::RegisterFile r;
    r.accounts = {account("250101", 4), account("250101", 50), account("250600", 1)};
    const QJsonObject rr = resultOf(cloud.management().uploadReserved(w.b1, r, "محجوزة.xlsx", false));
    EXPECT_EQ(member(rr, "listed"), 3);
    EXPECT_EQ(member(rr, "inside"), 1);
    EXPECT_EQ(member(rr, "outside"), 2);
    EXPECT_EQ(member(rr, "reserved_new"), 1);
    EXPECT_EQ(rr.value("outside_sample").toArray(), (QJsonArray{account("250101", 50), account("250600", 1)}));

    const QList<AccountUpload> uploads = resultOf(cloud.management().accountUploads());
    ASSERT_GE(uploads.size(), 5);
    EXPECT_TRUE(uploads[0].report);
    EXPECT_EQ(uploads[0].fileName, "محجوزة.xlsx");
    EXPECT_EQ(uploads[0].summary.value("listed").toInt(), 3);
    EXPECT_EQ(uploads[0].name, "فرع مبيعات العمارة");
    EXPECT_FALSE(uploads[1].report);
    EXPECT_EQ(uploads[1].fileName, "again.xlsx");
    EXPECT_TRUE(uploads[2].overruns);

    const ManagementCalls::Book book = resultOf(cloud.management().branchBook(w.b1, "250101", false));
    EXPECT_EQ(book.lowest, 1);
    EXPECT_EQ(book.highest, 10);
    QStringList reserved;
    for (const QJsonObject &row : book.rows)
        reserved.append(row.value("account_no").toString());
    EXPECT_EQ(reserved, (QStringList{account("250101", 4), account("250101", 2)}));
    const ManagementCalls::Book none = resultOf(cloud.management().branchBook(w.b1, "250777", false));
    EXPECT_EQ(std::pair(none.lowest, none.highest), std::pair(qint64(0), qint64(0)));
    EXPECT_TRUE(none.rows.isEmpty());
}

TEST_F(Registers, ReservationsThatACostUsed)
{
    const World &w = world();
    const auto row = [&](const char *id, const QString &branch, int serial, const char *source, const char *costId,
                         const char *day) {
        return QStringLiteral("insert into reserved_accounts (id, account_no, source, cost_id, holder, reserved_on, created_at, "
                              "updated_at, branch_id) values ('%1', '%2', '%3', %4, 'h', '%5', 'x', 'x', '%6');")
            .arg(QLatin1String(id), account("333333", serial), QLatin1String(source),
                 costId ? QStringLiteral("'%1'").arg(QLatin1String(costId)) : QStringLiteral("null"), QLatin1String(day), branch);
    };
    sql(row("rv1", w.b1, 1, "cost", nullptr, "2026-03-05") + row("rv2", w.b1, 2, "book", "c9", "2026-03-06")
        + row("rv3", w.b1, 3, "book", nullptr, "2026-03-07") + row("rv4", w.b1, 4, "book", "", "2026-03-07")
        + row("rv5", w.b3, 5, "cost", nullptr, "2026-03-08") + row("rv6", w.b1, 6, "cost", nullptr, "2026-04-01"));
    signInAs(w.sysadmin);
    const auto numbers = [](const QList<ReservedAccount> &rows) {
        QStringList out;
        for (const ReservedAccount &r : rows)
            if (r.accountNo.startsWith("333333"))
                out.append(r.accountNo.mid(6, 5));
        return out;
    };
    EXPECT_EQ(numbers(resultOf(cloud.management().reservations(QStringList{w.b1}, "2026-03-01", false, "2026-03-31"))),
              (QStringList{"00002", "00001"}));
    const QList<ReservedAccount> all =
        resultOf(cloud.management().reservations(std::nullopt, "2026-03-01", false, "2026-03-31"));
    EXPECT_EQ(numbers(all), (QStringList{"00005", "00002", "00001"}));
    for (const ReservedAccount &r : all)
        if (r.accountNo == account("333333", 5)) {
            EXPECT_EQ(std::tuple(r.branchId, r.holder, r.reservedOn), std::tuple(w.b3, QStringLiteral("h"), QStringLiteral("2026-03-08")));
        }
    EXPECT_TRUE(
        numbers(resultOf(cloud.management().reservations(std::nullopt, "2026-03-01", true, "2026-03-31"))).isEmpty());
}

TEST_F(Registers, BookRules)
{
    const World &w = world();
    sql("update app_settings set slot_rules = '{}'");
    signInAs(w.sysadmin);
    const reservation_book::SlotSettings defaults = reservation_book::SlotSettings::decode(std::nullopt);
    EXPECT_EQ(resultOf(cloud.management().slotRules()), defaults);

    reservation_book::SlotSettings custom = defaults.copyWith({{account("250101", 6), 2}});
    custom.all.size = 30;
    const ManagementCalls::SlotRules read = resultOf(cloud.management().slotRulesCopy());
    const ManagementCalls::SlotRulesSave saved = resultOf(cloud.management().setSlotRules(custom, read.version));
    EXPECT_TRUE(saved.saved);
    EXPECT_EQ(saved.held.version, read.version + 1);
    EXPECT_EQ(Repo::instance().setting("slot_rules"), custom.encode());
    EXPECT_EQ(resultOf(cloud.management().slotRules()), custom);

    // A second screen saves over the copy it read before: nothing changes,
    // and it is answered with the rules held.
    reservation_book::SlotSettings other = defaults;
    other.all.size = 44;
    const ManagementCalls::SlotRulesSave stale = resultOf(cloud.management().setSlotRules(other, read.version));
    EXPECT_FALSE(stale.saved);
    EXPECT_EQ(stale.held.rules, custom);
    EXPECT_EQ(stale.held.version, read.version + 1);
    EXPECT_EQ(resultOf(cloud.management().slotRules()), custom);
    EXPECT_EQ(Repo::instance().setting("slot_rules"), custom.encode());

    signInAs(w.adminA);
    EXPECT_EQ(failureOfValue(cloud.management().setSlotRules(defaults, read.version + 1)).value_or(""),
              "لا تملك صلاحية هذا الإجراء")
        << "the service's own words";
    sql("update app_settings set slot_rules = '{}'");
}

TEST_F(Registers, BookingFromTheBookAndAClash)
{
    const World &w = world();
    sql(QStringLiteral("insert into account_ranges (id, prefix, from_serial, to_serial, created_at, updated_at, branch_id) "
                       "values ('book-range', '250201', 0, 99, 'x', 'x', '%1') on conflict do nothing")
            .arg(w.b1));
    signInAs(w.br1);
    const QStringList plot{account("250201", 6), account("250201", 7), account("250201", 8)};
    ASSERT_FALSE(
        failureOf(cloud.management().bookAccounts(plot, "  صاحب الدار  ", " 07701234567 ", "home", false, "", 4))
            .has_value());
    EXPECT_EQ(sql(QStringLiteral("select plot_slots, holder, holder_phone, source, branch_id, reserved_on from reserved_accounts "
                                 "where account_no in ('%1', '%2', '%3') order by account_no")
                      .arg(plot[0], plot[1], plot[2])),
              QStringLiteral("4|صاحب الدار|07701234567|book|%1|%2\n1|صاحب الدار|07701234567|book|%1|%2\n"
                             "1|صاحب الدار|07701234567|book|%1|%2")
                  .arg(w.b1, format::todayKey()));
    const auto local = [](const QStringList &numbers) {
        qint64 n = 0;
        for (const QString &a : numbers)
            n += Repo::instance().sum("SELECT COUNT(*) FROM reserved_accounts WHERE account_no = ? AND synced = 1", {a});
        return n;
    };
    EXPECT_EQ(local(plot), 3) << "on the book at once, as synchronised rows";

    const QString spare = account("250201", 9);
    ASSERT_FALSE(failureOf(cloud.management().bookAccounts({spare}, "x", "", "home", false, plot[0], 4)).has_value());
    EXPECT_EQ(sql(QStringLiteral("select plot_slots, parent from reserved_accounts where account_no = '%1'").arg(spare)),
              "1|" + plot[0]);

    // Another device took one of the numbers meanwhile.
    const QString taken = account("250201", 20);
    sql(QStringLiteral("insert into reserved_accounts (id, account_no, source, holder, reserved_on, created_at, updated_at, "
                       "branch_id) values ('other-device', '%1', 'book', 'z', '2026-03-05', 'x', 'x', '%2')")
            .arg(taken, w.b1));
    const QString fresh = account("250201", 3);
    EXPECT_EQ(failureOf(cloud.management().bookAccounts({fresh, taken}, "y", "", "home", false, "", 2)).value_or(""),
              QStringLiteral("حُجز أحد هذه الحسابات قبل لحظات من جهاز آخر\nاقترح الحسابات من جديد"));
    EXPECT_EQ(sql(QStringLiteral("select count(*) from reserved_accounts where account_no = '%1'").arg(fresh)), "0");
    EXPECT_EQ(local({fresh}), 0) << "none of the refused rows is stored";
    EXPECT_EQ(local({taken}), 1) << "the other device's reservation was pulled before the error";

    // The service's refusal of a number outside the branch's registers
    // reaches the user word for word, and nothing is stored.
    const QString elsewhere = account("250299", 6);
    EXPECT_EQ(failureOf(cloud.management().bookAccounts({elsewhere}, "y", "", "home", false, "", 1)).value_or(""),
              QStringLiteral("الحساب غير موجود في سجلات ح.ط لفرعك"));
    EXPECT_EQ(failureOf(cloud.management().bookAccounts({QStringLiteral("250201000")}, "y", "", "home", false, "", 1))
                  .value_or(""),
              QStringLiteral("رقم الحساب غير صحيح — تأكّد من أرقامه"));
    EXPECT_EQ(local({elsewhere}), 0);
}

// A register with more starred accounts than one call carries goes up in
// parts under one upload: the summary counts every part and the screen hears
// how far it is. When a later part is refused, the text says what stays
// reserved, and the branch's ranges are left as they were.
TEST_F(Registers, ABigRegisterGoesUpInParts)
{
    const World &w = world();
    signInAs(w.sysadmin);
    cloud.management().setAccountsPerCall(2);
    registry::RegisterFile big = fileOf("250301", {1, 2, 3, 4, 5, 6, 7});
    for (int s : {1, 2, 3, 4, 5})
        big.starred.insert(account("250301", s));
    QList<std::pair<qint64, qint64>> heard;
    const QJsonObject r =
        resultOf(cloud.management().uploadRegister(w.b1, big, "كبير.xlsx", false, [&](qint64 sent, qint64 all) {
            heard.append({sent, all});
        }));
    EXPECT_EQ(std::tuple(member(r, "numbers"), member(r, "ranges"), member(r, "starred"), member(r, "reserved_new")),
              std::tuple(7, 1, 5, 5));
    EXPECT_EQ(heard, (QList<std::pair<qint64, qint64>>{{2, 5}, {4, 5}, {5, 5}}));
    EXPECT_EQ(sql("select count(*) from reserved_accounts where source = 'upload' and account_no like '250301%'"), "5");
    EXPECT_EQ(sql("select count(*) from private.uploads where summary is null"), "0") << "the upload has ended";

    // The next file loses its right after its first part.
    registry::RegisterFile next = fileOf("250302", {1, 2, 3, 4, 5});
    for (int s : {1, 2, 3, 4, 5})
        next.starred.insert(account("250302", s));
    const QString demote = "update accounts set role = 'director' where username = '" + w.sysadmin.username + "'";
    const auto failure =
        failureOfValue(cloud.management().uploadRegister(w.b1, next, "ب.xlsx", false, [&](qint64 sent, qint64) {
            if (sent == 2)
                sql(demote);
        }));
    sql("update accounts set role = 'sysadmin' where username = '" + w.sysadmin.username + "'");
    EXPECT_EQ(failure.value_or(""), "لا تملك صلاحية هذا الإجراء — توقّف الرفع بعد حجز 2 من 5 حساب منجّم؛ تبقى هذه "
                                     "محجوزة، ولم تتغيّر مديات الفرع — ارفع الملف من جديد لإكماله");
    EXPECT_EQ(sql("select count(*) from reserved_accounts where source = 'upload' and account_no like '250302%'"), "2");
    EXPECT_EQ(sql("select count(*) from account_ranges where prefix = '250302' and not deleted"), "0");

    // Sent again, it goes through: what the first try reserved is not new.
    const QJsonObject again = resultOf(cloud.management().uploadRegister(w.b1, next, "ب.xlsx", false));
    EXPECT_EQ(std::tuple(member(again, "starred"), member(again, "reserved_new")), std::tuple(5, 3));
    EXPECT_EQ(sql("select count(*) from account_ranges where prefix = '250302' and not deleted"), "1");
}


// Two uploads of one branch's register, the second sent 150 ms after the
// first is at work, four times: the branch ends with the ranges of one
// upload, the later one, and the earlier caller has its own summary or is
// told that another upload came after it.
TEST_F(Registers, TwoUploadsOfOneBranchAtOnceLeaveTheRangesOfTheLaterOne)
{
    const World &w = world();
    signInAs(w.sysadmin);
    for (int run = 0; run < 4; ++run) {
        const QString prefix = QStringLiteral("25060") + QString::number(run);
        registry::RegisterFile a;
        for (int s = 1; s <= 99999; ++s)
            a.accounts.append(account(prefix, s));
        for (int s = 1; s <= 20000; ++s)
            a.starred.insert(account(prefix, s * 4));
        QList<int> serials;
        for (int s = 1; s <= 300; ++s)
            serials.append(s);
        const registry::RegisterFile b = fileOf(prefix, serials);
        std::optional<QString> first, second; // each answer: its summary's ranges, or the refusal
        int ended = 0;
        const auto send = [](Cloud *c, QString branch, registry::RegisterFile f, std::optional<QString> *out,
                             int *ended) -> QCoro::Task<> {
            try {
                auto call = c->management().uploadRegister(branch, std::move(f), QStringLiteral("r.xlsx"), false);
                const QJsonObject r = co_await std::move(call);
                *out = QString::number(r.value(QStringLiteral("ranges")).toInt());
            } catch (const RepoError &e) {
                *out = e.message();
            }
            ++*ended;
        };
        send(&cloud, w.b2, a, &first, &ended);
        // The second goes once the first is at work on the server (it holds
        // the branch's upload lock) or has ended: on a busy machine 150 ms may
        // not see the first one's request leave, and then the second would
        // rightly be the earlier.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (ended == 0 && sql("select count(*) from pg_locks where locktype = 'advisory' and granted") == "0")
                return;
            poll.stop();
            QTimer::singleShot(150, [&] { send(&cloud, w.b2, b, &second, &ended); });
        });
        poll.start(10);
        ASSERT_TRUE(testing_support::waitUntil([&] { return ended == 2; }, 120000)) << run;
        const QString ranges = sql("select string_agg(from_serial || '-' || to_serial, ',') from account_ranges where "
                                   "branch_id = '" + w.b2 + "' and prefix = '" + prefix + "' and not deleted");
        // A second one that waited past the server's lock time is told the
        // first is still running, and changes nothing.
        if (second && second->contains(QStringLiteral("يجري الآن رفع آخر لبيانات هذا الفرع"))) {
            EXPECT_EQ(ranges, "1-99999") << run;
            EXPECT_EQ(first.value_or(""), "1") << run;
            continue;
        }
        EXPECT_EQ(ranges, "1-300") << run;
        EXPECT_EQ(second.value_or(""), "1") << run;
        EXPECT_TRUE(first == QStringLiteral("1")
                    || first->contains(QStringLiteral("بدأ بعد هذا الملف رفع ملف آخر للسجل نفسه في هذا الفرع")))
            << run << ": " << first->toStdString();
    }
}

// A register of 100,000 runs (accounts every other serial, two registers)
// goes up in parts and is the branch's after the last call, with one
// history row of its true counts.
TEST_F(Registers, ARegisterOfAHundredThousandRunsGoesUpWhole)
{
    const World &w = world();
    signInAs(w.sysadmin);
    registry::RegisterFile gaps;
    for (const char *prefix : {"250710", "250711"})
        for (int s = 0; s < 100000; s += 2)
            gaps.accounts.append(account(prefix, s));
    for (int s = 0; s < 60; s += 2)
        gaps.starred.insert(account("250711", s));
    const QJsonObject r = resultOf(cloud.management().uploadRegister(w.b1, gaps, "فجوات.xlsx", false));
    EXPECT_EQ(std::tuple(member(r, "numbers"), member(r, "ranges"), member(r, "starred"), member(r, "reserved_new")),
              std::tuple(100000, 100000, 30, 30));
    EXPECT_EQ(sql("select count(*) from account_ranges where prefix in ('250710', '250711') and not deleted"),
              "100000");
    EXPECT_EQ(
        sql("select count(*) || ' ' || min(summary->>'ranges') from account_uploads where file_name = 'فجوات.xlsx'"),
        "1 100000");
}

// An upload cut before its last call leaves the branch's ranges as they
// were; it is listed with what it holds, and the next upload of the file
// takes it over (its stored parts are not counted twice) or it is
// released, which withdraws its reservations.
TEST_F(Registers, AnUploadCutHalfWayIsListedTakenOverOrReleased)
{
    const World &w = world();
    signInAs(w.sysadmin);
    cloud.management().setAccountsPerCall(2);
    cloud.management().setRangesPerCall(2);
    registry::RegisterFile file = fileOf("250720", {1, 3, 5, 7, 9});
    for (int s : {1, 3, 5})
        file.starred.insert(account("250720", s));
    const QString demote = "update accounts set role = 'director' where username = '" + w.sysadmin.username + "'";
    const auto cutAfterFirst = [&](qint64 sent, qint64) {
        if (sent == 2)
            sql(demote);
    };
    const auto restore = [&] {
        sql("update accounts set role = 'sysadmin' where username = '" + w.sysadmin.username + "'");
    };
    EXPECT_TRUE(failureOfValue(cloud.management().uploadRegister(w.b1, file, "قطع.xlsx", false, cutAfterFirst)).has_value());
    restore();
    EXPECT_EQ(sql("select count(*) from account_ranges where prefix = '250720' and not deleted"), "0")
        << "the ranges of a cut upload are not live";
    // The branch's uploads left half-way, of this test's files.
    const auto halfwayOf = [&](const QString &file) {
        QList<ManagementCalls::HalfwayUpload> mine;
        for (const ManagementCalls::HalfwayUpload &h : resultOf(cloud.management().halfwayUploads(w.b1)))
            if (h.fileName == file)
                mine.append(h);
        return mine;
    };
    QList<ManagementCalls::HalfwayUpload> halfway = halfwayOf(QStringLiteral("قطع.xlsx"));
    ASSERT_EQ(halfway.size(), 1);
    EXPECT_EQ(std::tuple(halfway[0].fileName, halfway[0].report, halfway[0].parts, halfway[0].held, halfway[0].ranges),
              std::tuple(QStringLiteral("قطع.xlsx"), false, qint64(1), qint64(2), qint64(2)));

    // Taken over: the first part is answered as stored, the counts are true.
    const QJsonObject r = resultOf(cloud.management().uploadRegister(w.b1, file, "قطع.xlsx", false, {}, halfway[0].upload));
    EXPECT_EQ(std::tuple(member(r, "numbers"), member(r, "ranges"), member(r, "starred"), member(r, "reserved_new")),
              std::tuple(5, 5, 3, 3));
    EXPECT_EQ(sql("select count(*) from account_ranges where prefix = '250720' and not deleted"), "5");
    EXPECT_TRUE(halfwayOf(QStringLiteral("قطع.xlsx")).isEmpty());

    // Released: what it reserved is withdrawn, nothing of it stays.
    registry::RegisterFile other = fileOf("250721", {1, 2, 3, 4, 5});
    for (int s : {1, 2, 3, 4, 5})
        other.starred.insert(account("250721", s));
    EXPECT_TRUE(failureOfValue(cloud.management().uploadRegister(w.b1, other, "آخر.xlsx", false, cutAfterFirst)).has_value());
    restore();
    halfway = halfwayOf(QStringLiteral("آخر.xlsx"));
    ASSERT_EQ(halfway.size(), 1);
    EXPECT_EQ(resultOf(cloud.management().releaseUpload(halfway[0], w.b1)), 2);
    EXPECT_EQ(sql("select count(*) from reserved_accounts where account_no like '250721%' and not deleted"), "0");
    EXPECT_TRUE(halfwayOf(QStringLiteral("آخر.xlsx")).isEmpty());
}

// A register of more ranges than one upload takes is refused before
// anything is sent, with what to do; so is one of 500,000 stray numbers.
TEST_F(Registers, ARegisterOfTooManyRangesIsRefusedBeforeItIsSent)
{
    const World &w = world();
    signInAs(w.sysadmin);
    const QString before = sql("select count(*) from account_uploads");
    EXPECT_TRUE(ManagementCalls::tooManyRanges(100001).contains(QStringLiteral("قسّم الملف حسب السجل")));
    registry::RegisterFile strays = fileOf("250701", {1, 2, 3});
    for (int p = 0; p < 50000; ++p)
        for (int s = 0; s < 10; ++s)
            strays.accounts.append(account(QStringLiteral("3%1").arg(p, 5, 10, QLatin1Char('0')), s));
    const qsizetype many = strays.ranges().size();
    EXPECT_GT(many, 400000);
    EXPECT_EQ(failureOfValue(cloud.management().uploadRegister(w.b1, strays, "شاردة.xlsx", false)).value_or(""),
              ManagementCalls::tooManyRanges(many));
    EXPECT_EQ(sql("select count(*) from account_uploads"), before) << "nothing was sent";
}

// A report 01 bigger than one call goes up in parts: the summary counts
// every part and the page hears how far it is; when a later part is
// refused, the text says what stays reserved.
TEST_F(Registers, ABigReportGoesUpInParts)
{
    const World &w = world();
    signInAs(w.sysadmin);
    resultOf(cloud.management().uploadRegister(w.b3, fileOf("250801", {1, 2, 3, 4, 5, 6, 7, 8}), "سجل.xlsx", false));
    cloud.management().setAccountsPerCall(3);
    registry::RegisterFile report;
    report.accounts = {account("250801", 1), account("250801", 2), account("250801", 3), account("250901", 1),
                       account("250801", 4), account("250801", 5), account("250801", 6)};
    QList<std::pair<qint64, qint64>> heard;
    const QJsonObject r =
        resultOf(cloud.management().uploadReserved(w.b3, report, "01.xlsx", false, [&](qint64 sent, qint64 all) {
            heard.append({sent, all});
        }));
    EXPECT_EQ(std::tuple(member(r, "listed"), member(r, "inside"), member(r, "outside"), member(r, "reserved_new")),
              std::tuple(7, 6, 1, 6));
    EXPECT_EQ(r.value("outside_sample").toArray(), (QJsonArray{account("250901", 1)}));
    EXPECT_EQ(heard, (QList<std::pair<qint64, qint64>>{{3, 7}, {6, 7}, {7, 7}}));
    EXPECT_EQ(sql("select count(*) from account_uploads where file_name = '01.xlsx'"), "1");

    // The next report loses its right after its first part.
    registry::RegisterFile next;
    next.accounts = {account("250801", 7), account("250801", 8), account("250901", 2), account("250901", 3)};
    const QString demote = "update accounts set role = 'director' where username = '" + w.sysadmin.username + "'";
    const auto failure =
        failureOfValue(cloud.management().uploadReserved(w.b3, next, "ب.xlsx", false, [&](qint64 sent, qint64) {
            if (sent == 3)
                sql(demote);
        }));
    sql("update accounts set role = 'sysadmin' where username = '" + w.sysadmin.username + "'");
    EXPECT_EQ(failure.value_or(""), "لا تملك صلاحية هذا الإجراء — توقّف الرفع بعد 3 من 4 حساب في التقرير؛ ما حُجز منها "
                                     "يبقى محجوزاً — ارفع التقرير من جديد لإكماله");
    EXPECT_EQ(sql("select count(*) from reserved_accounts where account_no in ('" + account("250801", 7) + "', '" +
                  account("250801", 8) + "')"),
              "2");
}
