// Notices from the management to the branches and back, against the local
// backend.
#include "admin_world.h"
#include "wait_for.h"

#include <QJsonDocument>
#include <QSignalSpy>

using namespace admintest;
using namespace models;

namespace {

QStringList titles(const QList<Notice> &list)
{
    QStringList out;
    for (const Notice &n : list)
        out.append(n.title);
    return out;
}

} // namespace

// Runs its tests against the real local backend. The ASSERT in SetUp matters: after a fatal
// failure there googletest skips the test body, so the tests use world() without looking at its
// error themselves.
class Notices : public AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        startReal();
        ASSERT_TRUE(world().error.isEmpty()) << world().error.toStdString();
    }
};

TEST_F(Notices, WarningText)
{
    PendingDay cash;
    cash.channel = Channel::cash;
    cash.day = "2026-03-05";
    cash.amount = 1250000;
    PendingDay costs;
    costs.channel = Channel::eOverrunCosts;
    costs.day = "2026-03-07";
    costs.amount = 3000;
    const QString head = QStringLiteral("لديكم مبالغ مستلمة متأخرة عن الترحيل:");
    const QString tail =
        QStringLiteral("يرجى ترحيلها خلال يومي دوام: اليوم والذي يليه مباشرة، وإلا يُستدعى أمين الصندوق لتقديم أسباب التأخير.");
    // 2026-03-05 is a Thursday and 2026-03-07 a Saturday. Each bullet has the weekday's name, the
    // day with slashes, the channel's label and the amount with separators, so 1250000 reads
    // 1,250,000.
    EXPECT_EQ(ManagementCalls::warningBody({cash, costs}),
              head + "\n" + QStringLiteral("• الخميس 2026/03/05 — الجباية اليومية: 1,250,000 د.ع") + "\n" +
                  QStringLiteral("• السبت 2026/03/07 — كلف التجاوزات الإلكترونية: 3,000 د.ع") + "\n" + tail);
    // With no days the list between head and tail is an empty text, but the line breaks on both
    // sides of it stay, hence two in a row.
    EXPECT_EQ(ManagementCalls::warningBody({}), head + "\n\n" + tail);
}

