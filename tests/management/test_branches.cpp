// The branches page with its warnings and a branch's own page, over chosen
// replies of a fake backend.
#include "oversight_fixture.h"

#include "core/format.h"
#include "core/theme.h"
#include "printing/report_printer.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/show_more.h"
#include "ui/management/late_legend.h"
#include "ui/management/shared.h"
#include "ui/management/branch_page.h"
#include "ui/management/pending_tab.h"
#include "ui/management/warn_box.h"
#include "ui/management/branches.h"
#include "ui/management/gov_scope.h"
#include "ui/management/oversight_parts.h"
#include "ui/management/tint_chip.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

using namespace models;
using namespace ui;
using namespace oversight_test;

namespace {

QDateTime local(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// The default id is the one the summons in the tests below refers to, so a warning made without an
// id is the one that summons follows.
Notice warningAt(const char *iso, const QString &id = QStringLiteral("w1"))
{
    Notice n;
    n.id = id;
    n.kind = NoticeKind::warning;
    n.createdAt = local(iso);
    n.branchId = QStringLiteral("b1");
    return n;
}

// The age is passed in and not worked out from the day, so a case can pair any two. Give both when
// the test depends on them agreeing.
PendingDay dayOn(const char *day, qint64 age = 5)
{
    PendingDay d = mgmt::pendingDay(QStringLiteral("b1"), Channel::cash, 1000, age);
    d.day = QString::fromLatin1(day);
    return d;
}

// The stripe colours are taken from the grade colours the pages use, so the expectations follow a
// change of the palette.
QColor orange() { return admin_home::gradeColor(nullptr, CycleGrade::minimum); }
QColor red() { return admin_home::gradeColor(nullptr, CycleGrade::low); }

// Both halves are needed: a reload can run while the view still shows its earlier data, and then
// the state has left Waiting although the new figures are not there yet.
bool settled(LoadedView *v) { return v->state() != LoadedView::State::Waiting && !v->busy(); }

} // namespace

// Runs viewOf and textOf on plain values, without a page or a server. Each row gives the notices,
// the waiting days, the holidays and whether a send is running, and names the state expected from
// them.
TEST(WarnBoxView, EachStateOfTheWarning)
{
    Holiday sunday;
    sunday.id = QStringLiteral("h");
    sunday.dateFrom = QDate(2026, 3, 15);
    sunday.days = 1;
    Notice summons;
    summons.id = QStringLiteral("s1");
    summons.kind = NoticeKind::summons;
    // Tied to one warning by its id. The same summons therefore closes the warning w1 in one case
    // and leaves the later w2 open in another.
    summons.follows = QStringLiteral("w1");
    Notice general;
    general.id = QStringLiteral("g");
    general.kind = NoticeKind::general;
    struct Case
    {
        const char *name;
        QList<Notice> notices;
        QList<PendingDay> pending;
        QList<Holiday> holidays;
        bool sending;
        WarnBox::Kind kind;
        QDate due;
    } cases[] = {
        {"sent on a Thursday: due Sunday", {warningAt("2026-03-12T09:00:00")}, {dayOn("2026-03-10")}, {}, false,
         WarnBox::Kind::sent, QDate(2026, 3, 15)},
        {"sent on a Friday: due Monday", {warningAt("2026-03-13T09:00:00")}, {dayOn("2026-03-10")}, {}, false,
         WarnBox::Kind::sent, QDate(2026, 3, 16)},
        {"a holiday on the Sunday moves it", {warningAt("2026-03-12T23:30:00")}, {dayOn("2026-03-12")}, {sunday},
         false, WarnBox::Kind::sent, QDate(2026, 3, 16)},
        {"followed by a summons", {summons, warningAt("2026-03-12T09:00:00")}, {dayOn("2026-03-10")}, {}, false,
         WarnBox::Kind::summoned, {}},
        {"the days waiting then went: offered again", {warningAt("2026-03-04T09:00:00")},
         {dayOn("2026-03-05", 4), dayOn("2026-03-12", 4)}, {}, false, WarnBox::Kind::offer, {}},
        {"no warning yet", {general}, {dayOn("2026-03-10")}, {}, false, WarnBox::Kind::offer, {}},
        {"only the latest warning counts", {warningAt("2026-03-09T09:00:00", QStringLiteral("w2")), summons,
                                            warningAt("2026-03-01T09:00:00")},
         {dayOn("2026-03-05")}, {}, false, WarnBox::Kind::sent, QDate(2026, 3, 10)},
        {"a send under way", {}, {dayOn("2026-03-10")}, {}, true, WarnBox::Kind::sending, {}},
    };
    for (const Case &c : cases) {
        const WarnBox::View v = WarnBox::viewOf(c.notices, c.pending, WorkCalendar{c.holidays}, c.sending);
        EXPECT_EQ(int(v.kind), int(c.kind)) << c.name;
        // The date is compared for a sent warning only; in the other rows it is left empty and
        // carries no expectation.
        if (c.kind == WarnBox::Kind::sent) {
            EXPECT_EQ(v.due, c.due) << c.name;
        }
    }
    EXPECT_EQ(WarnBox::textOf({WarnBox::Kind::sent, QDate(2026, 3, 15)}),
              QStringLiteral("أُرسل التحذير — المهلة لغاية الأحد 2026/03/15"));
    EXPECT_EQ(WarnBox::textOf({WarnBox::Kind::summoned, {}}), QStringLiteral("استُدعي أمين الصندوق لتقديم أسباب التأخير"));
    EXPECT_EQ(WarnBox::textOf({WarnBox::Kind::offer, {}}), QStringLiteral("تحذير — يرجى الترحيل"));
}

// Picks one branch out of a reply that holds several: the home sum of "a" is 5 and not the 7 of
// "b", and a branch the reply does not know gives an empty map, not an error.
TEST(BranchInventory, OneBranchOfTheReply)
{
    ManagementCalls::CollectionMap reply;
    reply[QStringLiteral("a")][QStringLiteral("2026-01")] = mgmt::sums(5);
    reply[QStringLiteral("b")][QStringLiteral("2026-01")] = mgmt::sums(7);
    EXPECT_EQ(branch_inventory::monthsOf(reply, QStringLiteral("a")).value(QStringLiteral("2026-01")).home, 5);
    EXPECT_TRUE(branch_inventory::monthsOf(reply, QStringLiteral("c")).isEmpty());
    // The subject is expected without the leading words of the branch's name, leaving the place
    // alone.
    const InventorySource s = branch_inventory::source(mgmt::branch("a", QStringLiteral("ميسان"), 0, QStringLiteral("فرع مبيعات العمارة")));
    EXPECT_EQ(s.title, QStringLiteral("الجباية"));
    EXPECT_EQ(s.subject, QStringLiteral("العمارة"));
    EXPECT_FALSE(s.monthReport);
}

class Branches : public OversightTest
{
protected:
    void SetUp() override
    {
        OversightTest::SetUp();
        // Signing in comes after the base SetUp, which prepares the store the settings are written
        // to. A test that needs another role calls as again before it shows the page.
        as(QStringLiteral("admin"), QStringLiteral("ميسان"));
    }
    // b1 five working days late, b2 disabled with nothing waiting, b3 three
    // days (orange), b4 in another governorate.
    void seedFour()
    {
        replies.branches = {branch("b1", QStringLiteral("ميسان"), 1000, QStringLiteral("فرع العمارة")),
                            branch("b2", QStringLiteral("ميسان"), 0, QStringLiteral("فرع المجر"), true),
                            branch("b3", QStringLiteral("ميسان"), 0, QStringLiteral("فرع الميمونة")),
                            branch("b4", QStringLiteral("البصرة"), 0, QStringLiteral("فرع الزبير"))};
        // Two months of one branch, 400 and 100, so that the card's total of 500 can only come
        // from adding them up.
        replies.collection = {collected("b1", QStringLiteral("2026-03"), 400), collected("b1", QStringLiteral("2026-01"), 100)};
        replies.pending = {pending("b1", Channel::cash, QStringLiteral("2026-03-10"), 700, 5),
                           pending("b3", Channel::cash, QStringLiteral("2026-03-13"), 90, 3),
                           pending("b4", Channel::cash, QStringLiteral("2026-03-01"), 60, 9)};
    }
    // Fill the replies and choose the role before calling this, because the page starts loading
    // when it is shown. It returns after the first load has ended, failed loads included, so
    // callers check the state where it matters.
    BranchesPage *page(int w = 1360, int h = 860)
    {
        auto *p = show(new BranchesPage, w, h);
        EXPECT_TRUE(mgmt::waitFor([p] { return settled(p->view()); })) << p->view()->failure().toStdString();
        QCoreApplication::processEvents();
        return p;
    }
};

TEST_F(Branches, TheCardsOfTheDepartment)
{
    seedFour();
    BranchesPage *p = page();
    ASSERT_EQ(p->view()->state(), LoadedView::State::Data) << p->view()->failure().toStdString();
    // The load in its order: the escalation first.
    QStringList order;
    for (const fake::Request &s : fake->requests)
        order << s.path.section(QLatin1Char('/'), -1);
    // Keeps the first appearance of each path, so the further pages of one list do not disturb the
    // order. The last entry is then the last path to be asked for the first time.
    order.removeDuplicates();
    EXPECT_EQ(order.mid(0, 5), (QStringList{QStringLiteral("escalate_warnings"), QStringLiteral("notices"),
                                            QStringLiteral("branches"), QStringLiteral("collection_by_month"),
                                            QStringLiteral("pending_days")}));
    EXPECT_EQ(order.last(), QStringLiteral("holidays"));
    const QList<QWidget *> cards = p->cards();
    // The fake server sends all four branches whatever the request asks for, so leaving out b4,
    // which lies in another governorate, is the page's own doing.
    ASSERT_EQ(cards.size(), 3);
    auto *c1 = static_cast<oversight::StripeCard *>(p->card(QStringLiteral("b1")));
    auto *c2 = static_cast<oversight::StripeCard *>(p->card(QStringLiteral("b2")));
    auto *c3 = static_cast<oversight::StripeCard *>(p->card(QStringLiteral("b3")));
    // Checked before use, since card gives a pointer that the casts above pass on as it is, null
    // included.
    ASSERT_TRUE(c1 && c2 && c3);
    // No limits are seeded here, so the default ones grade the cards: five days late is red, three
    // days is orange, and b2 with nothing waiting has no stripe at all.
    EXPECT_EQ(c1->stripe(), red());
    EXPECT_EQ(c3->stripe(), orange());
    EXPECT_FALSE(c2->stripe());
    EXPECT_EQ(c1->findChild<TintChip *>(QStringLiteral("LateChip"))->text(), QStringLiteral("تأخير 5 يوم"));
    EXPECT_EQ(c3->findChild<TintChip *>(QStringLiteral("LateChip"))->text(), QStringLiteral("تأخير 3 يوم"));
    // The disabled branch: muted, "موقوف", nothing waiting, no warning.
    EXPECT_NE(c2->findChild<TintChip *>(QStringLiteral("DisabledChip")), nullptr);
    EXPECT_EQ(c2->findChild<QLabel *>(QStringLiteral("BranchName"))->property("tone").toByteArray(), "muted");
    EXPECT_EQ(c1->findChild<QLabel *>(QStringLiteral("BranchName"))->property("tone").toByteArray(), "ink");
    EXPECT_EQ(c2->findChild<TintChip *>(QStringLiteral("LateChip")), nullptr);
    EXPECT_EQ(p->warnBox(QStringLiteral("b2")), nullptr);
    // The amounts are looked for in the text of all labels joined together, so the check does not
    // depend on which label shows them.
    QStringList texts;
    for (QLabel *l : c2->findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("لا يوجد")));
    ASSERT_NE(p->warnBox(QStringLiteral("b1")), nullptr);
    EXPECT_EQ(p->warnBox(QStringLiteral("b1"))->text(), QStringLiteral("تحذير — يرجى الترحيل"));
    texts.clear();
    for (QLabel *l : c1->findChildren<QLabel *>())
        texts << l->text();
    // The one day here is the number of days waiting, not the lateness: b1 has a single pending
    // day of 700 that is five working days old.
    EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("700 د.ع — 1 يوم")));
    EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("500 د.ع")));
    shot(m_window.get(), QStringLiteral("branches_admin_1360"));
}

