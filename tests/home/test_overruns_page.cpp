// The monthly violations page: which months it loads and when, its states,
// its figures and its printed report.
#include "frame_fixture.h"

#include "core/format.h"
#include "data/store/repo_error.h"
#include "printing/report_printer.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/count_up.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/month_stepper.h"
#include "ui/frame/shell.h"
#include "ui/frame/spinner.h"
#include "ui/home/costs_card.h"
#include "ui/home/load_card.h"
#include "ui/home/load_table.h"
#include "ui/home/overruns_monthly_page.h"
#include "ui/home/whole.h"
#include "ui/reports/report_preview.h"
#include "load_sums.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <memory>

using namespace Qt::StringLiterals;

using models::CostPart;
using models::LoadSums;
using models::OverrunsMonthSums;
using ui::OverrunsMonthlyPage;
using State = ui::OverrunsMonthlyPage::State;

using testing_support::sums;

namespace {

// A month of both books with every kind of figure.
OverrunsMonthSums busyMonth()
{
    OverrunsMonthSums m;
    m.cash = sums(1250000, 480000, 0, 95000, 2300000, 0);
    m.electronic = sums(310000, 0, 45000, 0, 0, 760000);
    // The cash parts add up to 417,000. Both closing kinds are present so that their merging into
    // one line can be checked.
    m.costParts = {{CostPart::meter, 112000}, {CostPart::inspection, 115000}, {CostPart::labor, 65000},
                   {CostPart::rename, 25000}, {CostPart::closeHome, 50000},   {CostPart::closeCommercial, 50000}};
    // These add up to 114,250. Rename is left out on purpose of the figures: its cell in this
    // column must then read as a dash.
    m.eCostParts = {{CostPart::meter, 34250},
                    {CostPart::inspection, 15000},
                    {CostPart::labor, 15000},
                    {CostPart::closeHome, 50000}};
    // Counts are separate figures and do not follow from the parts: 12 here against six cash
    // parts.
    m.costCount = 12;
    m.eCostCount = 3;
    return m;
}

// A loader that records the months it is asked for and answers from a table;
// a month marked failing throws the store's error.
struct FakeLoader
{
    // Keeps order and repeats, so a test can compare the exact sequence of loads and notice an
    // extra one.
    QStringList calls;
    QHash<QString, OverrunsMonthSums> months;
    QSet<QString> failing;
    // In milliseconds; a month without an entry gets 0 and is answered without waiting.
    QHash<QString, int> delayMs;

