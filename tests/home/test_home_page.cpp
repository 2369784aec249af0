// The home page and the phone home: the mode cards and month slides, the
// week bars, the required line, the swiper, the shortcuts, the layout's
// breakpoints and a reload that replays nothing.
#include "frame_fixture.h"

#include "core/format.h"
#include "ui/frame/count_up.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/entrance.h"
#include "ui/frame/page_stack.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/typewriter.h"
#include "ui/frame/intro.h"
#include "ui/frame/motion.h"
#include "ui/frame/shell.h"
#include "ui/frame/side_bar.h"
#include "ui/frame/branch_modes.h"
#include "ui/frame/waiting_dot.h"
#include "ui/home/home_page.h"
#include "ui/home/cycle_band.h"
#include "ui/home/home_hero.h"
#include "ui/home/home_view.h"
#include "ui/home/section_card.h"
#include "ui/home/today.h"
#include "ui/home/wide_home.h"
#include "ui/home/inventory_page.h"
#include "ui/home/mode_card_parts.h"
#include "ui/home/mode_cards.h"
#include "ui/home/electronic_mode_card.h"
#include "ui/home/electronic_month_slide.h"
#include "ui/home/figure_run.h"
#include "ui/home/mode_card_frame.h"
#include "ui/home/overruns_mode_card.h"
#include "ui/home/overruns_month_slide.h"
#include "ui/home/pending_figure.h"
#include "ui/home/month_card.h"
#include "ui/home/ring.h"
#include "ui/home/month_slide.h"
#include "ui/home/phone_home.h"
#include "ui/home/phone_section_cell.h"
#include "ui/home/section_grid.h"
#include "ui/home/today_card.h"
#include "ui/home/welcome_swiper.h"
#include "ui/home/year_so_far_card.h"
#include "ui/roles/branch_shell.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using models::Channel;
using models::HomeMode;
using models::TransferScope;
using testing_support::localMicros;
namespace hp = ui::home_page;

namespace {

// Gives the tests a fixed Wednesday, one stored reader and helpers that fill the store through
// Repo's own calls. Pages and shells are then opened in a fixture window and settled before they
// are examined.
class Home : public StillFrameTest
{
protected:
    void SetUp() override
    {
        StillFrameTest::SetUp();
        clock->set(localMicros(2026, 3, 11)); // a Wednesday
        m_reader = reader(QStringLiteral("قارئ أول"));
    }
    // The probe is static and outlives a test. Clearing it keeps the dots lit by Screens from
    // staying lit in whichever test runs next.
    void TearDown() override
    {
        ui::WaitingDot::setProbe({});
        StillFrameTest::TearDown();
    }
    // Stores a person and returns the matching struct with the id the store gave it. The seal
    // number is counted up first, so the people made by one test have the numbers 1, 2 and so on.
    models::Reader reader(const QString &name)
    {
        models::Reader r;
        r.name = name;
        r.sealNo = QString::number(++m_seal);
        r.role = models::PersonRole::reader;
        r.active = true;
        r.id = Repo::instance().saveReader({}, r.name, r.sealNo, r.role, true);
        return r;
    }
    // A sheet of `channel` on `day` holding one reader row of `amount`.
    QString sheetWith(Channel channel, const QString &day, qint64 amount)
    {
        // An amount of 0 leaves the sheet open without a row, which the tests use for a sheet that
        // holds no money. The row is entered for the fixture's own reader.
        Repo &repo = Repo::instance();
        const models::Sheet s = repo.openSheet(channel, day);
        if (amount > 0)
            repo.saveReaderRow(s.id, {}, m_reader, models::LoadSums::of(models::AccountType::home, amount), 1);
        return s.id;
    }
    // Moves one sheet of `amount` into a transfer of its book dated `on`.
    void transferred(Channel channel, const QString &day, qint64 amount, TransferScope scope, const QString &on)
    {
        // The sheet has to be set ready before the transfer. transfer() is given a scope and a
        // date but no sheet, so a sheet is made ready and moved within one call here; sheets from
        // sheetWith alone are not set ready and remain pending.
        const QString id = sheetWith(channel, day, amount);
        Repo::instance().setSheetReady(id, true);
        Repo::instance().transfer(scope, on);
    }
    // The page belongs to the window and goes when the window does, so callers must not delete it
    // or use it after resetting m_window.
    ui::HomePage *page(int width, int height = 860)
    {
        QWidget *w = window(width, height);
        auto *col = new QVBoxLayout(w);
        col->setContentsMargins(0, 0, 0, 0);
        auto *p = new ui::HomePage(w);
        col->addWidget(p);
        w->show();
        settle();
        return p;
    }
    ui::Shell *shell(int width)
    {
        QWidget *w = window(width, 860);
        auto *s = new ui::BranchShell(w);
        // The window has no layout here, so the shell is given its size by hand.
        s->resize(width, 860);
        s->show();
        settle();
        return s;
    }
    // Handling one event may post others, such as a layout or the result of a load, so several
    // passes are run. It does not wait for time to pass; a test that needs that uses QTest::qWait.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // The cast is unchecked, so the widget passed in must be a HomePage. Callers ask for the view
    // again after a change of mode or width instead of keeping its parts.
    static ui::HomeView *viewOf(QWidget *page) { return static_cast<ui::HomePage *>(page)->view(); }

    models::Reader m_reader;
    int m_seal = 0;
};

} // namespace

// ---- mode cards and month slides -------------------------------------------------

