// Reservations across branches: by day and by month, for every branch, a
// governorate or one branch, and their report 01.
#include "sysadmin_fixture.h"

#include "core/format.h"
#include "printing/report.h"
#include "printing/report_printer.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/show_more.h"
#include "ui/sysadmin/sys_reservations.h"

#include <QDir>

using namespace Qt::StringLiterals;

using namespace admintest;
using namespace models;
using namespace sysadmin_test;
using ui::SysReservationsPage;

namespace {

// Checks the sysadmin reservations page against a real backend and against a scripted one. SQL
// rows made here are inserted once, then one page is driven through its filters while its entries,
// count label, range and report are compared with the rows each filter should leave. The scripted
// tests replace the backend with a handler, so they can count requests and change the answer
// between loads. Loading is asynchronous throughout: a check made after changing a filter needs
// the page to settle first, or it may read the previous list.
QString row(const char *id, const QString &branch, int serial, const char *source, const char *costId, const char *day,
            const char *holder, int overruns = 0)
{
    // The six text values go into one arg call, which fills %1 to %6 together, holder at %5 and
    // day at %6 although the parameters come the other way round. The overruns number then takes
    // %7 and the branch %8. %4 has no quotes in the template because a null costId must become the
    // SQL word null, while "c1" brings its own quotes.
    return QStringLiteral("insert into reserved_accounts (id, account_no, source, cost_id, holder, reserved_on, overruns, "
                          "created_at, updated_at, branch_id) values ('%1', '%2', '%3', %4, '%5', '%6', %7, 'x', 'x', '%8');\n")
        .arg(QLatin1String(id), account(QStringLiteral("444444"), serial), QLatin1String(source),
             costId ? QStringLiteral("'%1'").arg(QLatin1String(costId)) : QStringLiteral("null"), QString::fromUtf8(holder),
             QLatin1String(day))
        .arg(overruns)
        .arg(branch);
}

} // namespace

// Tests over one shared set of seeded rows. They read and filter these rows but do not change
// them, so they can run in either order.
class Reservations : public LiveTest
{
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test runs against a world
    // that could not be set up.
    void SetUp() override
    {
        LiveTest::SetUp();
        startReal();
        const World &w = world();
        ASSERT_TRUE(w.error.isEmpty()) << w.error.toStdString();
        // GoogleTest builds a new fixture object for each test, so a member could not remember the
        // seeding. The static flag lasts for the process and keeps the fixed ids sr1 to sr8 from
        // being inserted twice.
        static bool seeded = false;
        if (!seeded) {
            seeded = true;
            // Each row decides one filter: sr3 is a booking without a cost, sr6 falls on another
            // day of March, sr7 is an overrun and sr8 lies one day past the month. sr2 and sr5
            // have no holder, which shows how an entry reads without one. That leaves sr1, sr2,
            // sr4 and sr5 for 2026-03-05.
            sql(row("sr1", w.b1, 1, "cost", nullptr, "2026-03-05", "صاحب أ") + row("sr2", w.b1, 2, "book", "c1", "2026-03-05", "")
                + row("sr3", w.b1, 3, "book", nullptr, "2026-03-05", "لم يُستعمل")
                + row("sr4", w.b2, 4, "cost", nullptr, "2026-03-05", "صاحب ب")
                + row("sr5", w.b3, 5, "cost", nullptr, "2026-03-05", "")
                + row("sr6", w.b1, 6, "cost", nullptr, "2026-03-20", "صاحب ج")
                + row("sr7", w.b1, 7, "cost", nullptr, "2026-03-05", "مخالف", 1)
                + row("sr8", w.b1, 8, "cost", nullptr, "2026-04-01", ""));
        }
        signInAs(w.sysadmin);
    }

