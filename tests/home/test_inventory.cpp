// The annual inventory: the branch's two sources, the list of years, one
// year's page, its month taps and its printing.
#include "frame_fixture.h"
#include "wait_for.h"
#include "load_sums.h"
#include "screen_support.h"

#include "data/store/repo_error.h"
#include "printing/report_printer.h"
#include "printing/reports/period.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/count_up.h"
#include "ui/frame/icon_label.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/shell.h"
#include "ui/frame/totals_strip.h"
#include "ui/roles/branch_shell.h"
#include "ui/home/inventory_page.h"
#include "ui/home/load_card.h"
#include "ui/home/load_table.h"
#include "ui/home/year_card.h"
#include "ui/home/year_inventory_page.h"
#include "ui/reports/report_preview.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>

using namespace Qt::StringLiterals;

using models::Channel;
using models::LoadSums;
using models::TransferScope;
using ui::InventoryPage;
using ui::InventorySource;
using ui::MonthLoads;
using ui::YearCard;
using ui::YearInventoryPage;
using testing_support::sums;
namespace inv = ui::inventory_page;

namespace {

// Checks the annual inventory from its sources up to its pages, month reports and printing. Data
// comes either from the store, filled through transferred and seed and read by branchInventory, or
// from hand-made sources whose coroutines answer through later, at once or after a delay, or
// throw. A page is shown by itself with alone, or under a shell where taps have to push further
// pages or open a preview. Loading and rebuilding run through the event loop, so settle or a wait
// comes between an action and its checks.
template <class T> QCoro::Task<T> later(int ms, T value)
{
    // With 0 the coroutine never suspends, and since QCoro tasks start eagerly the value is ready
    // when the call returns. A positive delay lets a test put one answer behind another.
    if (ms > 0) {
        QCoro::Task<> waiting = QCoro::sleepFor(std::chrono::milliseconds(ms));
        co_await waiting;
    }
    co_return value;
}

// The co_return after the throw is never reached, but it makes this a coroutine. The error is then
// kept in the task and thrown at whoever awaits it, not at the plain call.
QCoro::Task<reports::Report> failingReport(QString)
{
    throw RepoError(u"تعذّر جلب التقرير الشهري"_s);
    co_return reports::Report();
}

class Inventory : public StillFrameTest
{
protected:

    // One sheet of `channel` with one reader row, moved into a transfer of
    // its book dated `on`.
    void transferred(Channel channel, const QString &on, const LoadSums &s)
    {
        Repo &repo = Repo::instance();
        // The empty id asks for a new sheet; the id that comes back ties the reader row below to
        // it.
        const QString sheet = repo.upsert(QStringLiteral("sheets"), {},
                                          {{QStringLiteral("channel"), models::code(channel)},
                                           {QStringLiteral("date"), on},
                                           {QStringLiteral("status"), QStringLiteral("ready")}});
        // Only three kinds are written, with the industrial sum going to high_amount. A test that
        // passes the third or fourth amount of sums would not find it in the store.
        repo.upsert(QStringLiteral("reader_rows"), {},
                    {{QStringLiteral("sheet_id"), sheet},
                     {QStringLiteral("reader_name"), u"قارئ"_s},
                     {QStringLiteral("home_amount"), s.home},
                     {QStringLiteral("commercial_amount"), s.commercial},
                     {QStringLiteral("high_amount"), s.industrial}});
        // The book follows from the channel, so cash and eReaders land in different books from the
        // two violations channels.
        repo.transfer(models::scope(channel), on);
    }
    // The year the tests' clock stands in (2026), a year before it and the
    // next one, in all four books.
    void seed()
    {
        // The collection inventory gets 1,680,000 in January and 2,300,000 in March, 3,980,000 for
        // 2026, and 90,000 for 2025. The violations inventory gets 75,000 for 2026 and 40,000 for
        // 2025. Many tests below expect these figures, so a change here has to be carried through
        // them.
        transferred(Channel::cash, u"2026-01-12"_s, sums(1250000, 430000));
        transferred(Channel::eReaders, u"2026-03-02"_s, sums(300000, 0, 0, 0, 2000000));
        transferred(Channel::cash, u"2025-06-15"_s, sums(90000, 0));
        transferred(Channel::overruns, u"2026-02-10"_s, sums(75000, 0));
        transferred(Channel::eOverruns, u"2025-12-20"_s, sums(0, 40000));
    }

