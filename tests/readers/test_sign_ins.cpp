// The sign-in log: its cards, its states and its loads.
#include "audit_fixture.h"

#include "core/format.h"
#include "core/theme.h"
#include "data/store/repo_error.h"
#include "ui/account/event_card.h"
#include "ui/account/sign_ins_page.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/entrance.h"
#include "ui/frame/paged_list_view.h"

#include "core/await_signal.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QPushButton>
#include <QTimeZone>

#include <chrono>

using namespace audittest;
using testing_support::waitUntil;
using ui::EventCard;
using ui::SignInsPage;

namespace {

// Counts back from a fixed moment, 09:00 UTC on 5 March 2026, so the cards don't depend on when
// the test runs. With minutesAgo 3 the event is at 08:57; a negative value goes forward, so -5
// gives 09:05.
SignInEvent event(bool in, bool phone, const QString &device, const QString &user, const QString &version,
                  int minutesAgo = 0)
{
    SignInEvent e;
    e.isSignIn = in;
    e.isPhone = phone;
    e.deviceName = device;
    e.username = user;
    e.appVersion = version;
    e.at = QDateTime(QDate(2026, 3, 5), QTime(9, 0), QTimeZone::utc()).addSecs(-60 * minutesAgo);
    return e;
}

// Newest first, one minute apart: event 0 is at 09:00 and event 11 at 08:49. The index in the
// device and user names makes each one recognisable, and sign-ins and phones alternate at
// different steps to mix the cards.
QList<SignInEvent> many(int n)
{
    QList<SignInEvent> out;
    for (int i = 0; i < n; ++i)
        out << event(i % 2 == 0, i % 3 == 0, QStringLiteral("PC-%1").arg(i), QStringLiteral("br%1").arg(i),
                     QStringLiteral("1.0.0"), i);
    return out;
}

// A log that answers after `ms` with `events`, or fails with `failure`.
SignInsPage::Loader answering(QList<SignInEvent> events, int ms = 0, std::optional<QString> failure = std::nullopt,
                              std::shared_ptr<QList<std::optional<QString>>> asked = nullptr)
{
    // The captured values live in the lambda and not in the coroutine's frame, so the Loader has
    // to outlive a load that is still sleeping.
    return [events, ms, failure, asked](std::optional<QString> id) -> QCoro::Task<QList<SignInEvent>> {
        // Noted before any wait or failure, so the list counts loads that were started, whatever
        // became of them.
        if (asked)
            asked->append(id);
        if (ms > 0)
            co_await async::sleepFor(std::chrono::milliseconds(ms));
        // A failure wins over the events. The exception leaves through the task and reaches the
        // page where it awaits the load.
        if (failure)
            throw RepoError(*failure);
        co_return events;
    };
}

// Gives the detail lines of the cards that exist now; a paged list makes cards for its shown rows,
// not for the whole log.
QStringList shownDetails(QWidget *page)
{
    QStringList out;
    for (auto *c : page->findChildren<EventCard *>())
        if (auto *l = c->findChild<QLabel *>(QStringLiteral("EventDetail")))
            out << l->text();
    return out;
}

// Adds nothing to AuditTest but a suite name of its own.
class SignIns : public AuditTest
{
};

} // namespace

TEST_F(SignIns, ACardShowsOnlyThePartsThatArePresent)
{
    struct Case
    {
        SignInEvent e;
        bool showUser;
        const char *action;
        const char *detail;
        bool success;
    };
    // The first two cases are the same event with and without the user name. In the others a
    // missing part takes its separator with it, down to a card that says only computer or phone.
    const QList<Case> cases{
        {event(true, true, "Galaxy A14", "reader7", "1.0.0+26"), true, "دخول",
         "هاتف  •  Galaxy A14  •  reader7  •  الإصدار 1.0.0+26", true},
        {event(true, true, "Galaxy A14", "reader7", "1.0.0+26"), false, "دخول",
         "هاتف  •  Galaxy A14  •  الإصدار 1.0.0+26", true},
        {event(false, false, "", "", ""), true, "خروج", "حاسوب", false},
        {event(false, true, "", "", ""), true, "خروج", "هاتف", false},
        {event(true, false, "DESK-2", "", "1.0.0"), true, "دخول", "حاسوب  •  DESK-2  •  الإصدار 1.0.0", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.detail);
        EXPECT_EQ(EventCard::actionText(c.e), QString::fromUtf8(c.action));
        EXPECT_EQ(EventCard::detailText(c.e, c.showUser), QString::fromUtf8(c.detail));
        const Palette &pal = PaletteOf::pal();
        EXPECT_EQ(EventCard::colorOf(c.e), c.success ? pal.success : pal.warn);
        EventCard card(c.e, c.showUser);
        EXPECT_EQ(card.findChild<QLabel *>(QStringLiteral("EventTime"))->text(), format::momentLabel(c.e.at));
        // Device and user names come from outside the program, so they are shown as plain text and
        // never read as markup.
        EXPECT_EQ(card.findChild<QLabel *>(QStringLiteral("EventDetail"))->textFormat(), Qt::PlainText);
    }
}