    OverrunsMonthlyPage::Loader loader()
    {
        // The lambda only forwards and is no coroutine itself, so a waiting load does not depend
        // on the lambda's captures. It does hold this: the FakeLoader has to outlive the page's
        // loads.
        return [this](QString month) -> QCoro::Task<OverrunsMonthSums> { return load(std::move(month)); };
    }
    // The month is taken by value, so the coroutine owns it across the wait, when the caller's
    // string may be gone.
    QCoro::Task<OverrunsMonthSums> load(QString month)
    {
        // Recorded before any wait or throw, so a load that is still pending or fails counts as
        // asked for too.
        calls << month;
        if (const int ms = delayMs.value(month); ms > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(ms);
            // The timer lives in the coroutine's frame and stays alive while the load is
            // suspended; other events run meanwhile, which lets a test change month in between.
            co_await timer;
        }
        // Thrown inside the coroutine, the error reaches the page where it awaits the task, not
        // where it calls the loader.
        if (failing.contains(month))
            throw RepoError(u"تعذّر الاتصال بالخادم"_s);
        // value() answers a month missing from the table with a default OverrunsMonthSums, which
        // is how the tests get an empty month.
        co_return months.value(month);
    }
};

// Gives each test the current and previous month keys and two ways to show the page: page() for
// layout and loading, pushed() where the app bar or opening a further page matters.
class MonthlyPage : public StillFrameTest
{
protected:
    void SetUp() override
    {
        StillFrameTest::SetUp();
        // Taken from the clock, since the page opens on the real current month; a fixed key would
        // stop matching.
        current = format::monthKey(format::localNow());
        previous = ui::MonthStepper::shift(current, -1);
    }
    // The page alone in a window of `width`.
    OverrunsMonthlyPage *page(OverrunsMonthlyPage::Loader loader, int width,
                              std::optional<QString> branch = std::nullopt,
                              std::optional<QString> startMonth = std::nullopt)
    {
        QWidget *w = window(width, 900);
        auto *p = new OverrunsMonthlyPage(std::move(loader), branch, std::nullopt, startMonth, w);
        // The page is sized by hand here, so a test that changes the width later resizes both
        // window and page.
        p->resize(w->size());
        p->show();
        // Lets the first load and the layout settle, so a caller sees the finished state unless
        // the month has a delay.
        QCoreApplication::processEvents();
        return p;
    }
    // The page pushed on a shell of `width`, as the hubs open it.
    OverrunsMonthlyPage *pushed(OverrunsMonthlyPage::Loader loader, int width,
                                std::optional<QString> branch = std::nullopt)
    {
        ui::Destination d;
        d.label = u"الرئيسية"_s;
        d.icon = QStringLiteral("home_rounded");
        d.builder = [] { return new QWidget; };
        // Held in the fixture because the shell is given its address; a local list would be gone
        // once this method returns.
        m_list = {d};
        QWidget *w = window(width, width == 420 ? 900 : 860);
        auto *s = new ui::Shell(&m_list, 9, w);
        s->resize(w->size());
        s->show();
        QCoreApplication::processEvents();
        // Made without a parent: it is the push below that places it in the shell, on top of the
        // blank home widget.
        auto *p = new OverrunsMonthlyPage(std::move(loader), branch);
        ui::ShellScope::push(s->currentPage(), p);
        QCoreApplication::processEvents();
        return p;
    }
    // The index must lie within the list: beyond it value() gives a null pointer, which is then
    // dereferenced. Callers check the size first or read lines a table is known to have.
    static QStringList texts(const QList<ui::LoadLine *> &lines, int index) { return lines.value(index)->texts(); }

    QString current, previous;
    ui::Destinations m_list;
};

} // namespace

TEST_F(MonthlyPage, OpensOnTheCurrentMonthAndLoadsOnlyAtMonthChanges)
{
    FakeLoader fake;
    OverrunsMonthlyPage *p = page(fake.loader(), 1360);
    EXPECT_EQ(p->month(), current);
    EXPECT_EQ(p->stepper()->month(), current);
    // The current month is the last one that can be reached, so there is no stepping into the
    // future.
    EXPECT_FALSE(p->stepper()->nextButton()->isEnabled());
    EXPECT_EQ(fake.calls, QStringList{current});
    EXPECT_EQ(p->state(), State::Data);

    // A store notification does not reload the page.
    Repo::instance().saveSettings({{QStringLiteral("branch_name"), u"فرع مبيعات الكرادة"_s}});
    QCoreApplication::processEvents();
    // Still the single load from opening, although the settings were saved and the events handled.
    EXPECT_EQ(fake.calls, QStringList{current});

    p->stepper()->previousButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(p->month(), previous);
    EXPECT_TRUE(p->stepper()->nextButton()->isEnabled());
    p->stepper()->nextButton()->click();
    QCoreApplication::processEvents();
    // Coming back to the current month asks for it again: a month once loaded is not kept for a
    // second visit.
    EXPECT_EQ(fake.calls, (QStringList{current, previous, current}));
    EXPECT_FALSE(p->stepper()->nextButton()->isEnabled());
    // The next button at the current month asks nothing.
    p->stepper()->nextButton()->click();
    QCoreApplication::processEvents();
    // click() on a disabled button does nothing in Qt, so the count stays at three.
    EXPECT_EQ(fake.calls.size(), 3);

    // A start month is the one opened, and it is the first load.
    FakeLoader other;
    OverrunsMonthlyPage *q = page(other.loader(), 1360, std::nullopt, QStringLiteral("2025-11"));
    EXPECT_EQ(q->month(), QStringLiteral("2025-11"));
    // A list of one entry also shows that the current month was not loaded first and then
    // replaced.
    EXPECT_EQ(other.calls, QStringList{QStringLiteral("2025-11")});
    EXPECT_TRUE(q->stepper()->nextButton()->isEnabled());
}