TEST_F(Home, ElectronicMonthCountsTransfersDatedThisMonthAndSheetsHoldingMoney)
{
    // Moved this month's sheet, but dated in the previous month: not counted.
    transferred(Channel::eReaders, QStringLiteral("2026-03-02"), 5000, TransferScope::electronic,
                QStringLiteral("2026-02-28"));
    // This is the one electronic transfer dated in March, so the month comes to 7000. The date of
    // the transfer decides, not the day of the sheet.
    transferred(Channel::eReaders, QStringLiteral("2026-03-03"), 7000, TransferScope::electronic,
                QStringLiteral("2026-03-04"));
    // A cash transfer of this month is not the electronic book's.
    transferred(Channel::cash, QStringLiteral("2026-03-03"), 900, TransferScope::cash, QStringLiteral("2026-03-04"));
    const models::Sheet pay = Repo::instance().openSheet(Channel::ePayments, QStringLiteral("2026-03-10"));
    // The helper has already stored this name as a reader. The second save stores it as a cashier,
    // and the id it returns replaces the first, so the payment below refers to the cashier.
    models::Reader cashier = reader(QStringLiteral("أمين"));
    cashier.role = models::PersonRole::cashier;
    cashier.id = Repo::instance().saveReader({}, cashier.name, QStringLiteral("c1"), cashier.role, true);
    Repo::instance().savePayment(pay.id, {}, QStringLiteral("12345"), models::AccountType::home, 2500, cashier, {});
    sheetWith(Channel::eReaders, QStringLiteral("2026-03-11"), 0); // open, total 0: not pending

    // The month is not passed in: it comes from the clock. The pending 2500 is the payment alone,
    // since the moved sheets are no longer waiting and the open one is empty.
    const ui::ElectronicFigures f = ui::ElectronicFigures::load();
    EXPECT_EQ(f.month, QStringLiteral("2026-03"));
    EXPECT_EQ(f.transferred, 7000);
    EXPECT_EQ(f.pending, 2500);

    QWidget *w = window(800, 300);
    auto *col = new QVBoxLayout(w);
    auto *card = new ui::ElectronicModeCard(w);
    auto *slide = new ui::ElectronicMonthSlide(w);
    col->addWidget(card);
    col->addWidget(slide);
    w->show();
    settle();
    // The figures come from a load, and the pointer is null until there is something to show,
    // hence the check before it is used.
    ASSERT_TRUE(card->figures());
    // The card's pending figure has no dinar suffix; the slide's has one.
    EXPECT_EQ(card->figures()->values(), (QStringList{"7,000 د.ع", "2,500"}));
    EXPECT_EQ(card->figures()->labels().first(), QStringLiteral("الجباية الإلكترونية — ") + format::monthLabel("2026-03"));
    EXPECT_EQ(slide->bigText(), QStringLiteral("7,000 د.ع"));
    EXPECT_EQ(slide->figures()->values(), QStringList{"2,500 د.ع"});

    // A store change reloads them in place.
    ui::FigureRun *before = card->figures();
    // The sheet is opened and moved within this call, so the month grows from 7,000 to 8,000. The
    // payment sheet was not set ready and stays at 2,500.
    transferred(Channel::eReaders, QStringLiteral("2026-03-05"), 1000, TransferScope::electronic,
                QStringLiteral("2026-03-11"));
    settle();
    // The same pointer shows that the row of figures was fed with new values and not built again.
    EXPECT_EQ(card->figures(), before);
    EXPECT_EQ(card->figures()->values(), (QStringList{"8,000 د.ع", "2,500"}));
}

// The first value is the sum of the two books and the next two are its parts. The electronic
// overruns were moved in February, so March shows 4,000, 4,000 and 0. On the card the sum alone
// has the dinar suffix, on the slide both values have it.
TEST_F(Home, OverrunsCardAndSlideSuffixes)
{
    transferred(Channel::overruns, QStringLiteral("2026-03-02"), 4000, TransferScope::overruns,
                QStringLiteral("2026-03-05"));
    transferred(Channel::eOverruns, QStringLiteral("2026-02-20"), 3000, TransferScope::eOverruns,
                QStringLiteral("2026-02-21")); // last month
    QWidget *w = window(800, 300);
    auto *col = new QVBoxLayout(w);
    auto *card = new ui::OverrunsModeCard(false, w);
    auto *slide = new ui::OverrunsMonthSlide(w);
    col->addWidget(card);
    col->addWidget(slide);
    w->show();
    settle();
    ASSERT_TRUE(card->figures());
    EXPECT_EQ(card->figures()->values(), (QStringList{"4,000 د.ع", "4,000", "0"}));
    EXPECT_EQ(card->figures()->labels().first(), QStringLiteral("نظام المتجاوزين — ") + format::monthLabel("2026-03"));
    EXPECT_EQ(slide->bigText(), QStringLiteral("4,000 د.ع"));
    EXPECT_EQ(slide->figures()->values(), (QStringList{"4,000 د.ع", "0 د.ع"}));
}

// The card in its on state is the way back to the ordinary mode and has no figures. It must
// therefore hold no RepoBuilder, which would load from the store for nothing.
TEST_F(Home, OnCardLoadsNothing)
{
    ui::OverrunsModeCard card(true);
    card.show();
    settle();
    EXPECT_EQ(card.findChild<ui::RepoBuilder *>(), nullptr);
    EXPECT_EQ(card.figures(), nullptr);
    EXPECT_EQ(card.accessibleName(), QStringLiteral("الأصولي"));
}

