// The management core against the local stand-in, in the shared world:
// ميسان (العمارة, المجر) under its department, البصرة (الزبير) under the
// other, a director and the program administrator. Dates are seeded from
// the backend's own today, which the program clock follows here.
#include "management_fixture.h"

#include "core/platform/secure_store.h"

#include "ui/frame/app_bar.h"
#include "ui/frame/count_up.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/loaded_view.h"
#include "ui/management/holiday_toggle.h"
#include "ui/management/admin_dashboard.h"
#include "ui/management/dashboard_body.h"
#include "ui/management/dashboard_rank_line.h"
#include "ui/management/dashboard_shortcuts.h"
#include "ui/management/shared.h"
#include "ui/management/holiday_banner.h"
#include "ui/management/holidays.h"
#include "ui/roles/sysadmin_shell.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace models;
using namespace ui;
using namespace ui::dashboard;
using namespace admintest;

// Runs the dashboard, the holidays page and the alert-days form against a real backend, checking
// both the widgets and the rows left in the database. SetUp starts the backend, seeds the shared
// figures once per process, and clears the holidays and saved modes before each test. A test then
// adds its holidays, signs in and opens a screen, in that order, so the first load already sees
// its data. After an action that reloads, settleView() must run before the figures are read. The
// last test uses a scripted server instead, to produce a failed read on demand.
class Live : public LiveTest
{
protected:
    void SetUp() override
    {
        LiveTest::SetUp();
        // The clock takes microseconds, hence milliseconds times 1000. It is set before the
        // backend starts so that ages and holidays are counted from the same day as the seeded
        // rows.
        clock->set(QDateTime::currentMSecsSinceEpoch() * 1000);
        startReal();
        const World &w = world();
        // A world that failed to build stops the test here with its own message, before its branch
        // ids are used in the seed.
        ASSERT_TRUE(w.error.isEmpty()) << w.error.toStdString();
        seed(w);
        // Several tests count the holiday rows or expect the switch to be off, so rows left by an
        // earlier test have to go. The seeded sheets stay.
        sql(QStringLiteral("delete from holidays;"));
        // Modes and scope are saved settings and would carry over: the director's test, for one,
        // ends in the overruns mode.
        Repo::instance().saveSettings({{QStringLiteral("admin_mode"), QString()}, {QStringLiteral("director_gov"), QString()}});
    }