// Follows one warning from the tap to the end of the reload. Between the stored send and the
// arrival of the new notices the box must not fall back to an offer, or a second tap would send
// the warning twice.
TEST_F(Branches, ASentWarningStaysSentUntilItsReloadHasSettled)
{
    seedFour();
    BranchesPage *p = page();
    WarnBox *box = p->warnBox(QStringLiteral("b1"));
    ASSERT_NE(box, nullptr);
    const int loads = p->view()->loadsStarted();
    // The backend now holds the warning (what the reload will read).
    replies.notices = {notice(QStringLiteral("w9"), QStringLiteral("b1"), NoticeKind::warning, format::localNow())};
    // The reload answers slowly, so it is still running when the send is seen stored.
    replies.readDelayMs = 400;
    box->tap();
    // The box is asked for again after each step and the first pointer is not reused, since the
    // page may build a new box when its state changes.
    EXPECT_EQ(p->warnBox(QStringLiteral("b1"))->view().kind, WarnBox::Kind::sending);
    // Waits for both events, the stored notice and the start of a further load, so the checks
    // below fall inside the 400 ms in which the reload has no answer.
    ASSERT_TRUE(mgmt::waitFor([&] { return replies.sentNotices.size() == 1 && p->view()->loadsStarted() > loads; }));
    // The send is stored and the reload runs: a second tap must find no offer.
    ASSERT_TRUE(p->view()->busy());
    WarnBox *during = p->warnBox(QStringLiteral("b1"));
    ASSERT_NE(during, nullptr);
    EXPECT_EQ(during->view().kind, WarnBox::Kind::sending);
    during->tap();
    ASSERT_TRUE(mgmt::waitFor([&] { return !p->view()->busy(); }));
    QCoreApplication::processEvents();
    // Still one notice after two taps, counted once the reload is over.
    EXPECT_EQ(replies.sentNotices.size(), 1);
    EXPECT_EQ(replies.sentNotices[0].value(QStringLiteral("title")).toString(), QStringLiteral("تحذير — يرجى الترحيل"));
    EXPECT_EQ(replies.sentNotices[0].value(QStringLiteral("branch_id")).toString(), QStringLiteral("b1"));
    const QString body = replies.sentNotices[0].value(QStringLiteral("body")).toString();
    // The body lists the waiting day with its weekday, date, channel and amount, taken from the
    // row seeded for b1.
    EXPECT_TRUE(body.contains(QStringLiteral("الثلاثاء 2026/03/10 — الجباية اليومية: 700 د.ع"))) << body.toStdString();
    WarnBox *after = p->warnBox(QStringLiteral("b1"));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->view().kind, WarnBox::Kind::sent);
    EXPECT_EQ(after->view().due, QDate(2026, 3, 19)); // sent on a Wednesday
    EXPECT_FALSE(p->sending(QStringLiteral("b1")));
}