TEST_F(Home, ModeCardTapsSwitchTheMode)
{
    const struct
    {
        HomeMode from;
        // Picks the widget to build. The on state of the violations card serves both special modes
        // and leads back to the ordinary one from either.
        int card; // 0 electronic, 1 violations off, 2 violations on
        HomeMode to;
    } cases[] = {
        {HomeMode::ordinary, 0, HomeMode::electronic},
        {HomeMode::ordinary, 1, HomeMode::overruns},
        {HomeMode::overruns, 2, HomeMode::ordinary},
        {HomeMode::electronic, 2, HomeMode::ordinary},
    };
    for (const auto &c : cases) {
        // The mode is shared by the whole program, so it is set afresh for each row; otherwise the
        // tap of the row before would decide where this one starts.
        hp::setBranchMode(c.from);
        std::unique_ptr<ui::ModeCardFrame> card;
        if (c.card == 0)
            card = std::make_unique<ui::ElectronicModeCard>();
        else
            card = std::make_unique<ui::OverrunsModeCard>(c.card == 2);
        card->resize(400, 80);
        card->show();
        settle();
        // The middle of the card at 400 by 80.
        QTest::mouseClick(card.get(), Qt::LeftButton, {}, QPoint(200, 40));
        EXPECT_EQ(hp::branchMode(), c.to) << int(c.from) << ' ' << c.card;
        EXPECT_FALSE(card->findChild<ui::Pressable *>()->pressed()) << "the card stayed pressed in after its tap";
    }
}

// Two cards stand side by side from 760 on, that width included. A single card is never counted as
// side by side, not even at 900.
TEST_F(Home, ModeCardsPerModeAndSideBySideFrom760)
{
    const struct
    {
        HomeMode mode;
        int width;
        int cards;
        bool side;
    } cases[] = {
        {HomeMode::ordinary, 760, 2, true},
        {HomeMode::ordinary, 759, 2, false},
        {HomeMode::overruns, 900, 1, false},
        {HomeMode::electronic, 900, 1, false},
    };
    for (const auto &c : cases) {
        ui::ModeCards cards(c.mode);
        cards.resize(c.width, 200);
        cards.show();
        settle();
        EXPECT_EQ(cards.cards().size(), c.cards) << c.width;
        EXPECT_EQ(cards.sideBySide(), c.side) << c.width;
        if (c.side) {
            EXPECT_EQ(cards.cards()[0]->height(), cards.cards()[1]->height());
        }
        // In both special modes, electronic too, the single card is the violations card in its on
        // state. The unchecked cast relies on that.
        if (c.mode != HomeMode::ordinary) {
            EXPECT_TRUE(static_cast<ui::OverrunsModeCard *>(cards.cards()[0])->on());
        }
    }
}

// ---- phone pieces ------------------------------------------------------------------

TEST_F(Home, TodayBarsAreRelativeToTheLargestDay)
{
    // The offset i - 6 makes the last of seven amounts fall on 11 March, the clock's today.
    const auto week = [](QList<qint64> v) {
        ui::WeekDays out;
        for (int i = 0; i < v.size(); ++i)
            out << qMakePair(format::addDays(QStringLiteral("2026-03-11"), i - 6), v[i]);
        return out;
    };
    // A bar is 4 high plus up to 42 in proportion to the largest day. With a largest day of 100,
    // an amount of 25 gives 4 + 10.5 = 14.5; with 12, an amount of 1 gives 4 + 3.5 = 7.5. Seven
    // zeros stay at 4.
    const struct
    {
        QList<qint64> amounts;
        QList<qreal> heights;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0}, {4, 4, 4, 4, 4, 4, 4}},
        {{100, 0, 50, 0, 0, 25, 0}, {46, 4, 25, 4, 4, 14.5, 4}},
        {{1, 2, 3, 4, 5, 6, 12}, {7.5, 11, 14.5, 18, 21.5, 25, 46}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ui::TodayCard::barHeights(week(c.amounts)), c.heights);
}

// The three amounts differ, so a card that took the figure of another mode would be noticed.
TEST_F(Home, TodayCardFollowsTheModeAndShowsPendingOnlyWhenThere)
{
    models::HomeStats s;
    s.todayCash = 100;
    s.todayElectronic = 200;
    s.todayOverruns = 300;
    const struct
    {
        HomeMode mode;
        QString title;
        qint64 amount;
    } cases[] = {
        {HomeMode::ordinary, "جباية اليوم", 100},
        {HomeMode::overruns, "التجاوزات اليوم", 300},
        {HomeMode::electronic, "الجباية الإلكترونية اليوم", 200},
    };
    for (const auto &c : cases) {
        ui::TodayCard card(s, {}, c.mode, {}, {});
        EXPECT_EQ(card.title(), c.title);
        EXPECT_EQ(card.amount()->value(), c.amount);
        // Without waiting sheets no pending figure is made at all. The first summary that has some
        // creates it, and a later empty one hides it but keeps the widget, so from then on the
        // test asks for hidden and not for null.
        EXPECT_EQ(card.pendingFigure(), nullptr);
        Repo::Untransferred u;
        u.total = 10;
        u.sheets = 1;
        u.earliest = QStringLiteral("2026-03-11");
        card.setData(s, u, {});
        ASSERT_TRUE(card.pendingFigure());
        EXPECT_FALSE(card.pendingFigure()->isHidden());
        card.setData(s, {}, {});
        EXPECT_TRUE(card.pendingFigure()->isHidden());
    }
}

