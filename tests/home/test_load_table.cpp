// The load table and the load card: cells, fading, feet and taps.
#include "frame_fixture.h"

#include "ui/frame/figure.h"
#include "ui/home/load_card.h"
#include "ui/home/load_table.h"
#include "load_sums.h"

#include <QColor>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

using models::LoadSums;
using ui::LoadCard;
using ui::LoadLine;
using ui::LoadTable;

using testing_support::sums;

namespace {

// Cuts the style sheet at its first semicolon, so the result is the colour only while the label's
// style begins with it. The cut drops the semicolon, which is why tone() builds its text without
// one.
QString colourOf(const QLabel *l) { return l->styleSheet().section(QLatin1Char(';'), 0, 0); }
// HexArgb writes the alpha as well, so a muted colour at 0.6 and the full muted colour give
// different texts and a lost fade shows up as a mismatch.
QString tone(const QColor &c) { return QStringLiteral("color: ") + c.name(QColor::HexArgb); }

class LoadTables : public FrameTest
{
};

} // namespace

TEST_F(LoadTables, CellsFadingAndFeet)
{
    // The first four sums are the ordinary categories and the last two the high loads. Each row
    // has amounts on one side only, so it is plain in one table and faded in the other.
    const QList<LoadTable::Row> rows = {
        {QStringLiteral("التجاوزات النقدية"), sums(1500, 0, 250, 0, 0, 0)},
        {QStringLiteral("التجاوزات الإلكترونية"), sums(0, 0, 0, 0, 7000, 300)},
    };
    // The total is handed in beside the rows: 1,750 of ordinary loads and 7,300 of high loads,
    // which make the 9,050 read from grandTotalText() below.
    const LoadSums total = LoadSums::sum({rows[0].second, rows[1].second});
    LoadTable table(rows, total, QStringLiteral("البيان"));

    // Index 0 is the table of ordinary loads, index 1 that of high loads. Both hold a header, one
    // line per row and a foot, hence four lines for two rows.
    const auto ordinary = table.lines(0);
    const auto high = table.lines(1);
    ASSERT_EQ(ordinary.size(), 4);
    ASSERT_EQ(high.size(), 4);
    const struct
    {
        LoadLine *line;
        QStringList texts;
        // True for a row whose amounts in this table are all zero. A zero prints as a dash in a
        // row but as 0 in the foot, and neither header nor foot fades.
        bool faded;
    } cases[] = {
        {ordinary[0], {"البيان", "المنزلي", "التجاري", "الزراعي", "الحكومي", "الكلي"}, false},
        {ordinary[1], {"التجاوزات النقدية", "1,500", "—", "250", "—", "1,750"}, false},
        {ordinary[2], {"التجاوزات الإلكترونية", "—", "—", "—", "—", "—"}, true},
        {ordinary[3], {"المجموع", "1,500", "0", "250", "0", "1,750"}, false},
        {high[0], {"البيان", "صناعي", "تجاري", "الكلي"}, false},
        {high[1], {"التجاوزات النقدية", "—", "—", "—"}, true},
        {high[2], {"التجاوزات الإلكترونية", "7,000", "300", "7,300"}, false},
        {high[3], {"المجموع", "7,000", "300", "7,300"}, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.line->texts(), c.texts);
        EXPECT_EQ(c.line->faded(), c.faded) << c.texts.join(u' ').toStdString();
    }
    EXPECT_TRUE(ordinary[0]->head());
    EXPECT_TRUE(ordinary[3]->foot());
    EXPECT_EQ(table.grandTotalText(), QStringLiteral("9,050 د.ع"));

    // A faded line keeps its last cell in the accent colour; the others are muted.
    const Palette &p = PaletteOf::pal();
    // Cell 0 is the row's label, so cell 1 is the first amount. It is compared in three lines:
    // faded here, plain ink in the row with 1,500, while the header is checked by its last cell.
    const auto faded = ordinary[2]->cells();
    EXPECT_EQ(colourOf(faded.last()), tone(p.accent));
    EXPECT_EQ(colourOf(faded[1]), tone(theme::alpha(p.muted, 0.6)));
    EXPECT_EQ(colourOf(ordinary[1]->cells()[1]), tone(p.ink));
    EXPECT_EQ(colourOf(ordinary[0]->cells().last()), tone(p.muted));
}