    void seed(const World &w)
    {
        // The rows have fixed ids, mt1, ms1 and so on, so they are inserted by the first test
        // only. The flag lives as long as the process and is set before the work starts, so a
        // failed attempt isn't repeated.
        static bool seeded = false;
        if (seeded)
            return;
        seeded = true;
        // Two values in one string: it fills created_at and updated_at together, which is why the
        // inserts have one placeholder fewer than they have varying columns.
        const QString stamp = QStringLiteral("now(), now()");
        QString s;
        // Returns an SQL expression and not a date, so it must go into the statement without
        // quotes. day(14) becomes to_char(current_date - 14, ...), which leaves "today" to the
        // database.
        const auto day = [](int back) { return QStringLiteral("to_char(current_date - %1, 'YYYY-MM-DD')").arg(back); };
        const auto transfer = [&](const QString &id, const QString &branch, const char *scope) {
            s += QStringLiteral("insert into transfers (id, date, created_at, updated_at, scope, branch_id, deleted) "
                                "values ('%1', %2, %3, '%4', '%5', false);\n")
                     .arg(id, day(0), stamp, QLatin1String(scope), branch);
        };
        // An empty transferId makes an open sheet with an unquoted null, meaning money received
        // but not yet transferred. Otherwise the sheet is marked transferred and the id is quoted,
        // so status and transfer can't disagree.
        const auto sheet = [&](const QString &id, const QString &branch, const char *channel, int back,
                               const QString &transferId) {
            s += QStringLiteral("insert into sheets (id, channel, date, status, transfer_id, created_at, updated_at, branch_id) "
                                "values ('%1', '%2', %3, '%4', %5, %6, '%7');\n")
                     .arg(id, QLatin1String(channel), day(back),
                          transferId.isEmpty() ? QStringLiteral("open") : QStringLiteral("transferred"),
                          transferId.isEmpty() ? QStringLiteral("null") : QLatin1Char('\'') + transferId + QLatin1Char('\''),
                          stamp, branch);
        };
        // The whole amount goes into home_amount and the other kinds stay 0, so a sheet's total is
        // just this number. Chained arg() calls fill the lowest placeholder left: %1 and %2, then
        // the amount as %3, then %4 and %5.
        const auto row = [&](const QString &id, const QString &branch, const QString &sheetId, int amount) {
            s += QStringLiteral("insert into reader_rows (id, sheet_id, reader_id, reader_name, home_amount, commercial_amount, "
                                "high_amount, agricultural_amount, government_amount, high_commercial_amount, created_at, "
                                "updated_at, branch_id) values ('%1', '%2', 'mr', 'قارئ', %3, 0, 0, 0, 0, 0, %4, '%5');\n")
                     .arg(id, sheetId).arg(amount).arg(stamp, branch);
        };
        // Parents come before children: the transfer, then the sheet that names it, then the row
        // that names the sheet. This 5000 is the month's figure the department expects to see.
        transfer("mt1", w.b1, "cash");
        sheet("ms1", w.b1, "cash", 0, "mt1");
        row("mr1", w.b1, "ms1", 5000);
        transfer("mt2", w.b3, "cash");
        sheet("ms2", w.b3, "cash", 0, "mt2");
        row("mr2", w.b3, "ms2", 3000);
        // Overruns of 400 in a scope of their own. They must stay out of the ordinary 5000 and are
        // what the director's tile shows in the overruns mode.
        transfer("mt3", w.b1, "overruns");
        sheet("ms3", w.b1, "overruns", 0, "mt3");
        row("mr3", w.b1, "ms3", 400);
        // Money received and not transferred: one old day each in b1 and b3.
        sheet("ms4", w.b1, "cash", 14, QString());
        row("mr4", w.b1, "ms4", 700);
        // Open as well, but dated today, so b2 isn't late. That is why the department's follow
        // list has one row, for b1, and not two.
        sheet("ms5", w.b2, "cash", 0, QString());
        row("mr5", w.b2, "ms5", 60);
        sheet("ms6", w.b3, "cash", 21, QString());
        row("mr6", w.b3, "ms6", 90);
        s += QStringLiteral("update branches set monthly_cycle = 10000 where id = '%1';\n").arg(w.b1);
        sql(s);
        // The notice goes through the program's own call and not through SQL, so someone must be
        // signed in first. It is the one sent notice that the department's fourth tile counts.
        signInAs(w.adminA);
        ASSERT_FALSE(failureOf(cloud.management().sendNotice(QString(), std::nullopt, NoticeKind::general,
                                                             QStringLiteral("اجتماع الأفرع"))));
    }

    // Inserts a holiday that began startsBack days ago. With 1 and 3 it covers yesterday, today
    // and tomorrow; with 40 and 2 it is long over. The note is placed between SQL quotes as it is,
    // so it can't contain a single quote.
    void holiday(int startsBack, int days, const char *note, const char *governorate = "ميسان")
    {
        sql(QStringLiteral("insert into holidays (date_from, days, note, governorate) values "
                           "(to_char(current_date - %1, 'YYYY-MM-DD'), %2, '%3', '%4');")
                .arg(startsBack)
                .arg(days)
                .arg(QString::fromUtf8(note), QString::fromUtf8(governorate)));
    }

    AdminDashboard *dashboard(int w = 1360, int h = 860)
    {
        window(w, h);
        // No loader is passed here, unlike in the tests over hand-made overviews, so the figures
        // come from the backend. That is also why the wait allows 20 seconds and prints the view's
        // failure if it runs out.
        auto *d = new AdminDashboard(m_window.get());
        hold(d);
        EXPECT_TRUE(mgmt::waitFor([d] { return d->body() != nullptr && !d->view()->busy(); }, 20000))
            << (d->view()->failure().toStdString());
        QCoreApplication::processEvents();
        return d;
    }

    void settleView(AdminDashboard *d)
    {
        // A setting's notice may still be queued, and busy() would read false before the reload
        // has begun. Events are therefore processed first to let it start, and again at the end so
        // that the new figures reach the widgets.
        QCoreApplication::processEvents();
        ASSERT_TRUE(mgmt::waitFor([d] { return !d->view()->busy(); }, 20000));
        QCoreApplication::processEvents();
    }
};