// Follows notices from the management to the branch's cache in one run. The steps depend on each
// other: the notices sent first are the ones the branch reads later, and a mode setting switched
// on the way has to be put back before the next step.
TEST_F(Notices, SentWithdrawnEscalatedAndRead)
{
    const World &w = world();
    signInAs(w.adminA);
    ASSERT_FALSE(
        failureOf(cloud.management().sendNotice("  نص التبليغ  ", w.b1, NoticeKind::general, "  تبليغ للعمارة  "))
            .has_value());
    ASSERT_FALSE(
        failureOf(cloud.management().sendNotice("", std::nullopt, NoticeKind::report, "طلب تقرير للجميع")).has_value());
    // The last argument files the notice under the violations mode; management and branch then see
    // it only with their own mode set to "overruns".
    ASSERT_FALSE(
        failureOf(cloud.management().sendNotice("", w.b1, NoticeKind::general, "تبليغ التجاوزات", true)).has_value());
    // The list of sent notices is newest first, so this one, sent last, is the sent.first() that
    // gets withdrawn below.
    ASSERT_FALSE(failureOf(cloud.management().sendNotice("", w.b1, NoticeKind::late, "تبليغ يُسحب")).has_value());
    EXPECT_EQ(sql("select body from notices where title = 'تبليغ للعمارة'"), "نص التبليغ");

    QList<Notice> sent = resultOf(cloud.management().sentNotices());
    // Only the first three are compared, so older rows in the database do not matter. Four were
    // sent; the third belongs to the other mode and is left out, which gives the order four, two,
    // one.
    EXPECT_EQ(titles(sent).mid(0, 3), (QStringList{"تبليغ يُسحب", "طلب تقرير للجميع", "تبليغ للعمارة"}));
    EXPECT_FALSE(titles(sent).contains("تبليغ التجاوزات"));
    ASSERT_FALSE(failureOf(cloud.management().withdrawNotice(sent.first().id)).has_value());
    EXPECT_EQ(sql(QStringLiteral("select deleted from notices where id = '%1'").arg(sent.first().id)), "t");
    EXPECT_FALSE(titles(resultOf(cloud.management().sentNotices())).contains("تبليغ يُسحب"));
    Repo::instance().saveSettings({{"admin_mode", "overruns"}});
    EXPECT_EQ(titles(resultOf(cloud.management().sentNotices())), QStringList{"تبليغ التجاوزات"});
    // The summons below is looked for with sentNotices(), which goes by this mode, so the default
    // must be back first.
    Repo::instance().saveSettings({{"admin_mode", ""}});

    // A warning left unanswered past its two working days draws a summons.
    sql(QStringLiteral("insert into sheets (id, channel, date, status, created_at, updated_at, branch_id) values "
                       "('ns1', 'cash', '2026-01-04', 'open', 'x', 'x', '%1');"
                       "insert into reader_rows (id, sheet_id, reader_name, home_amount, created_at, updated_at, branch_id) "
                       "values ('nr1', 'ns1', 'x', 999, 'x', 'x', '%1');").arg(w.b2));
    PendingDay late;
    late.branchId = w.b2;
    late.day = "2026-01-04";
    late.amount = 999;
    ASSERT_FALSE(failureOf(cloud.management().sendWarning(w.b2, {late})).has_value());
    const QString warning = sql("select id from notices where kind = 'warning' order by created_at desc limit 1");
    // (past the row stamp, which keeps a notice's time as sent)
    sql(QStringLiteral("set session_replication_role = replica; update notices set created_at = now() - interval '10 days' where id = '%1'").arg(warning));
    // The warning now counts as ten days old, more than two working days even across a weekend, so
    // this call should create the summons.
    testing_support::waitFor(cloud.escalate());
    testing_support::waitFor(cloud.escalate()); // one summons, however often asked
    // min(kind) lets the kind stand beside the count without grouping; with a count of 1 it is the
    // kind of that single row.
    EXPECT_EQ(sql(QStringLiteral("select count(*), min(kind) from notices where follows = '%1'").arg(warning)), "1|summons");
    bool summoned = false;
    for (const Notice &n : resultOf(cloud.management().sentNotices()))
        summoned = summoned || (n.follows == warning && n.kind == NoticeKind::summons);
    EXPECT_TRUE(summoned);

    // The branch: received, cached, read.
    signInAs(w.br1);
    // refreshNotices() fills the cache; the static notices() and unreadNotices() answer from it
    // and go by branch_mode.
    testing_support::waitFor(cloud.management().refreshNotices());
    EXPECT_TRUE(titles(ManagementCalls::notices()).contains("تبليغ للعمارة"));
    EXPECT_TRUE(titles(ManagementCalls::notices()).contains("طلب تقرير للجميع"));
    EXPECT_FALSE(titles(ManagementCalls::notices()).contains("تبليغ التجاوزات")) << "another mode";
    EXPECT_FALSE(titles(ManagementCalls::notices()).contains("تبليغ يُسحب")) << "withdrawn";
    EXPECT_EQ(ManagementCalls::unreadNotices(), ManagementCalls::notices().size());
    ASSERT_GT(ManagementCalls::unreadNotices(), 0);

    QSignalSpy stored(&Repo::instance(), &Repo::changed);
    testing_support::waitFor(cloud.management().refreshNotices());
    EXPECT_EQ(stored.count(), 0) << "nothing new, nothing stored";

    testing_support::waitFor(cloud.management().markNoticesRead());
    EXPECT_EQ(ManagementCalls::unreadNotices(), 0);
    // Only the notices of the mode in view were opened, so only they reach
    // the server: the management must not see the violations notice read.
    const QString overrunsId = sql("select id from notices where title = 'تبليغ التجاوزات'");
    const QString generalId = sql("select id from notices where title = 'تبليغ للعمارة'");
    const QString readsOf = QStringLiteral("select count(*) from notice_reads where notice_id = '%1' and branch_id = '%2'");
    EXPECT_EQ(sql(readsOf.arg(generalId, w.b1)), "1");
    EXPECT_EQ(sql(readsOf.arg(overrunsId, w.b1)), "0");
    // In the other mode the violations notice is the one counted. Its mark exists only in the
    // cache so far, since the server has no read row for it.
    Repo::instance().saveSettings({{"branch_mode", "overruns"}});
    EXPECT_EQ(ManagementCalls::unreadNotices(), 0) << "marked locally with the rest of the cache";
    Repo::instance().saveSettings({{"branch_mode", ""}});
    // The refresh replaces the cached marks with the server's: the general notice stays read, the
    // violations notice loses its local mark.
    testing_support::waitFor(cloud.management().refreshNotices());
    EXPECT_EQ(ManagementCalls::unreadNotices(), 0) << "read on the server";
    Repo::instance().saveSettings({{"branch_mode", "overruns"}});
    EXPECT_EQ(titles(ManagementCalls::notices()), QStringList{"تبليغ التجاوزات"});
    EXPECT_EQ(ManagementCalls::unreadNotices(), 1) << "the other mode's notice comes back unread until opened";
    testing_support::waitFor(cloud.management().markNoticesRead());
    EXPECT_EQ(sql(readsOf.arg(overrunsId, w.b1)), "1") << "opened in its own mode";

    // Nothing unread: nothing written, nothing sent.
    stored.clear();
    testing_support::waitFor(cloud.management().markNoticesRead());
    EXPECT_EQ(stored.count(), 0);

    // A broken cache is no notices.
    Repo::instance().saveSettings({{"notices_cache", "[{"}});
    // An unfinished JSON text is read as an empty list and not as a failure, and the unread count
    // is then 0 too.
    EXPECT_TRUE(ManagementCalls::notices().isEmpty());
    EXPECT_EQ(ManagementCalls::unreadNotices(), 0);
    Repo::instance().saveSettings({{"branch_mode", ""}});
}