// A refused send changes nothing on the backend, so the page is expected to return to the offer by
// itself: no further load is started and the version stays at 0.
TEST_F(Branches, AFailedSendOffersTheWarningAgainWithoutAReload)
{
    seedFour();
    BranchesPage *p = page();
    replies.failNotices = true;
    const int loads = p->view()->loadsStarted();
    p->warnBox(QStringLiteral("b1"))->tap();
    // There is no reload to wait for here, so the end of the sending mark is the signal. The tap
    // sets that mark at once, so the wait cannot pass before the send has run.
    ASSERT_TRUE(mgmt::waitFor([&] { return !p->sending(QStringLiteral("b1")); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(p->view()->loadsStarted(), loads);
    EXPECT_EQ(p->warnBox(QStringLiteral("b1"))->view().kind, WarnBox::Kind::offer);
    EXPECT_EQ(p->version(), 0);
}

TEST_F(Branches, TheDirectorSeesNoWritesAndTheLegendOnlyForAGovernorate)
{
    // Replaces the admin sign-in of SetUp and must come before page, which reads the role for its
    // cards and buttons.
    as(QStringLiteral("director"));
    seedFour();
    replies.govSettings = {QJsonObject{{QStringLiteral("governorate"), QStringLiteral("البصرة")},
                                       {QStringLiteral("pct_good"), 90},
                                       {QStringLiteral("pct_min"), 70},
                                       {QStringLiteral("warn_days"), 8},
                                       {QStringLiteral("late_days"), 10}}};
    BranchesPage *p = page();
    EXPECT_EQ(p->cards().size(), 4);
    EXPECT_EQ(p->warnBox(QStringLiteral("b1")), nullptr);
    // The holidays serve the warnings' deadlines. Without warning boxes they are not asked for.
    EXPECT_EQ(replies.count(QStringLiteral("holidays")), 0);
    EXPECT_EQ(p->appBar()->actions().size(), 2); // the chip and the refresh
    auto *legend = p->view()->content()->findChild<LateLegend *>();
    ASSERT_NE(legend, nullptr);
    // isVisibleTo looks at the legend's own hidden flag and its parents up to the page, so the
    // result does not hang on the window being on screen.
    EXPECT_FALSE(legend->isVisibleTo(p));
    // The Basra branch is graded by its own limits: 9 days is orange there.
    EXPECT_EQ(static_cast<oversight::StripeCard *>(p->card(QStringLiteral("b4")))->stripe(), orange());
    // Choosing a governorate narrows data that is already loaded, so the request total has to stay
    // the same while the cards drop from four to one.
    const int requests = replies.total();
    GovScope::choose(QStringLiteral("البصرة"));
    QCoreApplication::processEvents();
    EXPECT_EQ(replies.total(), requests);
    ASSERT_EQ(p->cards().size(), 1);
    EXPECT_TRUE(legend->isVisibleTo(p));
    EXPECT_EQ(legend->texts().join(QLatin1Char('|')), QStringLiteral("تنبيه المبالغ غير المرحّلة:|من 8 أيام|أكثر من 10 أيام"));
    shot(m_window.get(), QStringLiteral("branches_director_basra"));
}

// Guards what a user would lose if the cards were rebuilt: the scroll position, the number shown
// and the focus. The pointers are compared too, because an equal-looking new card would have
// dropped the focus.
TEST_F(Branches, AReloadAndAChipChangeKeepScrollShownCountAndFocus)
{
    as(QStringLiteral("director"));
    for (int i = 0; i < 25; ++i) {
        const QString id = QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0'));
        replies.branches.append(branch(id, QStringLiteral("ميسان"), 0, QStringLiteral("فرع رقم %1").arg(i)));
        // Ages run from 0 to 6 and repeat, so the list mixes late and fresh branches: m05 gets 5
        // and m07 gets 0 again.
        replies.pending.append(pending(id, Channel::cash, QStringLiteral("2026-03-10"), 100 + i, i % 7));
    }
    BranchesPage *p = page(1000, 700);
    ShowMore *list = p->list();
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->moreButton(), nullptr);
    list->moreButton()->press();
    QCoreApplication::processEvents();
    EXPECT_EQ(list->shown(), 20);
    auto *scroll = p->view()->content()->findChild<QScrollArea *>();
    QCoreApplication::processEvents();
    // A scroll bar cuts a value down to its range, and the range is known only after the added
    // cards are laid out, hence the event round before this.
    scroll->verticalScrollBar()->setValue(400);
    QWidget *card = p->card(QStringLiteral("m05"));
    card->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), card);
    // New figures for another branch, loaded again.
    replies.pending[20] = pending(QStringLiteral("m20"), Channel::cash, QStringLiteral("2026-03-10"), 999, 6);
    p->appBar()->findChild<QPushButton *>(QStringLiteral("refresh"))->click();
    // The view is already settled when refresh is clicked, so the version is needed to tell the
    // new result from the old one.
    ASSERT_TRUE(mgmt::waitFor([&] { return settled(p->view()) && p->version() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(p->list(), list);
    EXPECT_EQ(list->shown(), 20);
    EXPECT_EQ(p->card(QStringLiteral("m05")), card);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 400);
    EXPECT_EQ(QApplication::focusWidget(), card);
    // The governorate in view changes: the same branches, regrouped in place.
    GovScope::choose(QStringLiteral("ميسان"));
    QCoreApplication::processEvents();
    EXPECT_EQ(p->list(), list);
    EXPECT_EQ(list->shown(), 20);
    EXPECT_EQ(p->card(QStringLiteral("m05")), card);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 400);
    EXPECT_EQ(QApplication::focusWidget(), card);
}

TEST_F(Branches, NoBranchesAndAFailedRead)
{
    // Signed in: a failed read is the internet's, not an ended session's.
    cloud.resetForTests();
    startFake(true);
    // Set again after the second startFake, in the same order as in the fixture's SetUp.
    fake->handler = [this](const fake::Request &s) { return replies.answer(s); };
    BranchesPage *p = page(420, 860);
    // No rows is a result like any other: the state is Data with the empty notice showing, not
    // Failed.
    ASSERT_EQ(p->view()->state(), LoadedView::State::Data);
    EXPECT_TRUE(p->cards().isEmpty());
    auto *empty = p->view()->content()->findChild<EmptyState *>();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisibleTo(p));
    // Switched on after the first load, so that the reload started by bump is the one that fails.
    // The text expected is the page's own wording and not the message in the 500 reply.
    replies.failPending = true;
    p->bump();
    ASSERT_TRUE(mgmt::waitFor([&] { return p->view()->state() == LoadedView::State::Failed; }));
    EXPECT_EQ(p->view()->failure(), QStringLiteral("تعذّر جلب المبالغ غير المرحّلة — تأكّد من الإنترنت"));
}