TEST_F(LoadTables, EmptyRowsGiveHeadsFeetOfZerosAndAGrandTotalOfZero)
{
    // Without rows the foot follows the header directly, so each table has exactly two lines.
    LoadTable table({}, LoadSums{}, QStringLiteral("الشهر"));
    for (int t = 0; t < 2; ++t) {
        const auto lines = table.lines(t);
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[0]->head());
        // takeFirst() removes the label from this copy, leaving only figures for the loop to
        // compare with zero.
        QStringList foot = lines[1]->texts();
        EXPECT_EQ(foot.takeFirst(), QStringLiteral("المجموع"));
        for (const QString &c : foot)
            EXPECT_EQ(c, QStringLiteral("0"));
    }
    EXPECT_EQ(table.grandTotalText(), QStringLiteral("0 د.ع"));
}

TEST_F(LoadTables, TapsPassTheRowIndexOnlyWhenAsked)
{
    const QList<LoadTable::Row> rows = {{QStringLiteral("أ"), sums(1, 0, 0, 0, 0, 0)},
                                        {QStringLiteral("ب"), sums(0, 0, 0, 0, 2, 0)},
                                        {QStringLiteral("ج"), sums(3, 0, 0, 0, 0, 0)}};
    // No callback is passed here, so no line may be tappable, header and foot included.
    LoadTable still(rows, LoadSums::sum({rows[0].second, rows[1].second, rows[2].second}), QStringLiteral("الشهر"));
    for (int t = 0; t < 2; ++t)
        for (LoadLine *l : still.lines(t))
            EXPECT_FALSE(l->tappable());

    QList<int> tapped;
    LoadTable table(rows, LoadSums{}, QStringLiteral("الشهر"), [&](int i) { tapped << i; });
    auto *w = window(900, 700);
    auto *col = new QVBoxLayout(w);
    col->addWidget(&table);
    QCoreApplication::processEvents();
    // A click on the ordinary table's third row, a key on the high table's second.
    QTest::mouseClick(table.lines(0)[3], Qt::LeftButton);
    table.lines(1)[2]->setFocus();
    QTest::keyClick(table.lines(1)[2], Qt::Key_Return);
    table.lines(0).last()->tap(); // the foot does not react
    table.lines(0).first()->tap(); // nor the header
    EXPECT_EQ(tapped, (QList<int>{2, 1}));
    // Adding the table to the layout made the window its parent. The table is a local object, so
    // it is detached again and the window can never delete it.
    col->removeWidget(&table);
    table.setParent(nullptr);
}

TEST_F(LoadTables, CardShowsFiguresOnlyForAmounts)
{
    // Only categories with an amount get a figure. In the last case 10 + 20 + 30 + 40 gives 100,
    // and the agricultural zero has no label. With nothing at all the total is a bare dash without
    // the currency.
    const struct
    {
        LoadSums sums;
        QString total;
        QStringList figures;
    } cases[] = {
        {LoadSums{}, "—", {}},
        {sums(0, 0, 0, 0, 4000, 0), "4,000 د.ع", {"أحمال عالية — صناعي"}},
        {sums(10, 20, 0, 30, 0, 40), "100 د.ع", {"المنزلي", "التجاري", "الحكومي", "أحمال عالية — تجاري"}},
    };
    for (const auto &c : cases) {
        LoadCard card(QStringLiteral("المجموع"), c.sums);
        EXPECT_EQ(card.totalText(), c.total);
        EXPECT_EQ(card.figureLabels(), c.figures) << c.total.toStdString();
        // Counts the child widgets too, so a figure built for a zero amount would be caught even
        // if its label were left out of the list.
        EXPECT_EQ(card.findChildren<ui::Figure *>().size(), c.figures.size());
    }
}

TEST_F(LoadTables, Shots)
{
    if (!shotsWanted())
        GTEST_SKIP() << "VARNOD_SHOTS not set";
    for (const bool dark : {false, true}) {
        applyLook(dark, false);
        auto *w = window(900, 760);
        auto *col = new QVBoxLayout(w);
        const QList<LoadTable::Row> rows = {
            {QStringLiteral("التجاوزات النقدية"), sums(1500000, 0, 250000, 0, 0, 0)},
            {QStringLiteral("التجاوزات الإلكترونية"), sums(0, 0, 0, 0, 7000000, 300000)},
        };
        col->addWidget(new LoadTable(rows, LoadSums::sum({rows[0].second, rows[1].second}), QStringLiteral("البيان"),
                                     [](int) {}, w));
        col->addWidget(new LoadCard(QStringLiteral("التجاوزات الإلكترونية"), rows[1].second, nullptr, w));
        col->addStretch();
        w->show();
        shot(w, dark ? QStringLiteral("load-table-dark") : QStringLiteral("load-table-light"));
    }
}
