/*
 * Checks how counts and money amounts are worded, sized, laid out and animated. Plain tests call
 * static functions with widths and counts and compare the numbers or texts that come back. The
 * fixture tests build real widgets in the fixture's window, let Qt deliver the pending events,
 * then read text, geometry or colour. Tests of settled figures switch reduced motion on before the
 * widget is shown, so that its final text can be read at once. Tests of shrunk or cut figures
 * empty the shared report lists, paint by grabbing the widget, then read the lists again.
 */
#include "frame_fixture.h"

#include "core/format.h"
#include "ui/frame/entrance.h"
#include "ui/frame/amounts.h"
#include "ui/frame/count_up.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/load_details.h"
#include "ui/frame/stat_grid.h"
#include "ui/frame/totals_strip.h"
#include "ui/frame/transferred_tag.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Adds nothing to the base fixture but a suite name of its own; GoogleTest does not let TEST and
// TEST_F share one, so the widgetless tests sit under Figures.
class FigureTest : public FrameTest
{
};

TEST(Figures, LoadDetailsListsTheClassesWithAmounts)
{
    // Classes left at zero give no line, so two set sums make two entries and a default object
    // makes an empty list.
    models::LoadSums sums;
    sums.home = 5000;
    sums.government = 250;
    EXPECT_EQ(ui::loadDetails(sums), (QStringList{QStringLiteral("منزلي 5,000"), QStringLiteral("حكومي 250")}));
    EXPECT_TRUE(ui::loadDetails(models::LoadSums()).isEmpty());
    sums.industrial = 1;
    sums.highCommercial = 2;
    const QStringList all = ui::loadDetails(sums);
    // Stops the test here on a wrong size, since indexing entries 2 and 3 of a shorter list would
    // be out of range.
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[2], QStringLiteral("صناعي (أحمال عالية) 1"));
    EXPECT_EQ(all[3], QStringLiteral("تجاري (أحمال عالية) 2"));
}

TEST(Figures, TotalsStripBreakpoints)
{
    // Inner width is the card's less 40 of padding.
    EXPECT_TRUE(ui::TotalsStrip::wraps(600 - 40, 5));
    // The result is true for the wide form and false for the narrow one, and the width needed
    // depends on the item count: 360 is too little for five items yet enough for one.
    EXPECT_FALSE(ui::TotalsStrip::wraps(400 - 40, 5));
    EXPECT_TRUE(ui::TotalsStrip::wraps(520, 3));
    EXPECT_FALSE(ui::TotalsStrip::wraps(519, 3));
    EXPECT_TRUE(ui::TotalsStrip::wraps(360, 1));
    EXPECT_EQ(ui::TotalsStrip::narrowRows(4), (QList<int>{2, 2}));
    EXPECT_EQ(ui::TotalsStrip::narrowRows(2), (QList<int>{2}));
    // Three items are the exception to rows of two: they stay together instead of leaving one
    // alone, while five split into 2, 2 and 1.
    EXPECT_EQ(ui::TotalsStrip::narrowRows(3), (QList<int>{3}));
    EXPECT_EQ(ui::TotalsStrip::narrowRows(5), (QList<int>{2, 2, 1}));
}