TEST_F(Notices, AnotherDeviceOfTheBranchFindsThemRead)
{
    const World &w = world();
    signInAs(w.adminA);
    ASSERT_FALSE(failureOf(cloud.management().sendNotice("", w.b2, NoticeKind::general, "تبليغ للمجر")).has_value());
    signInAs(w.br2);
    testing_support::waitFor(cloud.management().refreshNotices());
    ASSERT_TRUE(titles(ManagementCalls::notices()).contains("تبليغ للمجر"));
    // A mark already on the server does not stop the others.
    const QString id = sql("select id from notices where title = 'تبليغ للمجر'");
    // Puts one mark in place by hand, so markNoticesRead() has to cope with a pair of notice and
    // branch that already exists among the new ones.
    sql(QStringLiteral("insert into notice_reads (notice_id, branch_id) values ('%1', '%2')").arg(id, w.b2));
    testing_support::waitFor(cloud.management().markNoticesRead());
    // Compares this branch's marks on live ordinary notices with the notices that reach it: its
    // own and those for the whole governorate. A run stopped by the existing mark would leave the
    // first count lower, a doubled mark would raise it.
    EXPECT_EQ(sql(QStringLiteral("select count(*) from notice_reads r join notices n on n.id = r.notice_id "
                                 "where r.branch_id = '%1' and not n.deleted and n.overruns = false")
                      .arg(w.b2)),
              sql(QStringLiteral("select count(*) from notices where not deleted and overruns = false and "
                                 "(branch_id = '%1' or (branch_id is null and governorate = 'ميسان'))")
                      .arg(w.b2)));
    // The other device starts from an empty cache.
    Repo::instance().saveSettings({{"notices_cache", ""}});
    testing_support::waitFor(cloud.management().refreshNotices());
    EXPECT_EQ(ManagementCalls::unreadNotices(), 0);
}