// ---- the branch's page ------------------------------------------------------------------------

class BranchPageTest : public OversightTest
{
protected:
    void SetUp() override
    {
        OversightTest::SetUp();
        as(QStringLiteral("admin"), QStringLiteral("ميسان"));
        // The ages agree with the fixed Wednesday the 18th when Friday and Saturday are off: from
        // the 11th there are the 12th, 15th, 16th, 17th and 18th, which makes 5. The row of b2 is
        // there to be left out.
        replies.pending = {pending("b1", Channel::cash, QStringLiteral("2026-03-11"), 500, 5),
                           pending("b1", Channel::ePayments, QStringLiteral("2026-03-12"), 400, 4, "ready"),
                           pending("b1", Channel::cash, QStringLiteral("2026-03-13"), 300, 3),
                           pending("b1", Channel::cash, QStringLiteral("2026-03-17"), 200, 1),
                           pending("b1", Channel::cash, QStringLiteral("2026-03-18"), 100, 0),
                           pending("b2", Channel::cash, QStringLiteral("2026-03-01"), 60, 9)};
    }
    BranchInfo b1() const { return mgmt::branch("b1", QStringLiteral("ميسان"), 0, QStringLiteral("فرع مبيعات العمارة")); }
    // Switches to the second tab before asking for it and waits for its load, so the callers can
    // read the day cards straight away.
    PendingTab *tab(BranchPage *page)
    {
        page->showTab(1);
        PendingTab *t = page->pendingTab();
        EXPECT_TRUE(mgmt::waitFor([t] { return settled(t->view()); }));
        QCoreApplication::processEvents();
        return t;
    }
};