TEST(Figures, StatGridColumns)
{
    EXPECT_EQ(ui::StatGrid::columns(800, 5), 5);
    // Five columns is the cap, so seven items at 800 still give 5; no items give 1, which keeps
    // the column count usable as a divisor.
    EXPECT_EQ(ui::StatGrid::columns(800, 7), 5);
    EXPECT_EQ(ui::StatGrid::columns(800, 0), 1);
    EXPECT_EQ(ui::StatGrid::columns(760, 4), 4);
    // One pixel decides: four items get four columns at 760 but three at 759, and five items drop
    // from three columns to two between 500 and 499.
    EXPECT_EQ(ui::StatGrid::columns(759, 4), 3);
    EXPECT_EQ(ui::StatGrid::columns(600, 5), 3);
    EXPECT_EQ(ui::StatGrid::columns(500, 5), 3);
    EXPECT_EQ(ui::StatGrid::columns(499, 5), 2);
    const QList<qreal> two = ui::StatGrid::cardWidths(400, 5);
    // Two columns with a gap of 10 leave (400 - 10) / 2 = 195, less half a pixel. The fifth card
    // is alone in its row and takes the full 400.
    EXPECT_NEAR(two[0], 194.5, 1e-9);
    EXPECT_EQ(two[4], 400);
    const QList<qreal> five = ui::StatGrid::cardWidths(800, 5);
    // Five columns have four gaps of 10, so a card is 760 / 5 - 0.5 = 151.5 wide.
    EXPECT_NEAR(five[0], (800 - 40) / 5.0 - 0.5, 1e-9);
}

TEST_F(FigureTest, StripAndGridLayOutTheirCards)
{
    reduceMotion(true);
    window(800, 600);
    const QList<ui::LabelledAmount> items = {{QStringLiteral("القرّاء"), 3}, {QStringLiteral("المنزلي"), 1200000},
                                             {QStringLiteral("المجموع"), 1250000}};
    // The set {0, 2} names the items shown without the currency suffix: the first is a plain
    // count, the third the total.
    auto *strip = new ui::TotalsStrip(items, {0, 2}, m_window.get());
    // The height depends on the width through the chosen form, so it is asked for at the same
    // width the strip is given.
    strip->resize(400, strip->heightForWidth(400));
    strip->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(strip->amounts()[0]->text(), QStringLiteral("3"));
    EXPECT_EQ(strip->amounts()[1]->text(), QStringLiteral("1,200,000 د.ع"));
    EXPECT_TRUE(strip->grandTotal()->isVisible());
    EXPECT_EQ(strip->grandTotal()->text(), QStringLiteral("1,250,000 د.ع")) << "the grand total always has its suffix";
    // In the narrow form the total stands in its own label and its place among the amounts is
    // hidden; widening to 600 swaps the two.
    EXPECT_FALSE(strip->amounts()[2]->isVisible());
    strip->resize(600, strip->heightForWidth(600));
    QCoreApplication::processEvents();
    EXPECT_FALSE(strip->grandTotal()->isVisible());
    EXPECT_TRUE(strip->amounts()[2]->isVisible());
    EXPECT_EQ(strip->amounts()[2]->textFont().pixelSize(), 22);
    EXPECT_EQ(strip->amounts()[2]->text(), QStringLiteral("1,250,000"));

    // Six items at 800 fill a row of five and start a second. The last one is zero, to show that
    // an empty amount is drawn muted instead of in the accent colour.
    QList<ui::StatItem> six;
    for (int i = 0; i < 6; ++i)
        six.append({QStringLiteral("بند %1").arg(i), i == 5 ? 0 : 1000 * (i + 1), QStringLiteral("payments")});
    auto *grid = new ui::StatGrid(six, m_window.get());
    grid->resize(800, grid->heightForWidth(800));
    grid->show();
    QCoreApplication::processEvents();
    const auto cards = grid->cards();
    EXPECT_EQ(cards[0]->y(), cards[4]->y());
    EXPECT_GT(cards[5]->y(), cards[4]->y());
    auto *zero = cards[5]->findChild<ui::CountUp *>();
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->color(), PaletteOf::pal().muted);
    EXPECT_EQ(cards[0]->findChild<ui::CountUp *>()->color(), PaletteOf::pal().accent);
}