    // A page alone in a window of the given width.
    template <class Page> Page *alone(Page *page, int width, int height = 860)
    {
        QWidget *w = window(width, height);
        auto *col = new QVBoxLayout(w);
        // Without margins the page is exactly as wide as the window, which the 700 and 699 pixel
        // rounds depend on.
        col->setContentsMargins(0, 0, 0, 0);
        col->addWidget(page);
        page->show();
        settle();
        return page;
    }
    // A shell whose one destination is `make`'s page.
    ui::Shell *shell(std::function<QWidget *()> make, int width)
    {
        ui::Destination d;
        d.label = u"الجرد السنوي"_s;
        d.icon = QStringLiteral("inventory_2_outlined");
        d.builder = std::move(make);
        // Kept in the fixture because the shell holds a pointer to the list.
        m_list = {d};
        QWidget *w = window(width, 860);
        auto *s = new ui::Shell(&m_list, 9, w);
        s->resize(w->size());
        s->show();
        settle();
        return s;
    }
    // Runs several rounds because handling one event can post the next. Deferred deletes are sent
    // by hand, since processEvents does not deliver them outside a running event loop; without
    // that, findChild could still meet widgets that were already replaced.
    static void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Null while no preview is open, which tests use both to wait for one and to show that none
    // came.
    reports::ReportPreviewPage *preview() const
    {
        return m_window ? m_window->findChild<reports::ReportPreviewPage *>() : nullptr;
    }
    YearInventoryPage *yearPage() const { return m_window ? m_window->findChild<YearInventoryPage *>() : nullptr; }
    // Searches the whole subtree, so it returns an empty list when the page shows its table.
    static QList<ui::LoadCard *> monthCards(QWidget *page) { return page->findChildren<ui::LoadCard *>(); }

    ui::Destinations m_list;
};

QStringList yearsOf(const QList<YearCard *> &cards)
{
    QStringList out;
    for (const YearCard *c : cards)
        out << QString::number(c->year());
    return out;
}

} // namespace

// Runs both branch sources over the same seeded store, so an amount from the other pair of books
// would show up as a wrong total.
TEST_F(Inventory, EachBranchSourceCountsOnlyItsTwoBooks)
{
    seed();
    const struct
    {
        bool overruns;
        const char *title;
        QList<int> years;
        // January is 1,250,000 + 430,000 = 1,680,000 and March is 300,000 + 2,000,000 = 2,300,000,
        // the latter from the electronic book.
        QMap<QString, qint64> months; // month -> total
        bool reports;
    } cases[] = {
        {false, "الجباية", {2026, 2025}, {{"2026-01", 1680000}, {"2026-03", 2300000}}, false},
        {true, "التجاوزات", {2026, 2025}, {{"2026-02", 75000}}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        const InventorySource source = inv::branchInventory(c.overruns);
        EXPECT_EQ(source.title, QString::fromUtf8(c.title));
        EXPECT_TRUE(source.subject.isEmpty());
        EXPECT_EQ(bool(source.monthReport), c.reports);
        QCoro::Task<QList<InventoryPage::Year>> loading = InventoryPage::load(source);
        const QList<InventoryPage::Year> years = testing_support::waitFor(loading);
        QList<int> listed;
        for (const auto &y : years)
            listed << y.year;
        // The order is part of the check: the newest year comes first.
        EXPECT_EQ(listed, c.years);
        QCoro::Task<MonthLoads> reading = source.loads(2026);
        const MonthLoads loads = testing_support::waitFor(reading);
        QMap<QString, qint64> totals;
        for (auto it = loads.begin(); it != loads.end(); ++it)
            totals[it.key()] = it.value().total();
        // Comparing whole maps also says that a month without transfers has no entry in the
        // source's answer. Filling up to twelve months is the year page's work.
        EXPECT_EQ(totals, c.months);
    }
    // The violations' 2025 is the electronic violations book alone.
    QCoro::Task<QList<InventoryPage::Year>> loading = InventoryPage::load(inv::branchInventory(true));
    const QList<InventoryPage::Year> years = testing_support::waitFor(loading);
    ASSERT_EQ(years.size(), 2);
    // Index 1 is 2025, whose one seeded violation is the commercial 40,000 of the electronic book.
    EXPECT_EQ(years[1].sums.commercial, 40000);
    EXPECT_EQ(years[1].sums.total(), 40000);
}

// An empty store still gives a card to open: the current year with a total of zero, not an empty
// page.
TEST_F(Inventory, WithoutTransfersOneCurrentYearOfZero)
{
    auto *page = alone(new InventoryPage(inv::branchInventory(false), false), 1360);
    const QList<YearCard *> cards = page->cards();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0]->year(), 2026);
    EXPECT_TRUE(cards[0]->current());
    EXPECT_EQ(cards[0]->total(), 0);
    EXPECT_EQ(cards[0]->stateText(), u"السنة الحالية — لغاية اليوم"_s);
    EXPECT_EQ(cards[0]->findChild<ui::CountUp *>(QStringLiteral("YearTotal"))->text(), u"0 د.ع"_s);
}