// The line asks for the share of the cycle that the days gone by make up, today included: 3000000
// × 10 / 30 = 1000000. On the first of April a cycle of 15 gives 0.5 and rounds up to 1, while 14
// gives 0.47 and rounds to 0. A cycle of 0 yields no value, which is different from a required
// amount of 0.
TEST_F(Home, RequiredLineRoundsHalvesAwayFromZero)
{
    const struct
    {
        qint64 cycle;
        QDate day;
        std::optional<qint64> required;
    } cases[] = {
        {3000000, {2026, 4, 10}, 1000000}, // the 10th of a 30-day month
        {15, {2026, 4, 1}, 1},             // 0.5
        {14, {2026, 4, 1}, 0},             // 0.47
        {31, {2026, 3, 31}, 31},
        {0, {2026, 4, 10}, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ui::MonthSlide::required(c.cycle, c.day), c.required) << c.cycle;

    // The slide works with the clock's day, so the clock moves to 10 April before it is built.
    // 600000 of 3000000 is then the 20.0% in the ring.
    clock->set(localMicros(2026, 4, 10));
    set(QStringLiteral("monthly_cycle"), QStringLiteral("3000000"));
    ui::MonthSlide slide({{QStringLiteral("2026-04-02"), 600000}});
    EXPECT_EQ(slide.lines()->labels(), (QStringList{"الدورة الشهرية", "المطلوب لليوم"}));
    EXPECT_EQ(slide.lines()->values(), (QStringList{"3,000,000 د.ع", "1,000,000 د.ع"}));
    EXPECT_EQ(slide.ring()->percentText(), QStringLiteral("20.0%"));
    set(QStringLiteral("monthly_cycle"), QStringLiteral("0"));
    // A cycle of 0 is treated like one that was not set: the required line disappears, which
    // leaves a single value, and the ring shows a dash.
    slide.setData({});
    EXPECT_EQ(slide.lines()->values(), QStringList{"لم تُحدَّد بعد"});
    EXPECT_EQ(slide.ring()->percentText(), QStringLiteral("—"));
}

// A page turns when the drag is longer than 0.18 of the stride or the fling faster than 350;
// reaching either limit exactly is not enough. Moves to the right lead from page 0 to page 1 and
// moves to the left lead back.
TEST_F(Home, SwiperTurnsPastTheThresholdsAndSpringsBackAtThem)
{
    const struct
    {
        int page;
        QList<qreal> moves;
        qreal velocity;
        int after;
    } cases[] = {
        {0, {72}, 0, 0},     // exactly 0.18 × stride
        {0, {72.5}, 0, 1},
        {0, {10}, 351, 1},   // a fling turns whatever the distance
        {0, {10}, 350, 0},
        {0, {-200}, -900, 0}, // no page that way
        {1, {-72}, 0, 1},
        {1, {-73}, 0, 0},
        {1, {-5}, -351, 0},
        {1, {300}, 900, 1},
    };
    for (const auto &c : cases) {
        QWidget a, b;
        a.setFixedHeight(120);
        ui::WelcomeSwiper s(&a, &b);
        // The stride is 16 more than the width of 384, which makes the distance limit a round 0.18
        // × 400 = 72.
        s.resize(384, s.heightForWidth(384)); // stride 400
        s.show();
        settle();
        ASSERT_EQ(s.stride(), 400);
        if (c.page == 1)
            s.go(1);
        s.dragStart();
        for (const qreal dx : c.moves)
            s.dragUpdate(dx);
        s.dragEnd(c.velocity);
        EXPECT_EQ(s.page(), c.after) << c.page << ' ' << c.moves.first() << ' ' << c.velocity;
        // Nothing may be left over once the drag has ended, whether the page turned or sprang
        // back: the page it ends on stands at offset 0.
        EXPECT_EQ(s.drag(), 0);
        EXPECT_FALSE(s.dragging());
        EXPECT_EQ(s.offsetOf(c.after), 0);
        // The two pages live on the stack and were declared before the swiper, so the swiper is
        // destroyed first. A QObject deletes the children it still has, which would destroy them a
        // second time, so they are detached before the scope ends.
        a.setParent(nullptr);
        b.setParent(nullptr);
    }
    // Towards a side without a page the drag gives a quarter.
    QWidget a, b;
    ui::WelcomeSwiper s(&a, &b);
    s.resize(384, 200);
    s.dragStart();
    // dragUpdate takes the distance since the last call, not since the start. Page 0 has nothing
    // to the left, so -40 counts as -10; the next 60 is added to that and gives 50, with a page on
    // that side and so without damping.
    s.dragUpdate(-40);
    EXPECT_EQ(s.drag(), -10);
    s.dragUpdate(60); // back past 0: the whole move
    EXPECT_EQ(s.drag(), 50);
    a.setParent(nullptr);
    b.setParent(nullptr);
}

TEST_F(Home, SwiperTurnsUnderAMouseDrag)
{
    // Motion is switched on for this test, and still the new page must be reported right after the
    // release, without waiting for the slide to finish.
    reduceMotion(false);
    QWidget a, b;
    a.setFixedHeight(120);
    ui::WelcomeSwiper s(&a, &b);
    s.resize(384, s.heightForWidth(384));
    s.show();
    settle();
    // Press, moves and release are sent to the page inside the swiper, not to the swiper itself,
    // so the test also covers a drag that begins on a child.
    QTest::mousePress(&a, Qt::LeftButton, {}, QPoint(100, 60));
    for (int x = 110; x <= 260; x += 30) {
        // The event is built by hand so that the left button counts as held during the move. The
        // pointer travels from 100 to 260 in the page's own coordinates, far more than the 72
        // needed.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 60), a.mapToGlobal(QPointF(x, 60)), Qt::NoButton,
                         Qt::LeftButton, {});
        QCoreApplication::sendEvent(&a, &move);
    }
    QTest::mouseRelease(&a, Qt::LeftButton, {}, QPoint(260, 60));
    EXPECT_EQ(s.page(), 1);
    a.setParent(nullptr);
    b.setParent(nullptr);
}