TEST_F(MonthlyPage, AFailingLoadShowsItsTextDisablesPrintAndAMonthChangeRetries)
{
    FakeLoader fake;
    fake.failing << current;
    // The neighbouring month succeeds, so one page can go from failure to figures and back.
    fake.months[previous] = busyMonth();
    OverrunsMonthlyPage *p = page(fake.loader(), 1360);
    EXPECT_EQ(p->state(), State::Failed);
    // The text is the one the loader threw, passed on unchanged.
    EXPECT_EQ(p->failure(), u"تعذّر الاتصال بالخادم"_s);
    ASSERT_NE(p->content(), nullptr);
    // In the failed state the content widget is itself the EmptyState; with figures it is another
    // widget, and the check further down looks for an EmptyState among its children.
    EXPECT_NE(qobject_cast<ui::EmptyState *>(p->content()), nullptr);
    // Collects all label texts, since both the general heading and the thrown reason have to be on
    // screen.
    QStringList shown;
    for (const QLabel *l : p->content()->findChildren<QLabel *>())
        shown << l->text();
    EXPECT_TRUE(shown.contains(u"تعذّر جلب التقرير"_s)) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown.contains(u"تعذّر الاتصال بالخادم"_s)) << shown.join(u'|').toStdString();
    EXPECT_FALSE(p->printButton()->isEnabled());
    // The stepper has to stay usable after a failure, as changing month is how this test loads
    // again.
    EXPECT_TRUE(p->stepper()->previousButton()->isEnabled());
    shot(m_window.get(), QStringLiteral("monthly_failed_1360_light"));

    // A month change tries again, this month with figures.
    p->stepper()->previousButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(p->state(), State::Data);
    EXPECT_TRUE(p->printButton()->isEnabled());
    // A good load must also clear the old reason, not only change the state.
    EXPECT_TRUE(p->failure().isEmpty());
    EXPECT_EQ(p->content()->findChild<ui::EmptyState *>(), nullptr);
    // And back on the failing month the failure shows again.
    p->stepper()->nextButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(p->state(), State::Failed);
    EXPECT_FALSE(p->printButton()->isEnabled());
    // The failing month appears twice: its failure is not remembered, the loader is asked anew.
    EXPECT_EQ(fake.calls, (QStringList{current, previous, current}));
}

TEST_F(MonthlyPage, OnlyTheLatestMonthsLoadCounts)
{
    FakeLoader fake;
    OverrunsMonthSums slow;
    // 7 against the 12 of busyMonth() tells at the end whose answer the page holds.
    slow.costCount = 7;
    fake.months[current] = slow;
    // Long enough for the month change below to happen while this load is still waiting.
    fake.delayMs[current] = 150;
    fake.months[previous] = busyMonth();
    OverrunsMonthlyPage *p = page(fake.loader(), 1360);
    EXPECT_EQ(p->state(), State::Loading);
    EXPECT_FALSE(p->printButton()->isEnabled());
    EXPECT_NE(p->content()->findChild<ui::Spinner *>(), nullptr);
    // The previous month has no delay, so its load starts second but finishes first.
    p->stepper()->previousButton()->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(p->state(), State::Data);
    // The slow current month settles later and must not land under the stepper's month.
    QTest::qWait(300);
    // The wait was twice the delay, so the older answer has come in by now. If the page took it,
    // costCount would read 7 and the total would be that of the wrong month.
    EXPECT_EQ(p->month(), previous);
    ASSERT_TRUE(p->data());
    EXPECT_EQ(p->data()->costCount, 12);
    EXPECT_EQ(p->content()->findChild<ui::Whole *>()->amount()->value(), busyMonth().total());
}