// A figure too long for its share of a narrow strip gets a row of fewer
// items rather than shrink past reading (the statements' 13-digit month was
// drawn about 6 px high); short figures keep the three in a row.
TEST_F(FigureTest, ANarrowStripGivesLongFiguresRoomToBeRead)
{
    // Drawn and measured in the program's own fonts.
    SKIP_WITHOUT_FONTS();
    reduceMotion(true);
    window(800, 600);
    struct Case
    {
        const char *name;
        int width;
        qint64 home;
        int perRow;
    };
    // The strip's 40 of padding leaves 340 or 200 for the figures. Three in a row get at most
    // about 113 each at 340, two get 170, and at 240 a long figure needs the whole 200.
    const Case cases[] = {
        {"short figures, three in a row", 380, 1'250'000, 3},
        {"a 13-digit figure at 380, two in a row", 380, 11'480'022'506'898, 2},
        {"a 13-digit figure at 240, one in a row", 240, 11'480'022'506'898, 1},
    };
    for (const Case &c : cases) {
        const QList<ui::LabelledAmount> items = {{QStringLiteral("المنزلي"), c.home},
                                                 {QStringLiteral("التجاري"), 14'610'000},
                                                 {QStringLiteral("الحكومي"), 768'000'000},
                                                 {QStringLiteral("الكلي"), c.home + 782'610'000}};
        auto *strip = new ui::TotalsStrip(items, {}, m_window.get());
        strip->resize(c.width, strip->heightForWidth(c.width));
        strip->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(strip->narrowPerRow(c.width - 40), c.perRow) << c.name;
        // Drops what earlier paints reported, so that the lists read after the grab speak of this
        // strip alone.
        ui::takeMoneySmall();
        ui::takeMoneyCuts();
        (void)strip->grab();
        const QStringList small = ui::takeMoneySmall(), cut = ui::takeMoneyCuts();
        EXPECT_TRUE(small.isEmpty()) << c.name << ": " << small.join(u' ').toStdString();
        EXPECT_TRUE(cut.isEmpty()) << c.name << ": " << cut.join(u' ').toStdString();
        // Leaves out the fourth amount, the total, which the narrow form shows in its own label.
        // The right limit is half of the 40 of padding in from the strip's edge.
        for (ui::CountUp *a : strip->amounts().mid(0, 3))
            EXPECT_LE(a->geometry().right(), strip->width() - 20) << c.name << ": inside the card";
        // Removes the strip from the window before the next case adds its own; Qt takes a deleted
        // child off its parent's list, so it is not deleted twice.
        delete strip;
    }
}

// What the layout audit fails on: a figure shrunk below the legible size is
// told, one that fits is not.
TEST_F(FigureTest, AFigureShrunkPastReadingIsTold)
{
    reduceMotion(true);
    window(400, 200);
    auto *c = new ui::CountUp(11'480'022'506'898, theme::current().font(16, QFont::ExtraBold), Qt::black,
                              QStringLiteral(" د.ع"), m_window.get());
    c->setGeometry(0, 0, 300, 30);
    c->show();
    ui::takeMoneySmall();
    (void)c->grab();
    EXPECT_TRUE(ui::takeMoneySmall().isEmpty());
    // Same text and height, but 80 px of width instead of 300, so the figure has to shrink to stay
    // whole.
    c->setGeometry(0, 0, 80, 30);
    (void)c->grab();
    const QStringList told = ui::takeMoneySmall();
    // One grab must leave exactly one report; the assertion also guards the call to first() below,
    // which needs a list that is not empty.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().startsWith(QStringLiteral("\"11,480,022,506,898 د.ع\" at "))) << told.first().toStdString();
    EXPECT_TRUE(ui::takeMoneyCuts().isEmpty()) << "still whole";
}