TEST_F(SignIns, StatesTitlesAndTheLogOfEveryAccount)
{
    struct Case
    {
        const char *name;
        std::optional<QString> accountId;
        std::optional<QString> title;
        SignInsPage::Loader load;
        SignInsPage::State state;
        QStringList texts; // empty-state title and subtitle
    };
    const QString noServer = QStringLiteral("لا يوجد اتصال بالخادم");
    const QString noNet = QStringLiteral("تعذّر جلب سجل الدخول — تأكّد من الإنترنت");
    // A failed load keeps one fixed title and passes the loader's own error text on as the
    // subtitle, which is why two different failures are tried. Cases without texts expect a list
    // in place of the empty state.
    const QList<Case> cases{
        {"offline", std::nullopt, std::nullopt, answering({}, 0, noServer), SignInsPage::State::Failed,
         {QStringLiteral("تعذّر جلب سجل الدخول"), noServer}},
        {"unreachable", QStringLiteral("a1"), QStringLiteral("فرع المجر"), answering({}, 0, noNet),
         SignInsPage::State::Failed, {QStringLiteral("تعذّر جلب سجل الدخول"), noNet}},
        {"empty", std::nullopt, std::nullopt, answering({}), SignInsPage::State::Empty,
         {QStringLiteral("لا توجد عمليات دخول مسجّلة بعد"), QStringLiteral("يُسجَّل كل دخول وخروج من الحاسوب أو الهاتف هنا")}},
        {"every account", std::nullopt, std::nullopt, answering(many(3)), SignInsPage::State::Events, {}},
        {"one account", QStringLiteral("a1"), QString(), answering(many(3)), SignInsPage::State::Events, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *page = new SignInsPage(c.accountId, c.title, c.load);
        host(page, 1000);
        // A load ends in one of the other three states, so leaving Loading is the sign that the
        // page may be examined.
        ASSERT_TRUE(waitUntil([&] { return page->state() != SignInsPage::State::Loading; }));
        EXPECT_EQ(page->state(), c.state);
        // Whether a title was given decides the app bar's form. It is independent of the account
        // id, which decides below whether user names are shown.
        EXPECT_EQ(page->appBar()->title(), c.title ? QStringLiteral("سجل الدخول — ") + *c.title
                                                   : QStringLiteral("سجل الدخول"));
        if (!c.texts.isEmpty()) {
            EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("EmptyTitle"))->text(), c.texts.at(0));
            EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("EmptySubtitle"))->text(), c.texts.at(1));
        }
        if (c.state == SignInsPage::State::Events) {
            const QStringList details = shownDetails(page);
            // ASSERT, because at(0) below would stop the program on an empty list.
            ASSERT_EQ(details.size(), 3);
            // User names only in the log of every account.
            EXPECT_EQ(details.at(0).contains(QStringLiteral("br0")), !c.accountId.has_value()) << details.at(0).toStdString();
        }
    }
}