// The special modes use the ordinary codes raised by 100 or 200, except for 9, which is the same
// in all three. Codes 3 and 103 have the same label but act differently: 3 switches the home to
// the electronic mode, 103 opens a page of its own.
TEST_F(Home, ShortcutsPerModeAndWhereThreeAndHundredThreeLead)
{
    const struct
    {
        HomeMode mode;
        QList<int> codes;
    } cases[] = {
        {HomeMode::ordinary, {1, 2, 3, 4, 9, 6}},
        {HomeMode::overruns, {101, 102, 103, 104, 9, 106}},
        {HomeMode::electronic, {201, 202, 203, 204, 9, 206}},
    };
    for (const auto &c : cases) {
        QList<int> codes;
        for (const ui::HomeShortcut &s : ui::HomeShortcut::of(c.mode))
            codes << s.code;
        EXPECT_EQ(codes, c.codes);
    }
    EXPECT_EQ(ui::HomeShortcut::of(HomeMode::ordinary)[2].label, QStringLiteral("الإلكترونية"));
    EXPECT_EQ(ui::HomeShortcut::of(HomeMode::overruns)[2].label, QStringLiteral("الإلكترونية"));

    // At 420 the home shows its phone view, which is where the shortcuts are.
    ui::Shell *s = shell(420);
    ASSERT_EQ(s->currentPage()->objectName(), QStringLiteral("HomePage"));
    QWidget *home = s->currentPage();
    ASSERT_TRUE(viewOf(home)->phone());
    auto *three = viewOf(home)->phone()->findChild<QWidget *>(QStringLiteral("shortcut-3"));
    ASSERT_TRUE(three);
    QTest::mouseClick(three, Qt::LeftButton, {}, QPoint(30, 30));
    settle();
    EXPECT_FALSE(three->findChild<ui::Pressable *>()->pressed()) << "the shortcut stayed pressed in after its tap";
    EXPECT_EQ(hp::branchMode(), HomeMode::electronic);
    // Tab 0 with a depth of 1 shows that the shortcut changed the mode in place and pushed no
    // page.
    EXPECT_EQ(s->index(), 0);
    EXPECT_EQ(s->stack(0)->depth(), 1);

    hp::setBranchMode(HomeMode::overruns);
    settle();
    // The phone view is looked up again after the change of mode, since the shortcuts now shown
    // are those of the new mode.
    auto *hundredThree = viewOf(home)->phone()->findChild<QWidget *>(QStringLiteral("shortcut-103"));
    ASSERT_TRUE(hundredThree);
    QTest::mouseClick(hundredThree, Qt::LeftButton, {}, QPoint(30, 30));
    settle();
    EXPECT_EQ(s->currentPage()->objectName(), QStringLiteral("EOverrunsPage"));
    // Back to the home page, so that the next step starts from it and not from the page just
    // opened.
    s->back();
    settle();

    // The year card opens the violations books' inventory in this mode.
    ui::YearSoFarCard *year = viewOf(home)->phone()->yearCard();
    year->tap();
    settle();
    EXPECT_EQ(s->currentPage()->objectName(), QStringLiteral("InventoryPage"));
    auto *inventory = qobject_cast<ui::InventoryPage *>(s->currentPage());
    ASSERT_NE(inventory, nullptr);
    // The violations books' inventory is the one whose months open a report.
    EXPECT_TRUE(bool(inventory->source().monthReport));
    s->back();
    settle();

    // The logo returns to the ordinary mode and the home tab's first route.
    hp::openHomeSection(s->currentPage(), 101);
    settle();
    // Makes sure a page really was pushed; otherwise the return to depth 1 after the tap on the
    // logo would prove nothing.
    EXPECT_EQ(s->stack(0)->depth(), 2);
    // The click is delivered to the logo directly, although the home page now lies beneath the
    // pushed page.
    QTest::mouseClick(viewOf(home)->phone()->findChild<QWidget *>(QStringLiteral("HomeLogo")), Qt::LeftButton);
    settle();
    EXPECT_EQ(hp::branchMode(), HomeMode::ordinary);
    EXPECT_EQ(s->stack(0)->depth(), 1);
    EXPECT_EQ(s->index(), 0);
}

TEST_F(Home, LongTitlesEndInAnEllipsis)
{
    ui::HomeSection s{203, QStringLiteral("ترحيل الجباية الإلكترونية لكل الأيام"), {}, QStringLiteral("outbox_outlined"),
                      QStringLiteral("الترحيل"), -1, false};
    // At 150 the title does not fit and is cut, at 600 it is shown whole. text() keeps the full
    // title in both cases; shownText() is what is drawn.
    ui::PhoneSectionCell cell(s);
    cell.resize(150, 127);
    cell.show();
    settle();
    auto *title = cell.findChild<ui::ElidedLabel *>();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), s.title);
    EXPECT_TRUE(title->shownText().endsWith(QChar(0x2026))) << title->shownText().toStdString();
    cell.resize(600, 127);
    settle();
    EXPECT_EQ(title->shownText(), s.title);
}