TEST_F(Live, TheMaysanDepartmentSeesItsTwoBranches)
{
    holiday(1, 3, "عيد");
    signInAs(world().adminA);
    AdminDashboard *d = dashboard();
    Body *b = d->body();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->hero()->countText(), QStringLiteral("2 فرع مبيعات"));
    // Only the transferred cash of b1 counts. The 400 of overruns, the untransferred 700 and 60,
    // and the 3000 of the other governorate are all left out.
    EXPECT_EQ(b->hero()->month()->value(), 5000);
    EXPECT_TRUE(b->bannerBox()->isVisibleTo(d));
    EXPECT_TRUE(b->banner()->text().contains(QStringLiteral(" — عيد — لغاية ")));
    ASSERT_NE(b->hero()->toggle(), nullptr);
    EXPECT_TRUE(b->hero()->toggle()->isChecked());
    EXPECT_NE(b->hero()->compose(), nullptr);
    const QList<QWidget *> rows = b->followList()->visibleRows();
    // b1 is listed for its 700 from 14 days ago.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->property("branchId").toString(), world().b1);
    EXPECT_TRUE(rows[0]->findChild<QLabel *>(QStringLiteral("FollowReason"))->text().startsWith(QStringLiteral("مبالغ متأخرة ")));
    EXPECT_TRUE(rows[0]->findChild<QPushButton *>(QStringLiteral("FollowSend"))->isVisibleTo(rows[0]));
    EXPECT_EQ(b->tiles()[3]->valueText(), QStringLiteral("1 مُرسل"));
    shot(d, QStringLiteral("dashboard_admin_live"));
}

// Restarted with the session kept in a keyring slow to answer, the
// department's home opened at once waits for the session and shows its
// figures, never a connection fault.
TEST_F(Live, ARestartWithAKeptSessionOpensTheHomeWithoutAConnectionFault)
{
    signInAs(world().adminA);
    // The cast is to a reference, so it throws std::bad_cast if another kind of store is in use,
    // instead of going on with a null pointer.
    auto &store = dynamic_cast<platform::MemorySecureStore &>(platform::secureStore());
    ASSERT_TRUE(store.entries.contains(QStringLiteral("varnod_session")));
    // Lets running work finish before the reset, so that nothing from the old session is still
    // under way when the new start begins.
    settle();
    cloud.resetForTests();
    // Set after the reset and before init(), so it is the restart's own read of the session that
    // is slow. The dashboard opens while those 300 ms are still running.
    store.delayMs = 300;
    cloud.init(realConfig());
    AdminDashboard *d = dashboard();
    // The store is shared through secureStore(), so the delay is taken off again or it would slow
    // whatever reads the store later.
    store.delayMs = 0;
    EXPECT_TRUE(d->view()->failure().isEmpty()) << d->view()->failure().toStdString();
    ASSERT_NE(d->body(), nullptr);
    EXPECT_EQ(d->body()->hero()->countText(), QStringLiteral("2 فرع مبيعات"));
    EXPECT_TRUE(cloud.hasSession());
}