    // Builds the page in a window of the given width and fixes both periods to the seeded dates.
    // The page starts by day; the month set here is the one found when a test switches to monthly.
    SysReservationsPage *page(int width = 1360)
    {
        window(width, 860);
        auto *p = new SysReservationsPage(m_window.get());
        hold(p);
        p->setDay(QStringLiteral("2026-03-05"));
        p->setMonth(QStringLiteral("2026-03"));
        settled(p);
        return p;
    }
    // Events run first so that work queued by a setter can begin; the view may still show Data
    // from the load before, which would satisfy the wait at once. A failed ASSERT leaves this
    // helper but not the calling test, which goes on to its own checks.
    void settled(SysReservationsPage *p)
    {
        QCoreApplication::processEvents();
        ASSERT_TRUE(mgmt::waitFor([p] { return p->view()->state() == ui::LoadedView::State::Data && !p->view()->busy(); },
                                  20000))
            << p->view()->failure().toStdString();
        QCoreApplication::processEvents();
    }
    // Looks the branch up in the data the page has loaded, so the page must have settled before.
    // An unknown id gives a default BranchInfo rather than a failure.
    BranchInfo branch(SysReservationsPage *p, const QString &id)
    {
        for (const BranchInfo &b : p->view()->value<SysReservationsPage::Loaded>()->branches)
            if (b.id == id)
                return b;
        return {};
    }
    // Each listed entry as "serial|line".
    static QStringList entries(SysReservationsPage *p)
    {
        QStringList out;
        for (QWidget *e : p->view()->content()->findChildren<QWidget *>(QStringLiteral("ReservationEntry"))) {
            // Characters 6 to 10 of the account number are the serial: serial 5 under 444444 reads
            // "00005". The rest of the number is left out to keep the expected lists short.
            out.append(labelText(e, QStringLiteral("ReservationAccount")).mid(6, 5) + QLatin1Char('|')
                       + labelText(e, QStringLiteral("ReservationLine")));
        }
        return out;
    }
};