// ---- the home page -----------------------------------------------------------------

TEST_F(Home, LoadsTheModesFiguresAndTheBooksYear)
{
    // The amounts are of different sizes so that one from the wrong book shows at once. The year
    // is 1000 + 300 = 1300, without the 50000 of the overruns.
    transferred(Channel::cash, QStringLiteral("2026-03-02"), 1000, TransferScope::cash, QStringLiteral("2026-03-03"));
    transferred(Channel::eReaders, QStringLiteral("2026-01-02"), 300, TransferScope::electronic,
                QStringLiteral("2026-01-05"));
    transferred(Channel::overruns, QStringLiteral("2026-03-02"), 50000, TransferScope::overruns,
                QStringLiteral("2026-03-03"));
    // These sheets are not transferred and make up the pending sums: 700 on one cash sheet, and 40
    // + 2 = 42 on two overruns sheets.
    sheetWith(Channel::cash, QStringLiteral("2026-03-08"), 700);
    sheetWith(Channel::overruns, QStringLiteral("2026-03-10"), 40);
    sheetWith(Channel::overruns, QStringLiteral("2026-03-11"), 2);

    const struct
    {
        HomeMode mode;
        qint64 pending;
        int sheets;
        qint64 today;
    } cases[] = {
        {HomeMode::ordinary, 700, 1, 0},
        {HomeMode::overruns, 42, 2, 2},
        {HomeMode::electronic, 0, 0, 0},
    };
    for (const auto &c : cases) {
        // load() takes no mode, it reads the shared one, so the mode has to be set first.
        hp::setBranchMode(c.mode);
        const ui::HomeData d = ui::HomeData::load();
        EXPECT_EQ(d.mode, c.mode);
        // The year and the month are the cash and electronic books' in every mode.
        EXPECT_EQ(d.yearTotal, 1300) << int(c.mode);
        // Money is entered under the date of its transfer, 3 March, and not under the sheet's day,
        // 2 March. The electronic transfer belongs to January and is missing here, though it
        // counts for the year.
        EXPECT_EQ(d.monthByDay, (QMap<QString, qint64>{{"2026-03-03", 1000}})) << int(c.mode);
        EXPECT_EQ(d.pending.total, c.pending) << int(c.mode);
        EXPECT_EQ(d.pending.sheets, c.sheets) << int(c.mode);
        // Checked with an assertion because last() on an empty list is not allowed. The last entry
        // is today, where the overruns have their 2.
        ASSERT_EQ(d.week.size(), 7);
        EXPECT_EQ(d.week.last(), qMakePair(QStringLiteral("2026-03-11"), c.today)) << int(c.mode);
    }
}

TEST_F(Home, WindowOf600IsWideAnd599IsThePhoneWithoutReloading)
{
    ui::HomePage *p = page(600);
    ASSERT_TRUE(p->view());
    EXPECT_TRUE(p->view()->wide());
    // The count is taken once the first load is done. Going to the phone view and back must lay
    // out the data already held, so it may not rise.
    const int loads = p->builder()->loadsStarted();
    p->window()->resize(599, 860);
    settle();
    EXPECT_TRUE(p->view()->phone());
    p->window()->resize(1360, 860);
    settle();
    ASSERT_TRUE(p->view()->wide());
    EXPECT_EQ(p->builder()->loadsStarted(), loads);
    EXPECT_EQ(p->view()->wide()->hero()->mainButton()->property("text").toString(), QStringLiteral("الجباية اليومية"));
}

TEST_F(Home, BandsLayOutAtTheirOwnWidths)
{
    const struct
    {
        int width;
        int columns;
    } grid[] = {{900, 3}, {899, 2}, {560, 2}, {559, 1}};
    // The cells share the width left by gaps of 12. At 900 three columns give (900 - 24) / 3 = 292
    // and two rows 212; at 899 two columns give 443, with the odd pixel dropped, and three rows
    // 324.
    for (const auto &c : grid) {
        QList<QWidget *> cells;
        for (int i = 0; i < 6; ++i) {
            cells << new QWidget;
            cells.last()->setFixedHeight(100);
        }
        ui::SectionGrid g(cells, &ui::SectionGrid::wideColumns, 0);
        g.resize(c.width, g.heightForWidth(c.width));
        g.show();
        settle();
        EXPECT_EQ(g.columns(), c.columns) << c.width;
        EXPECT_EQ(cells[0]->width(), (c.width - (c.columns - 1) * 12) / c.columns) << c.width;
        EXPECT_EQ(g.heightForWidth(c.width), (6 / c.columns) * 100 + (6 / c.columns - 1) * 12) << c.width;
    }
    for (const int width : {760, 759}) {
        auto *a = new QWidget, *b = new QWidget;
        ui::CycleBand band(a, b);
        band.resize(width, 400);
        band.show();
        settle();
        EXPECT_EQ(band.sideBySide(), width >= 760) << width;
        if (width >= 760) {
            // The first widget gets three parts and the second two. The tolerance allows for
            // widths in whole pixels.
            EXPECT_NEAR(double(a->width()) / b->width(), 1.5, 0.02);
        }
    }
}