TEST_F(Inventory, ANextYearTransferComesFirstAsAClosedYear)
{
    seed();
    // Later than the clock's year 2026. Being current depends on the clock and not on being the
    // newest, so 2027 leads the list but reads as closed.
    transferred(Channel::cash, u"2027-01-02"_s, sums(5000, 0));
    auto *page = alone(new InventoryPage(inv::branchInventory(false), false), 1360);
    const QList<YearCard *> cards = page->cards();
    EXPECT_EQ(yearsOf(cards), (QStringList{u"2027"_s, u"2026"_s, u"2025"_s}));
    const struct
    {
        bool current;
        const char *state;
        qint64 total;
    } want[] = {
        {false, "مغلقة — من 1/1 إلى 31/12", 5000},
        {true, "السنة الحالية — لغاية اليوم", 3980000},
        {false, "مغلقة — من 1/1 إلى 31/12", 90000},
    };
    // The total 3,980,000 of the middle card is 1,680,000 + 2,300,000; the year's 75,000 of
    // violations must not be in it.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cards[i]->current(), want[i].current);
        EXPECT_EQ(cards[i]->stateText(), QString::fromUtf8(want[i].state));
        EXPECT_EQ(cards[i]->findChild<QLabel *>(QStringLiteral("YearState"))->text(), QString::fromUtf8(want[i].state));
        EXPECT_EQ(cards[i]->total(), want[i].total);
    }

    // A later transfer reaches the card in place: the same card, a new total.
    YearCard *current = cards[1];
    // Adds 20,000 to 3,980,000, so the card must reach 4,000,000.
    transferred(Channel::eReaders, u"2026-04-01"_s, sums(20000, 0));
    settle();
    // The same pointer proves the card was updated and not rebuilt.
    EXPECT_EQ(page->cards().value(1), current);
    EXPECT_EQ(current->total(), 4000000);
}

TEST_F(Inventory, OnlyTheLatestYearListLands)
{
    // The first list is slow and names another year; a newer one overtakes it.
    auto calls = std::make_shared<int>(0);
    InventorySource source;
    source.title = u"الجباية"_s;
    source.years = [calls] {
        ++*calls;
        // The first call answers 2019 after 300 ms, any later call answers 2026 at once, so the
        // older request finishes last.
        return *calls == 1 ? later(300, QList<int>{2019}) : later(0, QList<int>{2026});
    };
    auto asked = std::make_shared<QList<int>>();
    source.loads = [asked](int year) {
        *asked << year;
        // The amount is the year itself, so a card's total tells which year's loads it holds.
        return later(0, MonthLoads{{QString::number(year) + u"-05"_s, sums(year, 0)}});
    };
    auto *page = alone(new InventoryPage(source, true), 1360);
    // Starts the second load while the first one is still asleep.
    page->builder()->reload();
    settle();
    EXPECT_EQ(yearsOf(page->cards()), QStringList{u"2026"_s});
    // The slow load runs to its end (its year's loads asked), then settles.
    ASSERT_TRUE(testing_support::waitUntil([&] { return asked->contains(2019); }));
    settle();
    EXPECT_EQ(*calls, 2);
    EXPECT_EQ(yearsOf(page->cards()), QStringList{u"2026"_s}) << "the slow list came back after the newer one";
    EXPECT_EQ(page->cards().value(0)->total(), 2026);
}

