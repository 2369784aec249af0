// Pictures of the management core for looking at (only with VARNOD_SHOTS):
// wide and narrow, light and dark.
#include "management_fixture.h"

#include "ui/frame/loaded_view.h"
#include "ui/management/admin_dashboard.h"
#include "ui/management/dashboard_body.h"
#include "ui/management/shared.h"
#include "ui/management/gov_select.h"
#include "ui/management/holiday_toggle.h"
#include "ui/management/holidays.h"

#include <QDateTime>
#include <QMenu>
#include <QDir>
#include <QTest>

#include "data/store/repo_error.h"

using namespace models;
using namespace ui;
using mgmt::branch;
using mgmt::pendingDay;
using mgmt::sums;

namespace {

// Six branches whose figures fall step by step, so the bars and the ranking differ visibly: this
// month's collection runs from 34,000,000 for b0 down to 34,000,000 - 5 * 6,000,000 = 4,000,000
// for b5, the electronic part from 2,500,000 to 1,000,000. The fifth name is long on purpose of
// layout, to show how narrow widths cope.
AdminOverview picture()
{
    const QString month = AdminOverview::currentMonth();
    AdminOverview o;
    const QStringList names{QStringLiteral("فرع مبيعات العمارة"), QStringLiteral("فرع مبيعات المجر"),
                            QStringLiteral("فرع مبيعات الزبير"), QStringLiteral("فرع مبيعات أبي الخصيب"),
                            QStringLiteral("فرع مبيعات الكحلاء الجديدة والمناطق المحيطة بها"), QStringLiteral("فرع مبيعات الرفاعي")};
    // Paired with the names by index, so both lists must keep the same length.
    const QStringList govs{QStringLiteral("ميسان"), QStringLiteral("ميسان"), QStringLiteral("البصرة"),
                           QStringLiteral("البصرة"), QStringLiteral("ميسان"), QStringLiteral("ذي قار")};
    for (int i = 0; i < names.size(); ++i) {
        const QString id = QStringLiteral("b%1").arg(i);
        o.branches << branch(id, govs[i], 40000000, names[i]);
        o.collection[id][month] = sums(34000000 - i * 6000000);
        o.collection[id][QStringLiteral("2026-01")] = sums(30000000);
        o.electronic[id][month] = sums(2500000 - i * 300000);
    }
    // The ids here and in the overrun months must be among b0 to b5 made above, or the entries
    // would belong to no branch in the picture.
    o.pending << pendingDay(QStringLiteral("b0"), Channel::cash, 1250000, 7)
              << pendingDay(QStringLiteral("b1"), Channel::cash, 640000, 3)
              << pendingDay(QStringLiteral("b2"), Channel::eReaders, 88000, 6)
              << pendingDay(QStringLiteral("b3"), Channel::overruns, 120000, 5);
    o.overrunMonths << mgmt::overrunMonth(QStringLiteral("b0"), month, TransferScope::overruns, 900000, 150000)
                    << mgmt::overrunMonth(QStringLiteral("b2"), month, TransferScope::eOverruns, 300000, 0);
    Notice n;
    n.title = QStringLiteral("اجتماع");
    o.notices << n << n;
    Holiday h;
    h.id = QStringLiteral("h");
    // Starts today, so the holiday is under way whenever the pictures are taken.
    h.dateFrom = QDateTime::currentDateTime().date();
    h.days = 3;
    h.note = QStringLiteral("عيد الأضحى");
    o.holiday = h;
    return o;
}

} // namespace

class Shots : public ScreenTest
{
protected:
    // GTEST_SKIP returns from here before the base fixture has set anything up. The test body is
    // then not run, but gtest still calls TearDown.
    void SetUp() override
    {
        if (!shotsWanted())
            GTEST_SKIP() << "pictures only with VARNOD_SHOTS";
        ScreenTest::SetUp();
        // The clock counts microseconds, hence the factor on milliseconds. It is set to the real
        // time because picture() dates its holiday by the system's date.
        clock->set(QDateTime::currentMSecsSinceEpoch() * 1000);
    }
};

