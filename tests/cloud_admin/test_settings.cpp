// Limits, holidays, cycles and the booking switch against the local backend.
#include "admin_world.h"

using namespace admintest;
using namespace models;

namespace {

std::tuple<qint64, qint64, qint64, qint64> four(const AdminLimits &l)
{
    return {l.pctGood, l.pctMin, l.warnDays, l.lateDays};
}

} // namespace

class Settings : public AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        startReal();
        ASSERT_TRUE(world().error.isEmpty()) << world().error.toStdString();
    }
};

TEST_F(Settings, LimitsFallFromTheGovernorateToTheSystemToTheDefaults)
{
    const World &w = world();
    signInAs(w.adminA);
    sql("delete from gov_settings; update app_settings set pct_good = 80, pct_min = 60, warn_days = 3, late_days = 4;");
    using L = std::tuple<qint64, qint64, qint64, qint64>;

    EXPECT_EQ(four(resultOf(cloud.management().limitsFor("ميسان"))), L(80, 60, 3, 4));
    sql("update app_settings set pct_good = 85, pct_min = 65, warn_days = 2, late_days = 5;");
    EXPECT_EQ(four(resultOf(cloud.management().limitsFor("ميسان"))), L(85, 65, 2, 5)) << "the system's limits";
    sql("insert into gov_settings (governorate, pct_good) values ('ميسان', 90);");
    EXPECT_EQ(four(resultOf(cloud.management().limitsFor("ميسان"))), L(90, 60, 3, 4)) << "the governorate's own row";
    EXPECT_EQ(four(resultOf(cloud.management().limits())), L(90, 60, 3, 4)) << "the signed-in governorate";

    // The admin's save goes to its own governorate.
    ASSERT_FALSE(failureOf(cloud.management().setLimits({70, 70, 4, 4})).has_value());
    EXPECT_EQ(sql("select pct_good, pct_min, warn_days, late_days from gov_settings where governorate = 'ميسان'"),
              "70|70|4|4");
    EXPECT_EQ(four(resultOf(cloud.management().limits())), L(70, 70, 4, 4));

    signInAs(w.director);
    sql("insert into gov_settings (governorate, pct_good, pct_min) values ('البصرة', 75, 50);");
    const QMap<QString, AdminLimits> all = resultOf(cloud.management().allLimits());
    EXPECT_EQ(all.keys(), (QStringList{"البصرة", "ميسان"}));
    EXPECT_EQ(four(all.value("البصرة")), L(75, 50, 3, 4));

    // Without any row: the built-in defaults.
    sql("delete from gov_settings; delete from app_settings;");
    EXPECT_EQ(four(resultOf(cloud.management().limitsFor("ميسان"))), L(80, 60, 3, 4));
    sql("insert into app_settings (id) values (1);");
}

TEST_F(Settings, HolidaysOfTheGovernorateAndOfAll)
{
    const World &w = world();
    sql("update holidays set deleted = true;");
    signInAs(w.adminA);
    ASSERT_FALSE(failureOf(cloud.management().addHoliday(QDate(2026, 4, 1), 1, "  عطلة ميسان  ")).has_value());
    signInAs(w.adminB);
    ASSERT_FALSE(failureOf(cloud.management().addHoliday(QDate(2026, 4, 2), 60, "عطلة البصرة")).has_value());
    signInAs(w.sysadmin);
    ASSERT_FALSE(failureOf(cloud.management().addHoliday(QDate(2026, 4, 3), 2, "عطلة عامة")).has_value());
    EXPECT_EQ(sql("select note, days, coalesce(governorate, '-') from holidays where not deleted order by date_from"),
              "عطلة ميسان|1|ميسان\nعطلة البصرة|60|البصرة\nعطلة عامة|2|-");

    const auto notes = [](const QList<Holiday> &list) {
        QStringList out;
        for (const Holiday &h : list)
            out.append(h.note);
        return out;
    };
    Repo::instance().saveSettings({{"governorate", ""}});
    EXPECT_EQ(notes(resultOf(cloud.management().holidays(QStringLiteral("ميسان")))),
              (QStringList{"عطلة عامة", "عطلة ميسان"}));
    EXPECT_EQ(notes(resultOf(cloud.management().holidays(QStringLiteral("ميسان"), true))),
              (QStringList{"عطلة عامة", "عطلة البصرة", "عطلة ميسان"}));
    EXPECT_EQ(notes(resultOf(cloud.management().holidays())).size(), 3) << "no governorate in use keeps every row";
    Repo::instance().saveSettings({{"governorate", "البصرة"}});
    EXPECT_EQ(notes(resultOf(cloud.management().holidays())), (QStringList{"عطلة عامة", "عطلة البصرة"}));

    const QList<Holiday> mine = resultOf(cloud.management().holidays(QStringLiteral("ميسان")));
    ASSERT_EQ(mine.size(), 2);
    EXPECT_EQ(mine.last().dateFrom, QDate(2026, 4, 1));
    ASSERT_FALSE(failureOf(cloud.management().removeHoliday(mine.last().id)).has_value());
    EXPECT_EQ(sql(QStringLiteral("select deleted from holidays where id = '%1'").arg(mine.last().id)), "t") << "kept, withdrawn";
    EXPECT_EQ(notes(resultOf(cloud.management().holidays(QStringLiteral("ميسان")))), QStringList{"عطلة عامة"});
}

TEST_F(Settings, MonthlyCycleAndBookingSwitch)
{
    const World &w = world();
    signInAs(w.adminA);
    ASSERT_FALSE(failureOf(cloud.management().setMonthlyCycle(w.b1, 250000000)).has_value());
    qint64 cycle = -1;
    for (const BranchInfo &b : resultOf(cloud.management().branches()))
        if (b.id == w.b1)
            cycle = b.monthlyCycle;
    EXPECT_EQ(cycle, 250000000);
    // Another governorate's branch is refused by the service.
    EXPECT_EQ(failureOf(cloud.management().setMonthlyCycle(w.b3, 1)).value_or(""),
              QStringLiteral("تعذّر حفظ الدورة الشهرية — تأكّد من الإنترنت"));

    signInAs(w.br2);
    ASSERT_FALSE(failureOf(cloud.management().setBookingRequired(true)).has_value());
    EXPECT_EQ(Repo::instance().setting("booking_required"), "1");
    EXPECT_EQ(sql(QStringLiteral("select booking_required from branches where id = '%1'").arg(w.b2)), "t");
    ASSERT_FALSE(failureOf(cloud.management().setBookingRequired(false)).has_value());
    EXPECT_EQ(Repo::instance().setting("booking_required"), "0");
    // A refusal leaves the setting alone.
    signInAs(w.adminA);
    Repo::instance().saveSettings({{"booking_required", "0"}});
    EXPECT_EQ(failureOf(cloud.management().setBookingRequired(true)).value_or(""),
              QStringLiteral("تعذّر الحفظ — تأكّد من الإنترنت"));
    EXPECT_EQ(Repo::instance().setting("booking_required"), "0");
}