TEST_F(BranchPageTest, AgesStripesChipsAndTheComposer)
{
    auto *page = show(new BranchPage(b1()));
    EXPECT_EQ(page->appBar()->tabBar()->count(), 2);
    EXPECT_EQ(page->tab(), 0);
    // The inventory reads the backend once; a setting written loads nothing again.
    ASSERT_TRUE(mgmt::waitFor([&] { return !page->inventory()->cards().isEmpty(); }));
    const int reads = replies.count(QStringLiteral("collection_by_month"));
    EXPECT_GE(reads, 1);
    Repo::instance().saveSettings({{QStringLiteral("director_gov"), QStringLiteral("البصرة")}});
    QCoreApplication::processEvents();
    EXPECT_EQ(replies.count(QStringLiteral("collection_by_month")), reads);
    PendingTab *t = tab(page);
    const QList<QWidget *> cards = t->dayCards();
    // Five and not six, because the fake also returns the day of b2 and the tab has to drop it.
    ASSERT_EQ(cards.size(), 5);
    struct Want
    {
        QColor stripe;
        QString chip;
    } want[] = {{red(), QStringLiteral("منذ 5 يوم")},
                {orange(), QStringLiteral("منذ 4 يوم")},
                {orange(), QStringLiteral("منذ 3 يوم")},
                {PaletteOf::pal().success, QStringLiteral("منذ 1 يوم")},
                {PaletteOf::pal().success, QStringLiteral("اليوم")}};
    for (int i = 0; i < 5; ++i) {
        auto *card = static_cast<oversight::StripeCard *>(cards[i]);
        EXPECT_EQ(card->stripe(), want[i].stripe) << i;
        auto *chip = card->findChild<TintChip *>(QStringLiteral("AgeChip"));
        EXPECT_EQ(chip->text(), want[i].chip) << i;
        EXPECT_EQ(chip->color(), want[i].stripe) << i;
    }
    // The second card is the electronic payment of the 12th, seeded as "ready", so its section
    // line carries the channel and that status.
    EXPECT_EQ(cards[1]->findChild<QLabel *>(QStringLiteral("DaySection"))->text(),
              QStringLiteral("الجباية الإلكترونية  •  ") + label(SheetStatus::ready));
    EXPECT_TRUE(t->printButton()->isEnabled());
    ASSERT_NE(t->composeButton(), nullptr);
    // The composer: a warning listing the days of ages 3, 4 and 5 only.
    const auto [kind, body] = PendingTab::composition(*t->view()->value<PendingTab::Data>());
    EXPECT_EQ(kind, NoticeKind::warning);
    // The days come oldest first, so the first three are those aged 5, 4 and 3. The days aged 1
    // and 0 are still young and stay out of the warning.
    QList<PendingDay> late = t->view()->value<PendingTab::Data>()->days.mid(0, 3);
    // Stops the test here if there is no text, since the next line reads it.
    ASSERT_TRUE(body);
    EXPECT_EQ(*body, ManagementCalls::warningBody(late));
    t->composeButton()->click();
    QWidget *dialog = nullptr;
    // The dialog opens through the event loop, so it is waited for. The assignment inside the
    // condition keeps the pointer for the checks that follow.
    ASSERT_TRUE(mgmt::waitFor([&] { return (dialog = mgmt::openDialog(m_window.get())) != nullptr; }));
    EXPECT_EQ(dialog->findChild<QPlainTextEdit *>(QStringLiteral("body"))->toPlainText(), *body);
    mgmt::press(dialog, "CancelButton");
    shot(m_window.get(), QStringLiteral("branch_pending_1360"));
    // The report of what is shown.
    const reports::Report report = PendingTab::reportOf(b1(), t->view()->value<PendingTab::Data>()->days);
    EXPECT_TRUE(report.fileName.startsWith(QStringLiteral("varnod_pending_")));
    // The PDF takes rendering time and is made only when pictures are wanted; the checks above do
    // not need it.
    if (ScreenTestShot::wanted()) {
        const QByteArray pdf =
            reports::ReportPrinter::pdfNow(reports::ReportPrinter::pagesNow(report, reports::ReportPrinter::loadLogo()));
        QFile f(QDir(qEnvironmentVariable("VARNOD_SHOTS")).filePath(QStringLiteral("pending_report.pdf")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdf);
    }
}

// Covers the two edges of composition. Days that are all young still give a warning, but its text
// lists no day; no days at all give a general notice without a prepared text.
TEST_F(BranchPageTest, YoungDaysStillWarnAndNoDaysIsAGeneralNotice)
{
    PendingTab::Data young;
    young.days = {mgmt::pendingDay(QStringLiteral("b1"), Channel::cash, 10, 1)};
    const auto [k1, b1body] = PendingTab::composition(young);
    EXPECT_EQ(k1, NoticeKind::warning);
    EXPECT_EQ(*b1body, ManagementCalls::warningBody({}));
    const auto [k2, b2body] = PendingTab::composition(PendingTab::Data{});
    EXPECT_EQ(k2, NoticeKind::general);
    EXPECT_FALSE(b2body);
    // Emptied before the page is shown, since SetUp has already seeded days for b1.
    replies.pending = {};
    auto *page = show(new BranchPage(b1()), 420, 860);
    PendingTab *t = tab(page);
    EXPECT_FALSE(t->printButton()->isEnabled());
    EXPECT_TRUE(t->dayCards().isEmpty());
    auto *empty = t->view()->content()->findChild<EmptyState *>();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisibleTo(t));
}

// The director may read and print but not write, so both buttons that change something are
// expected to be null, not merely disabled.
TEST_F(BranchPageTest, TheDirectorOnlyPrints)
{
    as(QStringLiteral("director"));
    auto *page = show(new BranchPage(b1()));
    PendingTab *t = tab(page);
    EXPECT_NE(t->printButton(), nullptr);
    EXPECT_EQ(t->composeButton(), nullptr);
    EXPECT_EQ(t->limitsButton(), nullptr);
    // The refresh reloads the tab in place.
    QWidget *first = t->dayCards().first();
    page->appBar()->findChild<QPushButton *>(QStringLiteral("refresh"))->click();
    ASSERT_TRUE(mgmt::waitFor([&] { return settled(t->view()) && t->version() == 1; }));
    EXPECT_EQ(t->dayCards().first(), first);
}