TEST_F(Inventory, ABackendSourceLoadsAgainOnlyWhenAsked)
{
    // A write to the store (a setting, a transfer) says nothing of what the
    // backend holds: both pages over a backend source keep their result; over
    // the store they read again.
    const struct
    {
        const char *name;
        bool fromServer;
    } cases[] = {{"backend", true}, {"store", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Counts the calls to each loader, which shows whether a page has read again even when the
        // result looks the same.
        auto years = std::make_shared<int>(0);
        auto loads = std::make_shared<int>(0);
        InventorySource source;
        source.title = u"الجباية"_s;
        source.fromServer = c.fromServer;
        source.years = [years] {
            ++*years;
            return later(0, QList<int>{2026});
        };
        source.loads = [loads](int year) {
            ++*loads;
            return later(0, MonthLoads{{QString::number(year) + u"-05"_s, sums(year, 0)}});
        };
        auto *page = alone(new InventoryPage(source, false), 1360);
        auto *year = new YearInventoryPage(source, 2026);
        // Both pages share one window, so a single write to the store reaches the two of them.
        page->layout()->addWidget(year);
        year->show();
        settle();
        ASSERT_EQ(*years, 1);
        // One load for the list page's single year and one for the year page.
        ASSERT_EQ(*loads, 2);
        // Two kinds of writes, a setting and a transfer; neither may wake a page over a backend
        // source.
        Repo::instance().saveSettings({{QStringLiteral("keep_place"), QStringLiteral("1")}});
        transferred(Channel::cash, u"2026-05-12"_s, sums(1000, 0));
        settle();
        if (c.fromServer) {
            EXPECT_EQ(*years, 1);
            EXPECT_EQ(*loads, 2);
        } else {
            EXPECT_GT(*years, 1);
            // Only a lower bound, as the two writes may cause more than one reading per page.
            EXPECT_GT(*loads, 3);
        }
        // A reload asks again whatever the source.
        const int before = *loads;
        year->builder()->reload();
        settle();
        EXPECT_EQ(*loads, before + 1);
        EXPECT_EQ(year->builder()->state(), ui::RepoBuilder::State::Data);
    }
}

TEST_F(Inventory, AFailingLoaderShowsTheBuildersText)
{
    // The list page loads in two stages, first the years and then each year's loads; a failure in
    // either must end in the same state and text.
    const struct
    {
        const char *name;
        bool yearsFail;
    } cases[] = {{"years", true}, {"loads", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        InventorySource source;
        source.title = u"الجباية"_s;
        const bool yearsFail = c.yearsFail;
        // The return type is spelled out because a coroutine lambda cannot have it deduced. The
        // captured flag is read before any suspension, since a coroutine does not keep its lambda
        // alive.
        source.years = [yearsFail]() -> QCoro::Task<QList<int>> {
            if (yearsFail)
                throw RepoError(u"تعذّر جلب السنوات"_s);
            co_return QList<int>{2026};
        };
        source.loads = [](int) -> QCoro::Task<MonthLoads> {
            throw RepoError(u"تعذّر جلب السنوات"_s);
            // Never reached, but it makes the lambda a coroutine, so the error travels in the
            // task.
            co_return MonthLoads();
        };
        auto *page = alone(new InventoryPage(source, true), 1360);
        EXPECT_EQ(page->builder()->state(), ui::RepoBuilder::State::Failed);
        auto *line = page->builder()->content()->findChild<QLabel *>(QStringLiteral("EmptyTitle"));
        ASSERT_NE(line, nullptr);
        // The builder puts its own opening before the message of the RepoError.
        EXPECT_EQ(line->text(), u"تعذّر التحميل: تعذّر جلب السنوات"_s);
        // The year page depends on loads, which throws in both cases, so it fails in both rounds.
        auto *year = alone(new YearInventoryPage(source, 2026), 1360);
        EXPECT_EQ(year->builder()->state(), ui::RepoBuilder::State::Failed);
    }
}

TEST_F(Inventory, EmbeddedHasNoBarOfItsOwn)
{
    const struct
    {
        bool embedded;
        bool overruns;
        // Null marks the embedded case, where no bar may exist.
        const char *title;
    } cases[] = {
        {false, false, "الجرد السنوي — الجباية"},
        {false, true, "الجرد السنوي — التجاوزات"},
        {true, true, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.embedded);
        auto *page = alone(new InventoryPage(inv::branchInventory(c.overruns), c.embedded), 1360);
        auto *bar = page->findChild<ui::PageAppBar *>();
        if (!c.title) {
            EXPECT_EQ(bar, nullptr);
            // The property has to agree with the bar's presence in both directions.
            EXPECT_FALSE(page->property("ownAppBar").toBool());
        } else {
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->title(), QString::fromUtf8(c.title));
            EXPECT_TRUE(page->property("ownAppBar").toBool());
        }
    }
    // The shell's destination is the collection inventory.
    std::unique_ptr<QWidget> made(ui::shell::destinations().value(ui::indexOf(ui::shell::destinations(), ui::Dest::inventory)).builder());
    // The builder returns a page without a parent, so the unique_ptr owns it and deletes it at the
    // end of the test.
    auto *destination = qobject_cast<InventoryPage *>(made.get());
    ASSERT_NE(destination, nullptr);
    EXPECT_FALSE(destination->embedded());
    EXPECT_EQ(destination->source().title, u"الجباية"_s);
    EXPECT_FALSE(destination->source().monthReport);
}

TEST_F(Inventory, TheYearShowsTwelveMonthsAsATableFrom700)
{
    seed();
    // The two sides of the limit: 700 still gives the table, 699 already gives the cards.
    for (const int width : {700, 699}) {
        SCOPED_TRACE(width);
        auto *page = alone(new YearInventoryPage(inv::branchInventory(false), 2026), width);
        EXPECT_EQ(page->title(), u"جرد الجباية — سنة 2026"_s);
        const auto strip = page->findChild<ui::TotalsStrip *>()->amounts();
        ASSERT_EQ(strip.size(), 6);
        QList<qint64> figures;
        for (const ui::CountUp *a : strip)
            figures << a->value();
        // Five kinds and their total. The first is 1,250,000 + 300,000 = 1,550,000, and the whole
        // is 1,550,000 + 430,000 + 2,000,000 = 3,980,000.
        EXPECT_EQ(figures, (QList<qint64>{1550000, 430000, 0, 0, 2000000, 3980000}));
        auto *table = page->findChild<ui::LoadTable *>();
        if (width >= YearInventoryPage::tableFrom) {
            ASSERT_NE(table, nullptr);
            EXPECT_TRUE(monthCards(page).isEmpty());
            // The table is in two parts whose lines run in parallel: index 0 is the head, 1 to 12
            // the months and 13 the foot.
            const auto lines = table->lines(0);
            ASSERT_EQ(lines.size(), 14) << "head, twelve months, foot";
            EXPECT_EQ(lines[0]->texts().first(), u"الشهر"_s);
            EXPECT_EQ(lines[1]->texts(), (QStringList{u"كانون الثاني 2026"_s, u"1,250,000"_s, u"430,000"_s, u"—"_s,
                                                      u"—"_s, u"1,680,000"_s}));
            // A month without transfers is a row of zeros, never a gap.
            EXPECT_EQ(lines[2]->texts(), (QStringList{u"شباط 2026"_s, u"—"_s, u"—"_s, u"—"_s, u"—"_s, u"—"_s}));
            EXPECT_EQ(lines[12]->texts().first(), u"كانون الأول 2026"_s);
            // The last column sums this part only, 1,550,000 + 430,000 = 1,980,000. With the other
            // part's 2,000,000 it makes the grand total of 3,980,000. A zero is a dash in a
            // month's row but a plain 0 in the foot.
            EXPECT_EQ(lines[13]->texts(),
                      (QStringList{u"المجموع"_s, u"1,550,000"_s, u"430,000"_s, u"0"_s, u"0"_s, u"1,980,000"_s}));
            EXPECT_EQ(table->lines(1).value(13)->texts(),
                      (QStringList{u"المجموع"_s, u"2,000,000"_s, u"0"_s, u"2,000,000"_s}));
            EXPECT_EQ(table->grandTotalText(), u"3,980,000 د.ع"_s);
        } else {
            EXPECT_EQ(table, nullptr);
            const auto cards = monthCards(page);
            ASSERT_EQ(cards.size(), 12);
            EXPECT_EQ(cards[0]->totalText(), u"1,680,000 د.ع"_s);
            EXPECT_EQ(cards[1]->totalText(), u"—"_s);
            EXPECT_TRUE(cards[1]->figureLabels().isEmpty());
            // A card names only the kinds that have an amount: March has home and industrial,
            // while the empty February above names none.
            EXPECT_EQ(cards[2]->figureLabels(), (QStringList{u"المنزلي"_s, u"أحمال عالية — صناعي"_s}));
        }
        // The window crossing the width switches at once.
        m_window->resize(width >= YearInventoryPage::tableFrom ? 420 : 1360, 860);
        settle();
        // Reads the other way round from the first check: the page that began with a table must
        // have lost it, and the one that began with cards must have gained one.
        EXPECT_EQ(page->findChild<ui::LoadTable *>() == nullptr, width >= YearInventoryPage::tableFrom);
    }
}

TEST_F(Inventory, ATransferWhileTheYearIsOpenKeepsTheFocusedMonth)
{
    seed();
    for (const int width : {1360, 420}) {
        SCOPED_TRACE(width);
        auto *page = alone(new YearInventoryPage(inv::branchInventory(true), 2026), width);
        const auto focusable = [&]() -> QWidget * {
            if (auto *table = page->findChild<ui::LoadTable *>())
                return table->lines(0).value(3); // March
            return monthCards(page).value(2);
        };
        QWidget *before = focusable();
        ASSERT_NE(before, nullptr);
        before->setFocus();
        settle();
        ASSERT_TRUE(before->hasFocus());
        // The fifth amount is the industrial one, so the table shows it in its second part,
        // lines(1).
        transferred(Channel::overruns, u"2026-03-03"_s, sums(0, 0, 0, 0, 8000));
        settle();
        QWidget *after = focusable();
        ASSERT_NE(after, nullptr);
        EXPECT_NE(after, before) << "the month shows its new amount";
        // The new row takes the focus over from the one it replaced, so someone using the keyboard
        // keeps their place in the year.
        EXPECT_TRUE(after->hasFocus());
        if (auto *table = page->findChild<ui::LoadTable *>()) {
            EXPECT_EQ(table->lines(1).value(3)->texts().value(1), u"8,000"_s);
        } else {
            EXPECT_EQ(monthCards(page).value(2)->totalText(), u"8,000 د.ع"_s);
        }
        // Removes the amount again so the narrow round starts from an empty March; otherwise its
        // card would show 16,000.
        Repo::instance().exec(QStringLiteral("DELETE FROM reader_rows WHERE high_amount = 8000"));
    }
}

TEST_F(Inventory, MonthsOpenTheirReportOnlyWithAMonthReport)
{
    seed();
    for (const bool overruns : {false, true}) {
        for (const int width : {1360, 420}) {
            SCOPED_TRACE(testing::Message() << overruns << " " << width);
            const InventorySource source = inv::branchInventory(overruns);
            // A shell is needed here, as tapping a year has to push the year page.
            shell([source] { return new InventoryPage(source, false); }, width);
            auto *list = m_window->findChild<InventoryPage *>();
            ASSERT_NE(list, nullptr);
            // The first card is the newest year, 2026 in both books.
            list->cards().value(0)->tap();
            settle();
            YearInventoryPage *page = yearPage();
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->year(), 2026);
            // The hint about tapping a month appears only where a tap does something.
            EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("MonthHint")) != nullptr, overruns);
            if (width >= YearInventoryPage::tableFrom) {
                const auto lines = page->findChild<ui::LoadTable *>()->lines(0);
                for (int i = 1; i <= 12; ++i)
                    EXPECT_EQ(lines[i]->tappable(), overruns) << i;
                // Head and foot share the line type with the months but never open a report.
                EXPECT_FALSE(lines[0]->tappable());
                EXPECT_FALSE(lines[13]->tappable());
                lines[2]->tap();
            } else {
                const auto cards = monthCards(page);
                ASSERT_EQ(cards.size(), 12);
                for (ui::LoadCard *card : cards) {
                    EXPECT_EQ(card->findChild<ui::IconLabel *>() != nullptr, overruns) << "chevron";
                    // Without a report a card must not take keyboard focus either, so that Tab
                    // does not stop on something that does nothing.
                    EXPECT_EQ(card->focusPolicy() == Qt::StrongFocus, overruns);
                }
                cards[1]->setFocus();
                // The narrow round goes through the keyboard, while the wide one calls tap
                // directly.
                QTest::keyClick(cards[1], Qt::Key_Return);
            }
            settle();
            if (!overruns) {
                EXPECT_EQ(preview(), nullptr);
                continue;
            }
            // Its pages made before the next round, so no painting outlives the test.
            ASSERT_TRUE(testing_support::waitUntil([&] { return preview() && !preview()->pages().isEmpty(); }, 20000));
            // Built straight from the store for the same month, so the preview is compared with
            // the report it ought to show.
            const reports::Report want =
                reports::overrunsMonthReport(u"2026-02"_s, Repo::instance().overrunsMonth(u"2026-02"_s));
            EXPECT_EQ(preview()->report().title, want.title);
            EXPECT_EQ(preview()->report().fileName, u"varnod_overruns_month_2026-02"_s);
        }
    }
}