// Walks one page through the filters in sequence, each step starting from what the step before
// left set. Moving a step changes what the later ones should find.
TEST_F(Reservations, ByDayAndMonthForAllAGovernorateOrABranch)
{
    const World &w = world();
    SysReservationsPage *p = page();
    // Every branch: each entry names its branch; the booking no cost used is not listed.
    EXPECT_EQ(entries(p), (QStringList{u"00005|فرع مبيعات الزبير"_s, u"00004|صاحب ب • فرع مبيعات المجر"_s,
                                       u"00002|فرع مبيعات العمارة"_s, u"00001|صاحب أ • فرع مبيعات العمارة"_s}));
    // The count agrees with the four entries listed, so the unused booking sr3 is left out of the
    // number as well as the list.
    EXPECT_EQ(labelText(p, QStringLiteral("ReservationsCount")), u"4 حساب حُجز — "_s + format::dayLabel("2026-03-05"));
    shot(m_window.get(), QStringLiteral("sysadmin_reservations_1360_light"));
    applyLook(true);
    shot(m_window.get(), QStringLiteral("sysadmin_reservations_1360_dark"));
    applyLook(false);

    // Copied out of the page, because the filter changes below give the page another report.
    const reports::Report all = *p->report();
    EXPECT_EQ(all.title, u"تقرير 01 — الحسابات المحجوزة (الأصولي)"_s);
    // The name carries today's key, not the day being reported.
    EXPECT_EQ(all.fileName, u"varnod_01_ordinary_"_s + format::todayKey());
    ASSERT_EQ(all.tables.size(), 1);
    QStringList heads;
    for (const reports::ReportColumn &c : all.tables.first().columns)
        heads.append(c.label);
    EXPECT_TRUE(heads.contains(u"الفرع"_s));
    EXPECT_TRUE(all.tables.first().rows.first().contains(u"فرع مبيعات الزبير"_s));
    EXPECT_EQ(all.signatures, QStringList{u"مسؤول البرنامج"_s});
    // The PDF is written just when screenshots are asked for, into the folder named by
    // VARNOD_SHOTS; an ordinary run leaves no file behind.
    if (ScreenTestShot::wanted()) {
        const QString pdf = QDir(qEnvironmentVariable("VARNOD_SHOTS")).filePath(QStringLiteral("sysadmin_report01.pdf"));
        QFile out(pdf);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reports::ReportPrinter::pdfNow(reports::ReportPrinter::pagesNow(all, reports::ReportPrinter::loadLogo())));
    }

    // The governorate drops sr5, whose branch lies in another one. Two branches remain, so the
    // entries still name theirs.
    p->setGovernorate(u"ميسان"_s);
    settled(p);
    EXPECT_EQ(entries(p), (QStringList{u"00004|صاحب ب • فرع مبيعات المجر"_s, u"00002|فرع مبيعات العمارة"_s,
                                       u"00001|صاحب أ • فرع مبيعات العمارة"_s}));

    // With the branch name gone, sr2 has neither holder nor branch to show and its line is empty.
    p->setBranch(branch(p, w.b1));
    settled(p);
    EXPECT_EQ(entries(p), (QStringList{u"00002|"_s, u"00001|صاحب أ"_s})) << "one branch: no branch names";
    const reports::Report one = *p->report();
    // The report follows the list: for a single branch the column that would repeat the same name
    // in each row is gone.
    QStringList oneHeads;
    for (const reports::ReportColumn &c : one.tables.first().columns)
        oneHeads.append(c.label);
    EXPECT_FALSE(oneHeads.contains(u"الفرع"_s));

    // By month the line gains the day, since entries no longer share one. sr6 of 20 March comes
    // before the two of 5 March, and sr2 without a holder shows the day alone.
    p->setMonthly(true);
    settled(p);
    EXPECT_EQ(entries(p), (QStringList{u"00006|صاحب ج • "_s + format::dayLabel("2026-03-20"),
                                       u"00002|"_s + format::dayLabel("2026-03-05"),
                                       u"00001|صاحب أ • "_s + format::dayLabel("2026-03-05")}));
    EXPECT_EQ(p->period(), u"شهر "_s + format::monthLabel("2026-03"));
    // Both ends belong to the range: March runs from 01 to 31, which leaves out sr8 on 2026-04-01.
    EXPECT_EQ(p->range(), std::pair(QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31")));
    shot(m_window.get(), QStringLiteral("sysadmin_reservations_month_1360_light"));

    // Choosing "كل المحافظات" clears the branch too.
    p->setGovernorate(std::nullopt);
    EXPECT_FALSE(p->filters().branch.has_value());
    // Two filters change before one wait, as the check concerns their combined result. Back by
    // day, the page returns to 2026-03-05, where sr7 is the one overrun, named with its branch
    // again because the branch filter is cleared.
    p->setOverruns(true);
    p->setMonthly(false);
    settled(p);
    EXPECT_EQ(entries(p), QStringList{u"00007|مخالف • فرع مبيعات العمارة"_s});
    EXPECT_EQ(p->report()->title, u"تقرير 01 — الحسابات المحجوزة (التجاوزات)"_s);

    p->setOverruns(false);
    // No seeded row falls on this day.
    p->setDay(QStringLiteral("2026-03-06"));
    settled(p);
    EXPECT_TRUE(entries(p).isEmpty());
    // An empty answer is still the Data state, which settled has just waited for; the empty widget
    // stands inside the content.
    EXPECT_NE(p->view()->content()->findChild<ui::EmptyState *>(), nullptr);
}

// Takes the narrow screenshots in both looks, then checks stepping across a year boundary in
// monthly mode.
TEST_F(Reservations, NarrowAndDark)
{
    SysReservationsPage *p = page(420);
    p->setMonthly(true);
    settled(p);
    shot(m_window.get(), QStringLiteral("sysadmin_reservations_420_light"));
    applyLook(true);
    shot(m_window.get(), QStringLiteral("sysadmin_reservations_420_dark"));
    applyLook(false);
    // December steps into January of the next year, and the list loads again.
    p->setMonth(QStringLiteral("2025-12"));
    settled(p);
    // Read after settling, so a higher number afterwards can come from the step alone.
    const int loads = p->view()->loadsStarted();
    p->stepMonth(+1);
    // The filter and the load counter are checked without waiting: the step must change the month
    // and start its load at once.
    EXPECT_EQ(p->filters().month, QStringLiteral("2026-01"));
    EXPECT_GT(p->view()->loadsStarted(), loads);
    p->stepMonth(-1);
    EXPECT_EQ(p->filters().month, QStringLiteral("2025-12"));
}

// Kept apart from Reservations so that its SetUp, which starts the real backend and seeds rows,
// does not run for tests that script their answers.
class ReservationsFake : public LiveTest
{
};

// A governorate without branches: an empty list, and no request for it.
TEST_F(ReservationsFake, AGovernorateWithoutBranchesAsksNothing)
{
    startFake();
    int asked = 0;
    // The one branch lies in ميسان, so another governorate matches no branch. Requests for
    // reservations are counted, and other paths get an empty list.
    fake->handler = [&asked](const fake::Request &s) {
        if (s.path.endsWith(QLatin1String("/branches")))
            return fake::Response{200, QByteArray("[{\"id\":\"x1\",\"name\":\"فرع\",\"governorate\":\"ميسان\"}]")};
        if (s.path.endsWith(QLatin1String("/reserved_accounts")))
            ++asked;
        return fake::Response{200, "[]"};
    };
    // The stored role stands in for the sign-in used with the real backend, and is set before the
    // page is built.
    Repo::instance().saveSettings({{QStringLiteral("account_role"), QStringLiteral("sysadmin")}});
    window(1360, 860);
    auto *p = new SysReservationsPage(m_window.get());
    hold(p);
    ASSERT_TRUE(mgmt::waitFor([p] { return p->view()->state() == ui::LoadedView::State::Data && !p->view()->busy(); }));
    // The first load, with no governorate chosen, accounts for the single request.
    EXPECT_EQ(asked, 1);
    p->setGovernorate(u"المثنى"_s);
    QCoreApplication::processEvents();
    // The wait asks for an idle view without naming a state; the checks after it tell that the
    // page is empty and that the count of requests has not moved.
    ASSERT_TRUE(mgmt::waitFor([p] { return !p->view()->busy(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1) << "an empty list of ids would read as every branch";
    EXPECT_NE(p->view()->content()->findChild<ui::EmptyState *>(), nullptr);
    EXPECT_TRUE(labelText(p, QStringLiteral("ReservationsCount")).startsWith(u"0 حساب حُجز — "_s));
}

// A refresh of the same filters takes the answer in place: the list stays,
// the new reservation comes first, the entries shown before keep their
// widgets under their new numbers and the count follows. After a failed
// load the next answer builds the page again.
TEST_F(ReservationsFake, ARefreshTakesANewReservationInPlaceAndAFailureIsLeftWhole)
{
    startFake();
    // Shared between the test and the handler, so a change to the rows or to the failing flag
    // shows in the next answer. The handler does not sort: rows are answered in the order they
    // stand here.
    auto rows = std::make_shared<QStringList>(QStringList{
        QStringLiteral("{\"account_no\":\"444444000003\",\"holder\":\"صاحب ج\",\"reserved_on\":\"2026-03-05\",\"branch_id\":\"x1\"}"),
        QStringLiteral("{\"account_no\":\"444444000002\",\"holder\":\"\",\"reserved_on\":\"2026-03-05\",\"branch_id\":\"x1\"}")});
    auto failing = std::make_shared<bool>(false);
    fake->handler = [rows, failing](const fake::Request &s) {
        if (s.path.endsWith(QLatin1String("/branches")))
            return fake::Response{200, QByteArray("[{\"id\":\"x1\",\"name\":\"فرع المجر\",\"governorate\":\"ميسان\"}]")};
        if (s.path.endsWith(QLatin1String("/reserved_accounts"))) {
            if (*failing)
                return fake::Response{500, QByteArray("{\"message\":\"down\"}")};
            // With no rows left the join is empty and the body becomes "[]", a valid empty answer.
            return fake::Response{200, (u"["_s + rows->join(QLatin1Char(',')) + u"]"_s).toUtf8()};
        }
        return fake::Response{200, "[]"};
    };
    Repo::instance().saveSettings({{QStringLiteral("account_role"), QStringLiteral("sysadmin")}});
    window(1360, 860);
    auto *p = new SysReservationsPage(m_window.get());
    hold(p);
    // Waits for a load newer than the given count, so the count must be read before reload. It
    // does not ask for the Data state, because the failing load has to pass through here too.
    const auto settledAfter = [p](int loads) {
        return mgmt::waitFor([p, loads] { return p->view()->loadsStarted() > loads && !p->view()->busy(); });
    };
    ASSERT_TRUE(settledAfter(0));
    QCoreApplication::processEvents();
    ASSERT_EQ(p->view()->state(), ui::LoadedView::State::Data);
    // These pointers are kept to compare identity later: equal text alone could not tell an
    // updated page from a rebuilt one.
    QWidget *content = p->view()->content();
    auto *list = content->findChild<QWidget *>(QStringLiteral("ReservationsList"));
    ASSERT_TRUE(list);
    const QList<QWidget *> before = content->findChildren<QWidget *>(QStringLiteral("ReservationEntry"));
    ASSERT_EQ(before.size(), 2);

    rows->prepend(QStringLiteral(
        "{\"account_no\":\"444444000004\",\"holder\":\"صاحب د\",\"reserved_on\":\"2026-03-05\",\"branch_id\":\"x1\"}"));
    int loads = p->view()->loadsStarted();
    p->view()->reload();
    ASSERT_TRUE(settledAfter(loads));
    QCoreApplication::processEvents();
    EXPECT_EQ(p->view()->content(), content) << "taken in place";
    EXPECT_EQ(content->findChild<QWidget *>(QStringLiteral("ReservationsList")), list);
    EXPECT_TRUE(labelText(p, QStringLiteral("ReservationsCount")).startsWith(u"3 حساب حُجز — "_s));
    // Rows are taken by their shown position here, while findChildren follows the object tree,
    // where a widget added later need not come first.
    auto *more = content->findChild<ui::ShowMore *>(QStringLiteral("ReservationsRows"));
    ASSERT_TRUE(more);
    ASSERT_EQ(more->visibleRows(), 3);
    const QStringList numbers{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    const QStringList accounts{QStringLiteral("444444000004"), QStringLiteral("444444000003"),
                               QStringLiteral("444444000002")};
    // At i = 0 stands the new account ending in 04, numbered 1 with its divider hidden; at i = 1
    // the one ending in 03, now numbered 2 and with a divider it did not need as the first entry.
    // isHidden asks about the divider itself, whatever its parents show.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        QWidget *e = more->row(i);
        ASSERT_TRUE(e);
        EXPECT_EQ(labelText(e, QStringLiteral("ReservationAccount")), accounts.at(i));
        EXPECT_EQ(labelText(e, QStringLiteral("ReservationPos")), numbers.at(i));
        EXPECT_EQ(!e->findChild<QWidget *>(QStringLiteral("ReservationDivider"))->isHidden(), i > 0)
            << "a line above every entry but the first";
    }
    // The old positions 0 and 1 have become 1 and 2.
    EXPECT_EQ(more->row(1), before.at(0)) << "the entries shown before keep their widgets";
    EXPECT_EQ(more->row(2), before.at(1));
    EXPECT_TRUE(labelText(more->row(0), QStringLiteral("ReservationLine")).contains(u"صاحب د"_s));

    // Down, then up again: the failure view, then the whole page.
    *failing = true;
    loads = p->view()->loadsStarted();
    p->view()->reload();
    ASSERT_TRUE(settledAfter(loads));
    EXPECT_EQ(p->view()->state(), ui::LoadedView::State::Failed);
    *failing = false;
    // Dropping a row during the outage makes the next answer differ from the last good one: the
    // count must read 2, not the 3 shown before the failure.
    rows->removeLast();
    loads = p->view()->loadsStarted();
    p->view()->reload();
    ASSERT_TRUE(settledAfter(loads));
    QCoreApplication::processEvents();
    ASSERT_EQ(p->view()->state(), ui::LoadedView::State::Data);
    EXPECT_TRUE(labelText(p, QStringLiteral("ReservationsCount")).startsWith(u"2 حساب حُجز — "_s));
    EXPECT_EQ(p->view()->content()->findChildren<QWidget *>(QStringLiteral("ReservationEntry")).size(), 2);

    // Emptied: the empty state in place of the list.
    rows->clear();
    loads = p->view()->loadsStarted();
    p->view()->reload();
    ASSERT_TRUE(settledAfter(loads));
    QCoreApplication::processEvents();
    EXPECT_NE(p->view()->content()->findChild<ui::EmptyState *>(), nullptr);
    EXPECT_TRUE(labelText(p, QStringLiteral("ReservationsCount")).startsWith(u"0 حساب حُجز — "_s));
}