TEST_F(Live, TheDirectorSeesEveryBranchAndNoWrites)
{
    signInAs(world().director);
    AdminDashboard *d = dashboard();
    Body *b = d->body();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->hero()->countText(), QStringLiteral("3 فرع مبيعات"));
    EXPECT_EQ(b->hero()->compose(), nullptr);
    EXPECT_EQ(b->hero()->toggle(), nullptr);
    // The holidays were cleared in SetUp and this test adds none, so there is nothing for the
    // banner to announce.
    EXPECT_FALSE(b->bannerBox()->isVisibleTo(d));
    QStringList governorates;
    // Covers b1 and b3, the two branches with old untransferred money, one from each governorate.
    // The send button exists in the rows but must be hidden from a director.
    for (QWidget *row : b->followList()->visibleRows()) {
        EXPECT_FALSE(row->findChild<QPushButton *>(QStringLiteral("FollowSend"))->isVisibleTo(row));
        governorates << row->findChild<QLabel *>(QStringLiteral("FollowGovernorate"))->text();
    }
    EXPECT_TRUE(governorates.contains(QStringLiteral("ميسان")));
    EXPECT_TRUE(governorates.contains(QStringLiteral("البصرة")));
    ASSERT_TRUE(b->topPanel()->governoratesCase());
    QStringList names;
    for (RankLine *l : b->topPanel()->lines())
        names << l->name();
    EXPECT_TRUE(names.contains(QStringLiteral("محافظة ميسان")));
    EXPECT_TRUE(names.contains(QStringLiteral("محافظة البصرة")));
    // The three modes by strip, each with its own figures.
    b->overrunsStrip()->tap();
    settleView(d);
    // The 400 of b1 is the only overruns transfer seeded, and no electronic figure is added to it.
    EXPECT_EQ(b->tiles()[2]->valueText(), QStringLiteral("400 د.ع"));
    EXPECT_TRUE(b->hero()->line().startsWith(QStringLiteral("تجاوزات")));
    b->backStrip()->tap();
    settleView(d);
    b->electronicStrip()->tap();
    settleView(d);
    EXPECT_TRUE(b->hero()->line().startsWith(QStringLiteral("الجباية الإلكترونية")));
    EXPECT_EQ(b->hero()->month()->value(), 0);
    // The month has 5000 + 3000 in cash and nothing electronic, so the share is a true zero and
    // reads 0.0%. A dash is kept for a month without any collection.
    EXPECT_EQ(b->tiles()[2]->valueText(), QStringLiteral("0.0%"));
    // The "التجاوزات" destination's pick: the mode by setting.
    admin_dashboard::setAdminOverrun();
    settleView(d);
    EXPECT_EQ(b->tiles()[2]->spec().title, QStringLiteral("النقدية والإلكترونية"));
    EXPECT_EQ(d->body(), b);
}

TEST_F(Live, TheProgramAdministrator)
{
    signInAs(world().sysadmin);
    // The narrow window is needed: the shortcuts checked below are laid out only at phone-like
    // widths.
    AdminDashboard *d = dashboard(420, 860);
    Body *b = d->body();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->hero()->title(), QStringLiteral("مسؤول البرنامج"));
    EXPECT_EQ(b->hero()->countText(), QStringLiteral("3 فرع مبيعات"));
    EXPECT_TRUE(b->shortcuts()->isVisibleTo(d));
    QList<int> indices;
    for (const Shortcuts::Item &i : b->shortcuts()->items())
        indices << indexOf(sysadmin::sysadminDestinations(), i.key);
    // These are places in the destination list, not button numbers, so the check holds even if the
    // shortcuts are arranged differently.
    EXPECT_TRUE(indices.contains(7) && indices.contains(8) && indices.contains(10));
    EXPECT_EQ(b->tiles()[3]->valueText(), QStringLiteral("ح.ط و 01"));
}

TEST_F(Live, TheHolidaySwitchStaysBusyUntilItsReloadSettles)
{
    signInAs(world().adminA);
    AdminDashboard *d = dashboard();
    HolidayToggle *t = d->body()->hero()->toggle();
    ASSERT_NE(t, nullptr);
    // Starts from off, because only switching on opens the form. A holiday left over from another
    // test would turn the first click into a switch-off.
    ASSERT_FALSE(t->isChecked());
    QTest::mouseClick(t, Qt::LeftButton);
    QWidget *form = nullptr;
    // The condition also assigns form, so the wait ends with the dialog in hand. The same pattern
    // is used wherever a dialog is expected.
    ASSERT_TRUE(mgmt::waitFor([&] { return (form = mgmt::openDialog(m_window.get())) != nullptr; }));
    // One press takes the count from its starting 1 to 2, and the same 2 is looked for in the
    // database after saving.
    form->findChild<QPushButton *>(QStringLiteral("plus"))->click();
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("count"))->text(), QStringLiteral("2"));
    mgmt::press(form, "SaveButton");
    ASSERT_TRUE(mgmt::waitFor([&] { return mgmt::openDialog(m_window.get()) == nullptr; }));
    // The switch holds from the saved holiday until its reload has settled
    // (the form finishes before the switch goes on, so it is waited for): a
    // second tap must not open the form again.
    ASSERT_TRUE(mgmt::waitFor([&] { return t->busy(); }));
    QTest::mouseClick(t, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(mgmt::openDialog(m_window.get()), nullptr);
    settleView(d);
    EXPECT_FALSE(t->busy());
    EXPECT_TRUE(t->isChecked());
    // A count of one shows that the second tap saved nothing, beyond merely not opening a form.
    EXPECT_EQ(sql(QStringLiteral("select count(*) from holidays where not deleted")), QStringLiteral("1"));
    EXPECT_EQ(sql(QStringLiteral("select days from holidays where not deleted")), QStringLiteral("2"));
    // Off: busy through its reload too.
    QTest::mouseClick(t, Qt::LeftButton);
    ASSERT_TRUE(mgmt::waitFor([&] { return d->view()->busy(); }));
    EXPECT_TRUE(t->busy());
    // Tapped while the switch-off is still reloading. If it were taken, the switch would go on
    // again and open the form, which the last line rules out.
    QTest::mouseClick(t, Qt::LeftButton);
    settleView(d);
    EXPECT_FALSE(t->isChecked());
    // Switching off marks the row as deleted and doesn't remove it, so the queries here filter on
    // that column.
    EXPECT_EQ(sql(QStringLiteral("select count(*) from holidays where not deleted")), QStringLiteral("0"));
    EXPECT_EQ(mgmt::openDialog(m_window.get()), nullptr);
}