TEST_F(Inventory, PrintOpensTheYearsReport)
{
    seed();
    // The branch's own and a source with a subject (as the management's).
    InventorySource managed;
    managed.title = u"الجباية"_s;
    // A subject takes the title's place in the page's heading, while the report's own title still
    // uses the title.
    managed.subject = u"فرع الكرخ"_s;
    managed.years = [] { return later(0, QList<int>{2025}); };
    managed.loads = [](int) { return later(0, MonthLoads{{u"2025-04"_s, sums(700, 0)}}); };
    const struct
    {
        InventorySource source;
        int year;
        const char *pageTitle;
        const char *reportTitle;
        // Empty means the report's branch is not checked; the two branch sources leave it so.
        QString branch;
        const char *introPart;
    } cases[] = {
        {inv::branchInventory(false),
         2026,
         "جرد الجباية — سنة 2026",
         "الجرد السنوي — الجباية",
         {},
         "ندرج لكم مبالغ الجباية المرحّلة"},
        {inv::branchInventory(true),
         2026,
         "جرد التجاوزات — سنة 2026",
         "الجرد السنوي — التجاوزات",
         {},
         "ندرج لكم مبالغ التجاوزات المرحّلة"},
        {managed, 2025, "جرد فرع الكرخ — سنة 2025", "الجرد السنوي — الجباية", u"فرع الكرخ"_s,
         "لمبيعات فرع الكرخ لسنة 2025"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pageTitle);
        // Copied into locals so the builder owns its values and does not refer to the loop's row.
        const InventorySource source = c.source;
        const int year = c.year;
        shell([source, year] { return new YearInventoryPage(source, year); }, 1360);
        YearInventoryPage *page = yearPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->findChild<ui::PageAppBar *>()->title(), QString::fromUtf8(c.pageTitle));
        auto *print = page->findChild<QPushButton *>(QStringLiteral("PrintInventory"));
        ASSERT_NE(print, nullptr);
        print->click();
        print->click(); // a second press while the first preview is on its way opens nothing more
        ASSERT_TRUE(testing_support::waitUntil([&] { return preview() && !preview()->pages().isEmpty(); }, 20000));
        // Gives a preview from the second press time to appear before the previews are counted.
        settle();
        EXPECT_EQ(m_window->findChildren<reports::ReportPreviewPage *>().size(), 1);
        const reports::Report &r = preview()->report();
        EXPECT_EQ(r.title, QString::fromUtf8(c.reportTitle));
        // The name is built from the year and the source's title, so the two branch inventories of
        // 2026 do not share one.
        EXPECT_EQ(r.fileName, reports::inventoryFileName(c.year, c.source.title));
        EXPECT_TRUE(r.fileName.startsWith(u"varnod_inventory_"_s + QString::number(c.year) + u'_'));
        EXPECT_TRUE(r.intro.contains(QString::fromUtf8(c.introPart))) << r.intro.toStdString();
        if (!c.branch.isEmpty()) {
            EXPECT_EQ(r.branch, c.branch);
        }
    }
}