TEST_F(Home, ModeDecidesTheHeroTheButtonAndTheSections)
{
    const struct
    {
        HomeMode mode;
        QString button;
        int firstCode;
        QString pushed;
    } cases[] = {
        {HomeMode::overruns, "قوائم التجاوزات", 101, "SheetsPage"},
        {HomeMode::electronic, "الجباية الإلكترونية", 201, "SheetsPage"},
    };
    ui::Shell *s = shell(1360);
    QWidget *home = s->currentPage();
    for (const auto &c : cases) {
        hp::setBranchMode(c.mode);
        settle();
        // Looked up in each pass, as the view may have been built anew for the mode just set.
        ui::WideHome *w = viewOf(home)->wide();
        ASSERT_TRUE(w);
        auto *button = w->hero()->mainButton();
        EXPECT_EQ(button->property("text").toString(), c.button);
        EXPECT_EQ(w->cards().first()->code(), c.firstCode);
        EXPECT_EQ(w->modeCards()->cards().size(), 1);
        // The mode's own daily collection carries the waiting dot.
        const QString dot = QStringLiteral("dot-%1").arg(c.firstCode);
        EXPECT_TRUE(w->cards()[0]->findChild<ui::WaitingDot *>(dot)) << c.firstCode;
        EXPECT_FALSE(w->cards()[1]->findChild<ui::WaitingDot *>()) << c.firstCode;
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        EXPECT_EQ(s->currentPage()->objectName(), c.pushed);
        // Both modes push a page with the same object name, so the channel is what tells them
        // apart.
        EXPECT_EQ(s->currentPage()->property("channel").toString(),
                  models::code(c.mode == HomeMode::overruns ? Channel::overruns : Channel::eReaders));
        s->back();
        settle();
    }
}

TEST_F(Home, ReloadAfterAnEditFeedsTheShownWidgets)
{
    sheetWith(Channel::cash, QStringLiteral("2026-03-08"), 700);
    // A height of 500 leaves the content taller than the window, so there is a scroll position
    // that a rebuild would lose. The assertion on the maximum makes sure 120 can be reached.
    ui::HomePage *p = page(1360, 500);
    ui::WideHome *w = p->view()->wide();
    ASSERT_TRUE(w);
    auto *greeting = w->findChild<ui::Typewriter *>();
    QScrollBar *bar = w->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 120);
    bar->setValue(120);
    // The widgets are remembered by pointer. If the reload made new ones, entrances and the
    // typewriter would play again, which is what the comparisons after the edit rule out.
    const QList<ui::SectionCard *> cards = w->cards();
    const QList<ui::Entrance *> entrances = w->findChildren<ui::Entrance *>();
    ASSERT_FALSE(entrances.isEmpty());
    EXPECT_EQ(w->hero()->pendingFigure()->findChild<ui::CountUp *>()->value(), 700);

    // The edit adds 2500 for today to the 700 waiting since 8 March, so the pending figure goes to
    // 3200 while today's total shows 2500.
    const QString today = sheetWith(Channel::cash, QStringLiteral("2026-03-11"), 2500);
    settle();
    EXPECT_EQ(p->view()->wide(), w);
    EXPECT_EQ(w->cards(), cards);
    EXPECT_EQ(w->findChildren<ui::Entrance *>(), entrances);
    EXPECT_EQ(w->findChild<ui::Typewriter *>(), greeting);
    EXPECT_EQ(bar->value(), 120);
    EXPECT_EQ(cards[0]->captionText(), QStringLiteral("اليوم: 2,500 د.ع"));
    EXPECT_EQ(w->today()->total()->value(), 2500);
    EXPECT_EQ(w->hero()->pendingFigure()->findChild<ui::CountUp *>()->value(), 3200);

    // The phone home keeps the swiper's page and its scroll the same way.
    p->window()->resize(400, 500);
    settle();
    ui::PhoneHome *ph = p->view()->phone();
    ASSERT_TRUE(ph);
    // Page and scroll position are moved off their starting values, since a rebuilt view would
    // otherwise look the same as a kept one.
    ph->swiper()->go(1);
    QScrollBar *pbar = ph->scrollArea()->verticalScrollBar();
    ASSERT_GT(pbar->maximum(), 80);
    pbar->setValue(80);
    // The row goes onto today's existing sheet for a second reader: 2500 + 500 = 3000.
    Repo::instance().saveReaderRow(today, {}, reader(QStringLiteral("قارئ ثان")),
                                   models::LoadSums::of(models::AccountType::commercial, 500), 1);
    settle();
    EXPECT_EQ(p->view()->phone(), ph);
    EXPECT_EQ(ph->swiper()->page(), 1);
    EXPECT_EQ(pbar->value(), 80);
    EXPECT_EQ(ph->todayCard()->amount()->value(), 3000);
    EXPECT_EQ(ph->cells()[0]->captionText(), QStringLiteral("3,000 د.ع"));
}