TEST_F(SignIns, TwoHundredEventsTenAtATimeAndTheOneAccountAsked)
{
    // Shared with the loader, so the test can read afterwards which accounts were asked for and
    // how often.
    auto asked = std::make_shared<QList<std::optional<QString>>>();
    auto *page = new SignInsPage(QStringLiteral("acc-9"), QStringLiteral("x"), answering(many(200), 0, {}, asked));
    host(page, 420);
    ASSERT_TRUE(waitUntil([&] { return page->state() == SignInsPage::State::Events; }));
    ASSERT_EQ(asked->size(), 1);
    EXPECT_EQ(asked->first(), std::optional<QString>(QStringLiteral("acc-9")));
    auto *list = page->findChild<ui::PagedListView *>();
    ASSERT_TRUE(list);
    EXPECT_EQ(page->findChildren<EventCard *>().size(), 10);
    // Ten cards are there at first and each press adds ten, so 19 presses lead from 20 to 200.
    for (int shown = 20; shown <= 200; shown += 10) {
        // Asked for afresh in each round, because the list stops offering a button once everything
        // is shown.
        ASSERT_TRUE(list->moreButton());
        list->moreButton()->press();
        QApplication::processEvents();
        EXPECT_EQ(list->shown(), shown);
    }
    QApplication::processEvents();
    EXPECT_FALSE(list->moreButton()) << "no more after the 200th";
    EXPECT_EQ(page->findChildren<EventCard *>().size(), 200);
}

TEST_F(SignIns, OnlyOpeningAndRefreshLoadTheLatestWinsAndTheOldListStays)
{
    // The first load answers late with one event; the refresh soon with two.
    auto calls = std::make_shared<int>(0);
    SignInsPage::Loader load = [calls](std::optional<QString>) -> QCoro::Task<QList<SignInEvent>> {
        // The number is taken before the sleep and kept in a local. Reading the counter after it
        // would give the number of a later load that had started meanwhile.
        const int call = ++*calls;
        co_await async::sleepFor(std::chrono::milliseconds(call == 1 ? 400 : call == 2 ? 40 : 300));
        // Each load answers with its own number of events, 1, 2 or 4, so counting the cards tells
        // which load is on the screen.
        co_return many(call == 1 ? 1 : call == 2 ? 2 : 4);
    };
    auto *page = new SignInsPage(std::nullopt, std::nullopt, load);
    host(page, 1000);
    // Starts the second load while the first is still sleeping. It answers after 40 ms, well
    // before the first one's 400.
    page->findChild<QPushButton *>(QStringLiteral("RefreshButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return page->state() == SignInsPage::State::Events; }));
    EXPECT_EQ(page->findChildren<EventCard *>().size(), 2);
    // Longer than the first load's 400 ms, so its late answer has surely come by the time the
    // cards are counted again.
    QTest::qWait(500);
    EXPECT_EQ(page->findChildren<EventCard *>().size(), 2) << "the older load came last and lost";

    // A store notification (a synchronising branch has many) loads nothing.
    Repo::instance().saveSettings({{QStringLiteral("theme"), QStringLiteral("light")}});
    QApplication::processEvents();
    EXPECT_EQ(*calls, 2);

    page->refresh();
    // The third load takes 300 ms, so at 100 ms it is still under way: the state must not fall
    // back to Loading and the two old cards must still be there.
    QTest::qWait(100);
    EXPECT_EQ(page->state(), SignInsPage::State::Events);
    EXPECT_EQ(page->findChildren<EventCard *>().size(), 2) << "the old list stays while loading";
    ASSERT_TRUE(waitUntil([&] { return page->findChildren<EventCard *>().size() == 4; }));
}

// A refresh over the list takes the new log in place: a new event comes in
// at the top, the cards of the events already shown stay (no entrance plays
// again) and move down; an event gone from the log goes from the list.
TEST_F(SignIns, ARefreshTakesANewEventInPlace)
{
    // Shared with the loader, so that changing it here changes what the next refresh brings.
    auto log = std::make_shared<QList<SignInEvent>>(many(12));
    SignInsPage::Loader load = [log](std::optional<QString>) -> QCoro::Task<QList<SignInEvent>> {
        QList<SignInEvent> copy = *log;
        co_return copy;
    };
    auto *page = new SignInsPage(std::nullopt, std::nullopt, load);
    host(page, 1000);
    ASSERT_TRUE(waitUntil([&] { return page->state() == SignInsPage::State::Events; }));
    auto *list = page->findChild<ui::PagedListView *>(QStringLiteral("SignInsList"));
    ASSERT_TRUE(list);
    // Lets the entrances of the first rows run out, so that any movement seen after the refresh
    // would come from the refresh.
    QTest::qWait(ui::Entrance::durationMs + ui::Entrance::delayMs(10) + 50);
    // The widgets themselves are remembered, not their texts: the test wants the same cards back,
    // not equal ones.
    QList<QWidget *> before;
    for (int i = 0; i < list->shown(); ++i)
        before << list->row(i);

    // Dated 09:05, five minutes after the newest event so far, so it belongs at the top.
    log->prepend(event(false, true, QStringLiteral("هاتف المدير"), QStringLiteral("br-new"), QStringLiteral("2.0.0"), -5));
    // The new event has already moved the others down by one, so index 4 holds what was row 3. The
    // log has 12 events again.
    log->removeAt(4); // the fourth event shown before
    page->refresh();
    QApplication::processEvents();
    EXPECT_EQ(page->findChild<ui::PagedListView *>(QStringLiteral("SignInsList")), list);
    ASSERT_EQ(list->shown(), 10);
    auto *fresh = qobject_cast<ui::Entrance *>(list->row(0));
    ASSERT_TRUE(fresh);
    // Read right after the refresh, with no wait for an animation, so an entrance just begun would
    // show less than 1.0.
    EXPECT_EQ(fresh->progress(), 1.0) << "a refresh plays no entrance";
    EXPECT_EQ(fresh->findChild<QLabel *>(QStringLiteral("EventAction"))->text(), EventCard::actionText(log->first()));
    EXPECT_TRUE(fresh->findChild<QLabel *>(QStringLiteral("EventDetail"))->text().contains(QStringLiteral("br-new")));
    // Rows 1..3 are the old 0..2; the old row 3 is gone; then the old 4.. follow.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(list->row(i), before.at(i - 1)) << i;
    // From here the two changes cancel out: the new event pushes rows down by one and the removed
    // one pulls them up again, so row 4 is the old row 4 and so on to row 9.
    for (int i = 4; i < 10; ++i)
        EXPECT_EQ(list->row(i), before.at(i)) << i;
    QApplication::processEvents();
    // processEvents() may leave widgets marked with deleteLater() alive, so their deletion is
    // forced here. Otherwise the removed event's card could still be counted and make eleven.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(page->findChildren<EventCard *>().size(), 10);
}

TEST_F(SignIns, TheBackendClientOfflineGivesItsOwnText)
{
    // Has to come before the page is made, since this page is given no loader and uses its own,
    // which asks the backend client.
    Cloud::instance().resetForTests();
    auto *page = new SignInsPage();
    host(page, 1000);
    ASSERT_TRUE(waitUntil([&] { return page->state() == SignInsPage::State::Failed; }));
    EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("EmptySubtitle"))->text(), QStringLiteral("لا يوجد اتصال بالخادم"));
}