TEST_F(MonthlyPage, AnEmptyMonthShowsDashesAndZeros)
{
    // One width on each side of the 600 pixel limit, as the table and the cards show an empty
    // month differently.
    for (const int width : {1360, 420}) {
        SCOPED_TRACE(width);
        FakeLoader fake; // every month empty
        OverrunsMonthlyPage *p = page(fake.loader(), width);
        ASSERT_EQ(p->state(), State::Data);
        const auto *whole = p->content()->findChild<ui::Whole *>();
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(whole->amount()->value(), 0);
        EXPECT_EQ(whole->amount()->text(), u"0 د.ع"_s);

        const auto *costs = p->content()->findChild<ui::CostsCard *>();
        ASSERT_NE(costs, nullptr);
        const QList<QStringList> lines = costs->lines();
        // The header, five cost groups, the count and the sum. The checks below go by these
        // positions.
        ASSERT_EQ(lines.size(), 8);
        // mid(1) drops the label and leaves the cash, electronic and sum cells.
        for (int i = 1; i <= 5; ++i)
            EXPECT_EQ(lines[i].mid(1), (QStringList{u"—"_s, u"—"_s, u"—"_s})) << lines[i][0].toStdString();
        // Unlike the groups above, the count and the sum lines write a zero as 0 and not as a
        // dash.
        EXPECT_EQ(lines[6], (QStringList{u"عدد الكلف"_s, u"0"_s, u"0"_s, u"0"_s}));
        EXPECT_EQ(lines[7], (QStringList{u"مجموع الكلف"_s, u"0"_s, u"0"_s, u"0"_s}));

        if (width == 1360) {
            const auto *table = p->content()->findChild<ui::LoadTable *>();
            ASSERT_NE(table, nullptr);
            // The amounts come in two blocks of lines, each with a header, the cash row, the
            // electronic row and a foot.
            for (const int t : {0, 1}) {
                const QList<ui::LoadLine *> l = table->lines(t);
                ASSERT_EQ(l.size(), 4);
                for (const int row : {1, 2})
                    for (const QString &cell : texts(l, row).mid(1))
                        EXPECT_EQ(cell, u"—"_s);
                for (const QString &cell : texts(l, 3).mid(1))
                    EXPECT_EQ(cell, u"0"_s);
            }
            // The grand total keeps its currency even at zero, while the foot cells are bare
            // numbers.
            EXPECT_EQ(table->grandTotalText(), u"0 د.ع"_s);
        } else {
            const QList<ui::LoadCard *> cards = p->content()->findChildren<ui::LoadCard *>();
            ASSERT_EQ(cards.size(), 3);
            for (const ui::LoadCard *card : cards) {
                // The cards write an empty total as a dash, where the table writes 0 with the
                // currency, and they list no single figures.
                EXPECT_EQ(card->totalText(), u"—"_s);
                EXPECT_TRUE(card->figureLabels().isEmpty());
            }
        }
    }
}