// After a save Qt repaints only the rectangles that changed, and the home's
// cards, bars and backdrop copy their kept pictures there piece by piece: the
// window as it then stands must be what a whole new paint of it shows.
TEST_F(Home, WhatASaveRepaintsMatchesAWholeRepaint)
{
    for (const bool dark : {false, true}) {
        applyLook(dark, false);
        sheetWith(Channel::cash, QStringLiteral("2026-03-09"), 800000);
        const QString today = sheetWith(Channel::cash, QStringLiteral("2026-03-11"), 150000);
        ui::HomePage *p = page(1360, 860);
        QWidget *w = p->window();
        // grabWindow() reads the pixels that stand on the screen, put together from partial
        // repaints. grab() further down has the widget paint itself from scratch, and the two are
        // compared.
        const auto shown = [w] { return w->screen()->grabWindow(w->winId()).toImage(); };
        settle();
        const QImage before = shown();
        Repo::instance().saveReaderRow(today, {}, reader(QStringLiteral("قارئ ثالث")),
                                       models::LoadSums::of(models::AccountType::home, 1234567), 1);
        settle();
        const QImage after = shown();
        // The two pictures may come in different pixel formats, so one is converted before the
        // comparison. Equal sizes are asserted because pixel() may not be asked for a point
        // outside the image.
        const QImage whole = w->grab().toImage().convertToFormat(after.format());
        ASSERT_EQ(after.size(), whole.size());
        // Shows that the save reached the screen, so that the comparison below is made on a window
        // that was partly repainted.
        EXPECT_NE(after, before) << "the save repainted nothing";
        int wrong = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                wrong += after.pixel(x, y) != whole.pixel(x, y);
        EXPECT_EQ(wrong, 0) << (dark ? "dark" : "light");
        // The window goes before its data, so no page is left to reload. The rows are deleted
        // ahead of the sheets they belong to, and the second theme starts with the same empty
        // books as the first.
        m_window.reset();
        Repo::instance().exec(QStringLiteral("DELETE FROM reader_rows"));
        Repo::instance().exec(QStringLiteral("DELETE FROM sheets"));
    }
}

// ---- screens -----------------------------------------------------------------------

TEST_F(Home, Screens)
{
    if (!shotsWanted())
        GTEST_SKIP() << "VARNOD_SHOTS not set";
    set(QStringLiteral("branch_name"), QStringLiteral("الكرادة"));
    set(QStringLiteral("monthly_cycle"), QStringLiteral("1000000"));
    set(QStringLiteral("branch_id"), QStringLiteral("b1"));
    // Two unread notices, one of the ordinary books and one of the overruns, so that the modes
    // have something to show. They are stored as JSON text in a setting.
    QJsonArray notices;
    notices.append(QJsonObject{{"id", "n1"}, {"kind", "late"}, {"read", false}, {"overruns", false},
                               {"title", QStringLiteral("تأخر ترحيل الجباية")}, {"body", ""},
                               {"created_at", "2026-03-10T08:00:00Z"}});
    notices.append(QJsonObject{{"id", "n2"}, {"kind", "summons"}, {"read", false}, {"overruns", true},
                               {"title", QStringLiteral("استدعاء أمين الصندوق")}, {"body", ""},
                               {"created_at", "2026-03-10T08:00:00Z"}});
    set(QStringLiteral("notices_cache"), QString::fromUtf8(QJsonDocument(notices).toJson(QJsonDocument::Compact)));
    // Replaces the dots' own answer so that all of them are lit without reader_days rows. TearDown
    // takes it away again.
    ui::WaitingDot::setProbe([](const QList<Channel> &) { return true; });
    transferred(Channel::cash, QStringLiteral("2026-03-02"), 900000, TransferScope::cash, QStringLiteral("2026-03-03"));
    transferred(Channel::eReaders, QStringLiteral("2026-03-04"), 400000, TransferScope::electronic,
                QStringLiteral("2026-03-05"));
    transferred(Channel::overruns, QStringLiteral("2026-03-04"), 250000, TransferScope::overruns,
                QStringLiteral("2026-03-05"));
    // Fills the seven days that end today, with the day number padded to two digits. Cash rises
    // from 335000 on the 5th to 557000 on the 11th, so the bars climb.
    for (int d = 5; d <= 11; ++d) {
        const QString day = QStringLiteral("2026-03-%1").arg(d, 2, 10, QLatin1Char('0'));
        sheetWith(Channel::cash, day, 150000 + d * 37000);
        sheetWith(Channel::eReaders, day, 60000 + d * 9000);
        sheetWith(Channel::overruns, day, 20000 + d * 4000);
    }
    const struct
    {
        HomeMode mode;
        const char *name;
    } modes[] = {{HomeMode::ordinary, "ordinary"}, {HomeMode::overruns, "overruns"}, {HomeMode::electronic, "electronic"}};
    for (const bool dark : {false, true}) {
        applyLook(dark, false);
        for (const auto &m : modes) {
            hp::setBranchMode(m.mode);
            // 1360 and 640 are on the wide side of the limit at 600, and 400 shows the phone view.
            // The extra pictures of the slide and the end of the scroll are therefore taken at
            // 400, where phone() is set.
            for (const int width : {1360, 400, 640}) {
                ui::HomePage *p = page(width, 860);
                // Waits in real time, which settle() does not, before the picture is taken.
                QTest::qWait(50);
                const QString base = QStringLiteral("home-%1-%2-%3").arg(m.name).arg(width).arg(dark ? "dark" : "light");
                shot(p->window(), base);
                if (width == 400) {
                    p->view()->phone()->swiper()->go(1);
                    settle();
                    shot(p->window(), base + QStringLiteral("-slide"));
                    QScrollBar *bar = p->view()->phone()->scrollArea()->verticalScrollBar();
                    bar->setValue(bar->maximum());
                    settle();
                    shot(p->window(), base + QStringLiteral("-end"));
                }
                // Drops the window so that the next mode, width or theme starts with a page of its
                // own.
                m_window.reset();
            }
        }
    }
}