TEST_F(SignIns, Shots)
{
    if (qEnvironmentVariableIsEmpty("VARNOD_SHOTS"))
        GTEST_SKIP();
    QList<SignInEvent> some = many(12);
    // The second event loses its device, user and version, so the pictures also show a card with
    // the shortest detail line among full ones.
    some[1].deviceName.clear();
    some[1].username.clear();
    some[1].appVersion.clear();
    struct Case
    {
        const char *name;
        std::optional<QString> id;
        SignInsPage::Loader load;
    };
    const QList<Case> cases{
        {"every", std::nullopt, answering(some)},
        {"one", QStringLiteral("a"), answering(some)},
        {"failure", std::nullopt, answering({}, 0, QStringLiteral("تعذّر جلب سجل الدخول — تأكّد من الإنترنت"))},
        {"empty", std::nullopt, answering({})},
    };
    // Two looks, two widths and four cases make 16 pictures, with names such as
    // signins_every_420_dark.
    for (bool dark : {false, true})
        for (int width : {1360, 420})
            for (const Case &c : cases) {
                applyLook(dark);
                auto *page = new SignInsPage(c.id, c.id ? std::optional<QString>(QStringLiteral("reader7")) : std::nullopt,
                                             c.load);
                QWidget *w = host(page, width);
                // The empty and failed pages are pictured too, so the wait is for any state but
                // Loading.
                waitUntil([&] { return page->state() != SignInsPage::State::Loading; });
                shot(w, QStringLiteral("signins_%1_%2_%3").arg(QString::fromUtf8(c.name)).arg(width).arg(dark ? "dark" : "light"));
            }
}