TEST_F(MonthlyPage, CostGroupsCountsAndChips)
{
    FakeLoader fake;
    fake.months[current] = busyMonth();
    OverrunsMonthlyPage *p = page(fake.loader(), 1360);
    auto *costs = p->content()->findChild<ui::CostsCard *>();
    ASSERT_NE(costs, nullptr);
    // The columns are label, cash, electronic and their sum, for example 112,000 + 34,250 =
    // 146,250. A part missing from one book shows a dash there but still counts in the sum, as
    // 25,000 for the rename does.
    const QList<QStringList> want = {
        {u"البيان"_s, u"النقدية"_s, u"الإلكترونية"_s, u"المجموع"_s},
        {u"قيمة المقياس"_s, u"112,000"_s, u"34,250"_s, u"146,250"_s},
        {u"أجور العمل"_s, u"65,000"_s, u"15,000"_s, u"80,000"_s},
        {u"أجور الكشف"_s, u"115,000"_s, u"15,000"_s, u"130,000"_s},
        {u"إبدال الاسم"_s, u"25,000"_s, u"—"_s, u"25,000"_s},
        // Closing a home and a commercial account add into one line.
        {u"الغلق"_s, u"100,000"_s, u"50,000"_s, u"150,000"_s},
        // A count is a plain number: twelve costs read "12".
        {u"عدد الكلف"_s, u"12"_s, u"3"_s, u"15"_s},
        {u"مجموع الكلف"_s, u"417,000"_s, u"114,250"_s, u"531,250"_s},
    };
    EXPECT_EQ(costs->lines(), want);
    // The last cell of every line but the header is in the violations colour.
    const QString red = PaletteOf::overrun().name(QColor::HexArgb);
    // The style sheet is searched for the colour in its #AARRGGBB form, so the cell has to write
    // it in that same form to be found.
    EXPECT_TRUE(costs->cell(6, 3)->styleSheet().contains(red));
    EXPECT_TRUE(costs->cell(7, 3)->styleSheet().contains(red));
    EXPECT_FALSE(costs->cell(0, 3)->styleSheet().contains(red));
    // An ordinary figure, to show that the colour marks the sum column and not the whole card.
    EXPECT_FALSE(costs->cell(1, 1)->styleSheet().contains(red));

    // A change of look redraws the figures in its colours without loading again.
    applyLook(true, false);
    QCoreApplication::processEvents();
    // Read again because overrun() follows the look in use.
    const QString darkRed = PaletteOf::overrun().name(QColor::HexArgb);
    // If both looks had the same colour, the checks below would pass without any redraw.
    ASSERT_NE(darkRed, red);
    EXPECT_EQ(fake.calls, QStringList{current});
    // Looked up afresh: the redraw may replace the content, and the earlier pointer must not be
    // used after it.
    costs = p->content()->findChild<ui::CostsCard *>();
    ASSERT_NE(costs, nullptr);
    EXPECT_EQ(costs->lines(), want);
    EXPECT_TRUE(costs->cell(7, 3)->styleSheet().contains(darkRed));
    EXPECT_TRUE(p->printButton()->styleSheet().contains(darkRed));

    // The cash chip holds the cash costs too; the two books add up to the whole.
    const OverrunsMonthSums m = busyMonth();
    const auto chips = ui::Whole::chips(m);
    ASSERT_EQ(chips.size(), 4);
    EXPECT_EQ(chips[0], qMakePair(u"مبالغ القوائم"_s, m.lists().total()));
    EXPECT_EQ(chips[1], qMakePair(u"الكلف"_s, qint64(531250)));
    // The 417,000 of cash costs come on top of the cash lists, so this chip is larger than
    // m.cash.total().
    EXPECT_EQ(chips[2], qMakePair(u"النقدية"_s, m.cash.total() + qint64(417000)));
    EXPECT_EQ(chips[2].second + chips[3].second, m.total());
    // The chips split one total twice, by lists and costs and by cash and electronic, so they are
    // not four parts to be added together.
    EXPECT_EQ(chips[0].second + chips[1].second, m.total());
    const auto *whole = p->content()->findChild<ui::Whole *>();
    EXPECT_EQ(whole->title(), u"المبلغ الكلي — "_s + format::monthLabel(current));
    EXPECT_EQ(whole->amount()->value(), m.total());
}

TEST_F(MonthlyPage, ListAmountsAsOneTableFrom600AndThreeCardsBelow)
{
    FakeLoader fake;
    fake.months[current] = busyMonth();
    const OverrunsMonthSums m = busyMonth();
    // 600 is the narrowest width that still gets the table; one pixel less is tried below.
    OverrunsMonthlyPage *p = page(fake.loader(), 600);
    {
        const auto *table = p->content()->findChild<ui::LoadTable *>();
        ASSERT_NE(table, nullptr);
        EXPECT_TRUE(p->content()->findChildren<ui::LoadCard *>().isEmpty());
        EXPECT_EQ(texts(table->lines(0), 1).first(), u"التجاوزات النقدية"_s);
        EXPECT_EQ(texts(table->lines(0), 2).first(), u"التجاوزات الإلكترونية"_s);
        EXPECT_EQ(texts(table->lines(0), 0).first(), u"البيان"_s);
        // The foot and the grand-total card carry the same sum.
        EXPECT_EQ(texts(table->lines(0), 3).last(),
                  format::money(m.lists().home + m.lists().commercial + m.lists().agricultural + m.lists().government));
        // moneyIqd adds the currency to the number, money leaves it bare; hence the two ways of
        // writing the same sum.
        EXPECT_EQ(table->grandTotalText(), format::moneyIqd(m.lists().total()));
        // The rows here are for reading only and lead nowhere.
        EXPECT_FALSE(table->lines(0)[1]->tappable());
    }
    // One pixel narrower, the same figures come as three cards.
    m_window->resize(599, 900);
    p->resize(599, 900);
    QCoreApplication::processEvents();
    // The figures already held are laid out again, without asking the loader.
    EXPECT_EQ(fake.calls.size(), 1) << "a new layout is no new load";
    EXPECT_EQ(p->content()->findChild<ui::LoadTable *>(), nullptr);
    const QList<ui::LoadCard *> cards = p->content()->findChildren<ui::LoadCard *>();
    ASSERT_EQ(cards.size(), 3);
    EXPECT_EQ(cards[0]->totalText(), format::moneyIqd(m.cash.total()));
    EXPECT_EQ(cards[1]->totalText(), format::moneyIqd(m.electronic.total()));
    // The third card is the two books' lists together, without the costs.
    EXPECT_EQ(cards[2]->totalText(), format::moneyIqd(m.lists().total()));
    // And back.
    m_window->resize(600, 900);
    p->resize(600, 900);
    QCoreApplication::processEvents();
    EXPECT_NE(p->content()->findChild<ui::LoadTable *>(), nullptr);
}