TEST_F(Inventory, AFailingMonthReportIsShownNotThrown)
{
    InventorySource source = inv::branchInventory(true);
    auto calls = std::make_shared<int>(0);
    // Keeps the branch's years and loads and swaps only the month report, so just the tap can
    // fail.
    source.monthReport = [calls](QString month) {
        ++*calls;
        return failingReport(std::move(month));
    };
    shell([source] { return new YearInventoryPage(source, 2026); }, 1360);
    YearInventoryPage *page = yearPage();
    ASSERT_NE(page, nullptr);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        page->findChild<ui::LoadTable *>()->lines(0)[5]->tap();
        settle();
        EXPECT_TRUE(testing_support::waitUntil(
            [&] { return testing_support::lastSnackText(m_window.get()) == u"تعذّر جلب التقرير الشهري"_s; }));
        // Both rounds show the same text, so the count is what proves the second tap reached the
        // loader. A page that stayed busy after the first failure would leave it at 1.
        EXPECT_EQ(*calls, round) << "the page tries again after a failure";
        EXPECT_EQ(preview(), nullptr);
    }
}

TEST_F(Inventory, Shots)
{
    if (!shotsWanted())
        GTEST_SKIP() << "VARNOD_SHOTS not set";
    seed();
    // A third collection year, so the list shows more than the two seeded ones; the violations
    // list keeps its two.
    transferred(Channel::cash, u"2024-11-03"_s, sums(640000, 120000));
    for (const bool dark : {false, true}) {
        applyLook(dark, false);
        for (const int width : {1360, 420}) {
            for (const bool overruns : {false, true}) {
                // Gives names such as inventory_list_420_dark_overruns, so no combination
                // overwrites another.
                const QString tag = QString::number(width) + (dark ? u"_dark"_s : u"_light"_s) +
                                    (overruns ? u"_overruns"_s : QString());
                const InventorySource source = inv::branchInventory(overruns);
                shell([source] { return new InventoryPage(source, false); }, width);
                shot(m_window.get(), u"inventory_list_"_s + tag);
                m_window->findChild<InventoryPage *>()->cards().value(0)->tap();
                settle();
                shot(m_window.get(), u"inventory_year_"_s + tag);
                // Once is enough for the printed report, so only the wide, light collection round
                // makes it.
                if (width == 1360 && !dark && !overruns) {
                    // The year's report as the preview makes it, saved as a PDF to look at.
                    yearPage()->print();
                    // The PDF is made from the preview's pages, so they have to exist first.
                    ASSERT_TRUE(
                        testing_support::waitUntil([&] { return preview() && !preview()->pages().isEmpty(); }, 20000));
                    QCoro::Task<QByteArray> making = reports::ReportPrinter::pdfOf(preview()->pages());
                    const QByteArray pdf = testing_support::waitFor(making);
                    QFile file(QDir(qEnvironmentVariable("VARNOD_SHOTS")).filePath(u"inventory_2026.pdf"_s));
                    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                    file.write(pdf);
                    shot(m_window.get(), u"inventory_preview_"_s + tag);
                    continue;
                }
                if (width == 420) {
                    // The foot of the narrow page, its last months.
                    auto *scroll = yearPage()->findChild<QScrollArea *>();
                    // The maximum is read after the page has been laid out by the settle above;
                    // settling again lets the scrolled view take effect before the picture.
                    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                    settle();
                    shot(m_window.get(), u"inventory_year_end_"_s + tag);
                }
            }
        }
    }
}