TEST_F(FigureTest, CountUpRunsToItsValue)
{
    window(400, 200);
    auto *c = new ui::CountUp(1250000, theme::current().font(17), Qt::black, QStringLiteral(" د.ع"), m_window.get());
    c->show();
    EXPECT_TRUE(c->running());
    // Runs the event loop while waiting, which lets the count advance; the checks below need it to
    // be still under way after 300 ms.
    QTest::qWait(300);
    // Read once and compared with the text below without returning to the event loop, so the count
    // cannot step between the two readings.
    const qint64 mid = c->shownNumber();
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 1250000);
    EXPECT_EQ(c->text(), format::money(mid) + QStringLiteral(" د.ع"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !c->running(); }, 3000));
    EXPECT_EQ(c->text(), QStringLiteral("1,250,000 د.ع"));
    c->setValue(1250000);
    EXPECT_FALSE(c->running()) << "an unchanged value does not replay";

    reduceMotion(true);
    auto *still = new ui::CountUp(42, theme::current().font(17), Qt::black, {}, m_window.get());
    still->show();
    EXPECT_EQ(still->text(), QStringLiteral("42"));
    still->setValue(7);
    EXPECT_EQ(still->text(), QStringLiteral("7"));
}

// A figure an entrance holds back while its card slides in counts from the
// entrance's start, not from the moment the card is shown whole (a second
// later, when the count would still run 2.5 s after its page opened).
TEST_F(FigureTest, ACountUpInAnEntranceCountsFromTheEntrancesStart)
{
    window(400, 200);
    // Made without a parent: adding it to the card's layout hands it to the card, and the card is
    // passed on to the entrance.
    auto *figure = new ui::CountUp(28500, theme::current().font(17), Qt::black, QStringLiteral(" د.ع"));
    auto *card = new QWidget;
    auto *col = new QVBoxLayout(card);
    col->addWidget(figure);
    auto *entrance = new ui::Entrance(7, card, m_window.get());
    entrance->show();
    QCoreApplication::processEvents();
    // If the card already showed here, a running count would prove nothing about figures that are
    // held back.
    ASSERT_FALSE(card->isVisible()) << "the entrance holds its card back";
    EXPECT_TRUE(figure->running()) << "the count waits for the card instead of running with the entrance";
    ASSERT_TRUE(testing_support::waitUntil([&] { return card->isVisible(); }, 3000));
    ASSERT_TRUE(testing_support::waitUntil([&] { return !figure->running(); }, 3000));
    EXPECT_EQ(figure->text(), QStringLiteral("28,500 د.ع"));
}

// Sums of amounts near the cap pass 2^53, where a double no longer holds
// every whole number: the figure shows the sum to the last dinar, at rest
// and at the end of its count.
TEST_F(FigureTest, CountUpShowsSumsPastTwoToTheFiftyThirdExactly)
{
    window(400, 200);
    constexpr qint64 sum = 9'740'000'003'048'749; // odd, past 2^53: no double holds it
    static_assert(sum > (qint64(1) << 53));
    // Between 2^53 and 2^54 doubles lie 2 apart, so an odd sum comes back from one changed by 1.
    // This confirms that the chosen number would expose such a detour.
    ASSERT_NE(qint64(double(sum)), sum);
    reduceMotion(true);
    auto *still = new ui::CountUp(sum, theme::current().font(17), Qt::black, QStringLiteral(" د.ع"), m_window.get());
    still->show();
    EXPECT_EQ(still->text(), QStringLiteral("9,740,000,003,048,749 د.ع"));
    // Adding 2 keeps the number odd, so a rounded value would again differ.
    still->setValue(sum + 2);
    EXPECT_EQ(still->shownNumber(), sum + 2);
    reduceMotion(false);
    auto *counting = new ui::CountUp(sum, theme::current().font(17), Qt::black, {}, m_window.get());
    counting->show();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !counting->running(); }, 3000));
    EXPECT_EQ(counting->shownNumber(), sum);
    // Still odd and past 2^53, so a second count, from one large value to another, is also checked
    // to its last digit.
    counting->setValue(sum - 1000);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !counting->running(); }, 3000));
    EXPECT_EQ(counting->text(), format::money(sum - 1000));
}