TEST_F(MonthlyPage, PrintOpensThePreviewOfTheMonthsReport)
{
    const struct
    {
        std::optional<QString> branch;
        // The branch changes the page's title, but the report's title is the same in both cases
        // and carries the branch in a field of its own.
        const char *pageTitle;
    } cases[] = {
        {std::nullopt, "التقرير الشهري للتجاوزات"},
        {u"الكرادة"_s, "التقرير الشهري — الكرادة"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pageTitle);
        FakeLoader fake;
        // Only the previous month has figures, and the page is stepped there before printing, so a
        // report made for the opening month would show in title and file name.
        fake.months[previous] = busyMonth();
        OverrunsMonthlyPage *p = pushed(fake.loader(), 1360, c.branch);
        EXPECT_EQ(p->appBar()->title(), QString::fromUtf8(c.pageTitle));
        p->stepper()->previousButton()->click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(p->printButton()->isEnabled());
        p->printButton()->click();
        reports::ReportPreviewPage *preview = nullptr;
        // The preview need not be there when click() returns, so it is searched for until it turns
        // up. The ASSERT keeps the lines below off a null pointer.
        ASSERT_TRUE(testing_support::waitUntil([&] {
            preview = m_window->findChild<reports::ReportPreviewPage *>();
            return preview != nullptr;
        }));
        EXPECT_EQ(preview->report().title, u"التقرير الشهري للتجاوزات — "_s + format::monthLabel(previous));
        // The name ends in the month key, so 2025-11 gives varnod_overruns_month_2025-11.
        EXPECT_EQ(preview->report().fileName, u"varnod_overruns_month_"_s + previous);
        if (c.branch) {
            EXPECT_EQ(preview->report().branch, *c.branch);
        }
        // One PDF is enough, so it is written for the case without a branch, and only when shots
        // are wanted.
        if (!c.branch && shotsWanted()) {
            // The preview can exist before its pages do; writing earlier would give a report with
            // none.
            ASSERT_TRUE(testing_support::waitUntil([&] { return !preview->pages().isEmpty(); }, 20000));
            QFile f(QDir(qEnvironmentVariable("VARNOD_SHOTS")).filePath(QStringLiteral("monthly_report.pdf")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(reports::ReportPrinter::pdfNow(preview->pages()));
        }
    }
}

TEST_F(MonthlyPage, Screens)
{
    if (!shotsWanted())
        GTEST_SKIP() << "VARNOD_SHOTS names no folder";
    for (const bool dark : {false, true}) {
        applyLook(dark, false);
        for (const int width : {1360, 420}) {
            FakeLoader fake;
            fake.months[current] = busyMonth();
            OverrunsMonthlyPage *p = pushed(fake.loader(), width);
            const QString name = QStringLiteral("monthly_%1_%2").arg(width).arg(dark ? "dark" : "light");
            shot(m_window.get(), name);
            auto *scroll = p->findChild<QScrollArea *>();
            // The second shot is of the page's end, which may lie below the window in the first.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            shot(m_window.get(), name + QStringLiteral("_end"));
        }
    }
    // No months are filled in, so this shot shows the dashes and zeros on the cards.
    FakeLoader empty;
    pushed(empty.loader(), 420);
    shot(m_window.get(), QStringLiteral("monthly_empty_420_light"));
}