// Two roles, two widths, two looks and three modes make 24 dashboards. The ordinary mode adds the
// holiday dialog for the admin and the governorate menu for the director.
TEST_F(Shots, Dashboards)
{
    // The first text goes into the picture's name, the second into the "admin_mode" setting; they
    // differ only for the ordinary mode.
    const std::pair<const char *, const char *> modes[] = {{"ordinary", ""}, {"electronic", "electronic"}, {"overruns", "overruns"}};
    for (const char *who : {"admin", "director"})
        for (int width : {1360, 420})
            for (bool dark : {false, true})
                for (const auto &[label, stored] : modes) {
                    role(QString::fromLatin1(who), QStringLiteral("ميسان"));
                    set(QStringLiteral("admin_mode"), QString::fromLatin1(stored));
                    applyLook(dark);
                    window(width, 1500);
                    AdminOverview o = picture();
                    if (QLatin1String(who) == QLatin1String("director"))
                        o.holiday.reset();
                    // A lambda coroutine reaches its captures through the closure object, not
                    // through its own frame, so the loader takes a local copy and returns that.
                    // Capturing by value also keeps the data apart from the loop's variable.
                    auto *d = new AdminDashboard([o]() -> QCoro::Task<AdminOverview> {
                        AdminOverview copy = o;
                        co_return copy;
                    }, m_window.get());
                    hold(d);
                    // The body is null until the loader's result has arrived, and the steps below
                    // dereference it.
                    ASSERT_TRUE(mgmt::waitFor([d] { return d->body() != nullptr; }));
                    QTest::qWait(50);
                    // The two-text arg() fills %1 and %2 in one pass, leaving %3 for the width and
                    // %4 for the look, as in dashboard_admin_ordinary_1360_light.
                    shot(m_window.get(), QStringLiteral("dashboard_%1_%2_%3_%4")
                                             .arg(QLatin1String(who), QLatin1String(label))
                                             .arg(width)
                                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
                    if (QLatin1String(label) == QLatin1String("ordinary") && QLatin1String(who) == QLatin1String("admin")) {
                        // picture() comes with a holiday under way; it is cleared so that
                        // switchOn() starts from the off state and brings up the dialog.
                        d->body()->hero()->toggle()->setHoliday(std::nullopt);
                        d->body()->hero()->toggle()->switchOn();
                        QTest::qWait(100);
                        shot(m_window.get(), QStringLiteral("toggle_dialog_%1_%2").arg(width).arg(dark ? "dark" : "light"));
                    }
                    if (QLatin1String(label) == QLatin1String("ordinary") && QLatin1String(who) == QLatin1String("director")) {
                        QMenu *menu = d->body()->topPanel()->menu()->openMenu();
                        QTest::qWait(100);
                        if (menu)
                            shot(menu, QStringLiteral("gov_menu_%1").arg(dark ? "dark" : "light"));
                        if (menu)
                            menu->close();
                    }
                    // Takes the dashboard down with its window before the next pass changes role,
                    // mode and look, so the old one doesn't react to them.
                    m_window.reset();
                }
}

TEST_F(Shots, LoadingAndFailure)
{
    role(QStringLiteral("admin"), QStringLiteral("ميسان"));
    for (bool dark : {false, true}) {
        applyLook(dark);
        window(1000, 600);
        // The co_return is never reached, but it makes the lambda a coroutine. Without it the
        // error would be thrown at the call itself instead of arriving through the task, as a
        // failed load does.
        auto *d = new AdminDashboard([]() -> QCoro::Task<AdminOverview> {
            throw RepoError(QStringLiteral("لا يوجد اتصال بالخادم"));
            co_return AdminOverview{};
        }, m_window.get());
        hold(d);
        ASSERT_TRUE(mgmt::waitFor([d] { return d->view()->state() == LoadedView::State::Failed; }));
        shot(m_window.get(), QStringLiteral("dashboard_failed_%1").arg(dark ? "dark" : "light"));
        m_window.reset();
    }
}

// The holidays page and the alert editor read the stand-in.
class LiveShots : public LiveTest
{
protected:
    // Skips before LiveTest::SetUp, so an ordinary run does none of the live fixture's
    // preparation.
    void SetUp() override
    {
        if (!ScreenTestShots())
            GTEST_SKIP() << "pictures only with VARNOD_SHOTS";
        LiveTest::SetUp();
        clock->set(QDateTime::currentMSecsSinceEpoch() * 1000);
    }
    static bool ScreenTestShots() { return ScreenTestShot::wanted(); }
};

TEST_F(LiveShots, HolidaysAndAlertDays)
{
    startReal();
    const admintest::World &w = world();
    ASSERT_TRUE(w.error.isEmpty());
    // One holiday of each kind, dated from the server's own current_date so the kinds hold on any
    // day. Three days from yesterday cover today and tomorrow; two days from 40 days ago are over
    // and have no note; the one in 9 days is still to come and names no governorate.
    sql(QStringLiteral("delete from holidays;"
                       "insert into holidays (date_from, days, note, governorate) values "
                       "(to_char(current_date - 1, 'YYYY-MM-DD'), 3, 'عيد الأضحى المبارك', 'ميسان'),"
                       "(to_char(current_date - 40, 'YYYY-MM-DD'), 2, '', 'ميسان'),"
                       "(to_char(current_date + 9, 'YYYY-MM-DD'), 1, 'يوم الشهيد', null);"));
    signInAs(w.adminA);
    for (int width : {1360, 420})
        for (bool dark : {false, true}) {
            applyLook(dark);
            const QString tag = QStringLiteral("%1_%2").arg(width).arg(dark ? "dark" : "light");
            window(width, 860);
            auto *page = new HolidaysPage(m_window.get());
            hold(page);
            ASSERT_TRUE(mgmt::waitFor([&] { return page->view()->state() == LoadedView::State::Data; }));
            shot(m_window.get(), QStringLiteral("holidays_") + tag);
            page->add();
            QTest::qWait(150);
            shot(m_window.get(), QStringLiteral("holidays_add_") + tag);
            m_window.reset();
            window(width, 700);
            // The editor needs only a widget to belong to, so a bare one stands in for the page.
            auto *host = new QWidget(m_window.get());
            hold(host);
            admin_home::editLateDays(host);
            // The dialog is looked up in the window, and the wait covers the time until it
            // appears.
            ASSERT_TRUE(mgmt::waitFor([&] { return mgmt::openDialog(m_window.get()) != nullptr; }));
            shot(m_window.get(), QStringLiteral("alert_days_") + tag);
            m_window.reset();
        }
    // The rows live on the server and would outlast this test, so they are removed for whatever
    // runs next.
    sql(QStringLiteral("delete from holidays;"));
}