// A figure beside others in a row: a new amount of as many digits leaves
// the row as it stands (no new layout, nothing moves); one more digit makes
// room, and the whole text always fits without shrinking.
TEST_F(FigureTest, CountUpKeepsItsSizeForAmountsOfAsManyDigits)
{
    reduceMotion(true);
    window(600, 100);
    auto *row = new QWidget(m_window.get());
    auto *lay = new QHBoxLayout(row);
    auto *c = new ui::CountUp(1111, theme::current().font(17), Qt::black, QStringLiteral(" د.ع"), row);
    auto *after = new QLabel(QStringLiteral("بعده"), row);
    lay->addWidget(c);
    lay->addWidget(after);
    // Takes up the spare width, so the figure and the label stay at their own sizes and the label
    // moves when the figure's width changes.
    lay->addStretch();
    row->resize(600, 60);
    row->show();
    QCoreApplication::processEvents();
    struct Moves : QObject
    {
        int n = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            // Adds 1 for a move of a watched widget or a request to lay out again; returning false
            // lets the event go on to its widget.
            n += e->type() == QEvent::Move || e->type() == QEvent::LayoutRequest;
            return false;
        }
    } moves;
    // Installed after the first layout has settled, so the moves of that layout are not counted.
    after->installEventFilter(&moves);
    row->installEventFilter(&moves);
    const QSize four = c->sizeHint();
    // All have four digits, as 1111 has, but in a font with digits of unequal width their texts
    // would differ in length; the size must hold for the widest.
    for (qint64 v : {8888, 1000, 4747, 9999}) {
        SCOPED_TRACE(v);
        c->setValue(v);
        // Layout requests are posted, not handled at once; without this the count of moves would
        // be zero even if the row were about to shift.
        QCoreApplication::processEvents();
        EXPECT_EQ(c->sizeHint(), four);
        EXPECT_EQ(moves.n, 0);
        EXPECT_GE(c->width(), QFontMetrics(c->textFont()).horizontalAdvance(c->text()));
    }
    c->setValue(12345);
    QCoreApplication::processEvents();
    EXPECT_GT(c->sizeHint().width(), four.width());
    EXPECT_GT(moves.n, 0) << "one more digit makes room";
    EXPECT_GE(c->width(), QFontMetrics(c->textFont()).horizontalAdvance(c->text()));
}

TEST(Figures, TransferredTagTexts)
{
    // The second argument picks the short form, with the date in slashes; false gives the long
    // form, with the day label.
    EXPECT_EQ(ui::TransferredTag::textFor(QStringLiteral("2026-03-05"), true), QStringLiteral("رُحّل 2026/03/05"));
    EXPECT_EQ(ui::TransferredTag::textFor(QStringLiteral("2026-03-05"), false),
              QStringLiteral("تاريخ الترحيل: ") + format::dayLabel(QStringLiteral("2026-03-05")));
}

// In a row narrower than its long form, the tag shrinks to the short one
// instead of pushing the row past its edge.
TEST_F(FigureTest, TransferredTagGivesWayOnANarrowRow)
{
    // Drawn and measured in the program's own fonts.
    SKIP_WITHOUT_FONTS();
    for (const int width : {400, 150}) {
        QWidget *w = window(width, 60);
        auto *flow = new ui::FlowLayout(w, 8, 4);
        // Without margins the tag has the whole window width, so its size hint can be compared
        // with that width directly.
        flow->setContentsMargins(0, 0, 0, 0);
        auto *tag = new ui::TransferredTag(QStringLiteral("2026-03-01"), false, w);
        flow->addWidget(tag);
        QCoreApplication::processEvents();
        // The expected form is worked out from the measured hint instead of being fixed for 400
        // and 150, because the text's width depends on the font.
        const bool fits = tag->sizeHint().width() <= width;
        EXPECT_LE(tag->geometry().right(), width - 1) << width;
        EXPECT_EQ(tag->text(), ui::TransferredTag::textFor(QStringLiteral("2026-03-01"), !fits)) << width;
    }
}

} // namespace