TEST_F(Live, TwoHolidaysCoveringTodaySwitchOffTheLatestFirst)
{
    // The first runs from two days ago to two days ahead, the second from today to tomorrow. Both
    // cover today, and the one that started later is expected on the switch.
    holiday(2, 5, "الأولى");
    holiday(0, 2, "الثانية");
    signInAs(world().adminA);
    AdminDashboard *d = dashboard();
    HolidayToggle *t = d->body()->hero()->toggle();
    ASSERT_TRUE(t->isChecked());
    EXPECT_EQ(t->holiday()->note, QStringLiteral("الثانية"));
    QTest::mouseClick(t, Qt::LeftButton);
    // The removal comes before the reload, so the test waits for the view to become busy first.
    // Going straight to settleView() could read the old state.
    ASSERT_TRUE(mgmt::waitFor([&] { return d->view()->busy(); }));
    settleView(d);
    // Still on, because the earlier holiday also covers today. One tap removes one holiday, not
    // every holiday in force.
    EXPECT_TRUE(t->isChecked());
    EXPECT_EQ(t->holiday()->note, QStringLiteral("الأولى"));
    EXPECT_EQ(sql(QStringLiteral("select note from holidays where not deleted")), QStringLiteral("الأولى"));
}

TEST_F(Live, TheHolidaysPage)
{
    holiday(1, 3, "عيد الفطر");
    holiday(40, 2, "");
    // Starts nine days ahead and names no governorate, yet the department of ميسان is expected to
    // see it. Its empty note also tests the title made from the number of days.
    sql(QStringLiteral("insert into holidays (date_from, days, note) values (to_char(current_date + 9, 'YYYY-MM-DD'), 1, '');"));
    signInAs(world().adminA);
    window(1000, 860);
    auto *page = new HolidaysPage(m_window.get());
    hold(page);
    ASSERT_TRUE(mgmt::waitFor([&] { return page->view()->state() == LoadedView::State::Data; }));
    QCoreApplication::processEvents();
    QStringList subtitles, titles;
    for (QWidget *card : page->findChildren<QWidget *>(QStringLiteral("HolidayCard"))) {
        subtitles << card->findChild<QLabel *>(QStringLiteral("HolidaySubtitle"))->text();
        titles << card->findChild<QLabel *>(QStringLiteral("HolidayTitle"))->text();
    }
    ASSERT_EQ(subtitles.size(), 3);
    // The cards go from the latest start to the earliest: nine days ahead, yesterday, then 40 days
    // ago. The three endings cover the three states a holiday can be in.
    EXPECT_TRUE(subtitles[0].endsWith(QStringLiteral("  •  قادمة")));
    EXPECT_TRUE(subtitles[1].endsWith(QStringLiteral("  •  مفعّلة الآن")));
    EXPECT_TRUE(subtitles[2].endsWith(QStringLiteral("  •  انتهت")));
    EXPECT_EQ(titles, QStringList({"عطلة 1 يوم", "عيد الفطر", "عطلة 2 أيام"}));
    EXPECT_NE(page->findChild<HolidayBanner *>(), nullptr);
    shot(page, QStringLiteral("holidays_page_live"));

    // Adding: 0 and 75 refused under the form, which stays open.
    page->add();
    QWidget *form = nullptr;
    ASSERT_TRUE(mgmt::waitFor([&] { return (form = mgmt::openDialog(m_window.get())) != nullptr; }));
    auto *days = form->findChild<QLineEdit *>(QStringLiteral("days"));
    auto *summary = form->findChild<QLabel *>(QStringLiteral("summary"));
    for (const char *typed : {"", "0", "75"}) {
        days->setFocus();
        days->clear();
        QTest::keyClicks(days, QString::fromLatin1(typed));
        EXPECT_TRUE(days->hasFocus());
        // toInt() gives 0 for an empty text too, so both "" and "0" ask for a number. 75 is a
        // number, so it is refused only on saving, by the limit of 60.
        if (QString::fromLatin1(typed).toInt() < 1) {
            EXPECT_EQ(summary->text(), QStringLiteral("اكتب عدد الأيام"));
        }
        mgmt::press(form, "SaveButton");
        auto *error = form->findChild<QLabel *>(QStringLiteral("FormError"));
        ASSERT_TRUE(mgmt::waitFor([&] { return error->isVisible(); }));
        EXPECT_EQ(error->text(), QStringLiteral("عدد أيام العطلة من 1 إلى 60")) << typed;
        // Compares with the same pointer, so a form that closed and opened again with its fields
        // lost would not pass.
        EXPECT_EQ(mgmt::openDialog(m_window.get()), form);
    }
    days->clear();
    {
        // Arabic-Indic digits, as an Arabic keyboard types them, become Latin.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("٣"));
        // The event is sent straight to the field with only its text set, since the digit has no
        // key code of its own. The summary below then shows that the converted 3 is accepted as a
        // number of days.
        QCoreApplication::sendEvent(days, &press);
    }
    EXPECT_EQ(days->text(), QStringLiteral("3"));
    EXPECT_TRUE(summary->text().startsWith(QStringLiteral("العطلة لغاية ")));
    // The version goes up by one with a reload, so it can show both that saving caused exactly one
    // and, further down, that a cancelled deletion caused none.
    const int before = page->version();
    mgmt::press(form, "SaveButton");
    ASSERT_TRUE(mgmt::waitFor([&] { return mgmt::openDialog(m_window.get()) == nullptr; }));
    ASSERT_TRUE(mgmt::waitFor([&] { return page->version() == before + 1 && !page->view()->busy(); }));
    QCoreApplication::processEvents();
    // The three holidays inserted at the start and the one just added.
    EXPECT_EQ(page->findChildren<QWidget *>(QStringLiteral("HolidayCard")).size(), 4);

    // Deleting: a cancel changes nothing and does not reload.
    QWidget *card = page->findChildren<QWidget *>(QStringLiteral("HolidayCard")).first();
    card->findChild<QPushButton *>(QStringLiteral("deleteHoliday"))->click();
    ASSERT_TRUE(mgmt::waitFor([&] { return (form = mgmt::openDialog(m_window.get())) != nullptr; }));
    mgmt::press(form, "CancelButton");
    ASSERT_TRUE(mgmt::waitFor([&] { return mgmt::openDialog(m_window.get()) == nullptr; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->version(), before + 1);
    EXPECT_EQ(sql(QStringLiteral("select count(*) from holidays where not deleted")), QStringLiteral("4"));
}

TEST_F(Live, TheAlertDays)
{
    signInAs(world().adminA);
    window(1000, 700);
    auto *host = new QWidget(m_window.get());
    hold(host);
    // Kept for two purposes: to check which values the form left alone, and to put them back at
    // the end, because the limits are stored in the backend that the other tests use.
    const AdminLimits old = resultOf(cloud.management().limits());
    // Uses EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
    // lambda that returns a pointer. The caller checks for null instead.
    auto open = [&]() -> QWidget * {
        admin_home::editLateDays(host);
        QWidget *form = nullptr;
        EXPECT_TRUE(mgmt::waitFor([&] { return (form = mgmt::openDialog(m_window.get())) != nullptr; }));
        return form;
    };
    QWidget *form = open();
    ASSERT_NE(form, nullptr);
    // The fields are found by object names that equal their Arabic labels, so rewording a label
    // may mean changing these lookups.
    auto *warn = form->findChild<QLineEdit *>(QStringLiteral("برتقالي ابتداءً من"));
    auto *late = form->findChild<QLineEdit *>(QStringLiteral("أحمر إذا تعدّى"));
    ASSERT_TRUE(warn && late);
    EXPECT_EQ(warn->text(), QString::number(old.warnDays));
    shot(m_window.get(), QStringLiteral("alert_days_live"));
    // 5 orange over 3 red is refused.
    warn->setText(QStringLiteral("5"));
    late->setText(QStringLiteral("3"));
    mgmt::press(form, "SaveButton");
    auto *error = form->findChild<QLabel *>(QStringLiteral("FormError"));
    ASSERT_TRUE(mgmt::waitFor([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text(), QStringLiteral("أيام التنبيه البرتقالي لا تتعدى أيام الأحمر"));
    // A cleared field keeps its old value.
    warn->clear();
    // The empty orange field counts as its old value in the check, so 9 has to be no lower than
    // old.warnDays for this save to go through.
    late->setText(QStringLiteral("9"));
    mgmt::press(form, "SaveButton");
    ASSERT_TRUE(mgmt::waitFor([&] { return mgmt::openDialog(m_window.get()) == nullptr; }));
    const AdminLimits now = resultOf(cloud.management().limits());
    EXPECT_EQ(now.warnDays, old.warnDays);
    EXPECT_EQ(now.lateDays, 9);
    // This limit isn't on the form, so it shows that saving two fields doesn't reset the rest of
    // the record.
    EXPECT_EQ(now.pctGood, old.pctGood);
    ASSERT_FALSE(failureOf(cloud.management().setLimits(old)));
}

// ---- against the fake server ------------------------------------------------------------------

class Fake : public LiveTest
{
};

TEST_F(Fake, TheHolidaysPageShowsAFailedReadAndCountsItsReads)
{
    // Signed in: a failed read is the internet's, not an ended session's.
    startFake(true);
    // The role and governorate are written as settings, since the scripted server answers with
    // empty lists and has no account to take them from.
    Repo::instance().saveSettings({{QStringLiteral("account_role"), QStringLiteral("admin")},
                                   {QStringLiteral("governorate"), QStringLiteral("ميسان")}});
    bool fail = true;
    int reads = 0;
    // The handler refers to fail and reads by reference, so the test can turn the server from
    // failing to working without replacing it. Only GET requests for holidays are counted; other
    // requests get an empty list.
    fake->handler = [&](const fake::Request &s) {
        if (s.path.endsWith(QLatin1String("/holidays")) && s.method == "GET") {
            ++reads;
            return fail ? fake::Response{500, R"({"message":"down"})"} : fake::Response{200, "[]"};
        }
        return fake::Response{200, "[]"};
    };
    window(900, 700);
    auto *page = new HolidaysPage(m_window.get());
    hold(page);
    ASSERT_TRUE(mgmt::waitFor([&] { return page->view()->state() == LoadedView::State::Failed; }));
    EXPECT_EQ(page->view()->content()->findChild<QLabel *>(QStringLiteral("EmptyTitle"))->text(),
              QStringLiteral("تعذّر جلب العطل — تأكّد من الإنترنت"));
    // The search is tested for null first, so a missing widget gives a failed comparison and not a
    // crash.
    EXPECT_EQ(page->findChild<EmptyState *>() ? page->findChild<EmptyState *>()->findChild<QLabel *>(QStringLiteral("EmptyTitle"))->text()
                                              : QString(),
              QStringLiteral("تعذّر جلب العطل — تأكّد من الإنترنت"));
    shot(page, QStringLiteral("holidays_failed"));
    // One read for one opening: the page doesn't try again by itself after a failure and leaves
    // that to the user.
    EXPECT_EQ(reads, 1);
    fail = false;
    auto *refresh = page->appBar()->findChild<QPushButton *>(QStringLiteral("refresh"));
    ASSERT_NE(refresh, nullptr);
    refresh->click();
    refresh->click(); // ignored while the first runs
    ASSERT_TRUE(mgmt::waitFor([&] { return page->view()->state() == LoadedView::State::Data; }));
    // The failed read and one refresh. A second refresh that had been taken would make it three.
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(page->version(), 1);
    // An empty answer is a successful load, so the state is Data, yet the page shows an EmptyState
    // as it did for the failure. The view's state, not this widget, tells the two apart.
    EXPECT_NE(page->findChild<EmptyState *>(), nullptr);
}
