/*
 * Checks how a report's tables are split into pages, by arithmetic on band heights and without
 * painting anything. Each test builds a report, lets ReportPage::paginate share its bands out, and
 * compares the pages as short texts made by describe, which adds up the heights from the top of
 * the page. The expected numbers all follow from a few constants: bands start at 456 on page 1 and
 * at 114 on later pages, and a band other than a gap must end at 1662 or above. A change to a
 * height or a top therefore shifts numbers in nearly all the tests.
 */
#include "printing/report_printer.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace reports;

namespace {

// The rows are numbered from 1 in their only cell, so describe can tell which row landed where.
ReportTable table(int rows, bool caption, bool totals)
{
    QList<QStringList> cells;
    for (int i = 1; i <= rows; ++i)
        cells.append({QString::number(i)});
    return ReportTable(caption ? std::optional<QString>(QStringLiteral("جدول")) : std::nullopt,
                       {ReportColumn(QStringLiteral("ت"), 1, true)}, cells,
                       totals ? std::optional<QStringList>(QStringList{QStringLiteral("المجموع")}) : std::nullopt);
}

// Carries no introduction and no info pairs, so page 1 starts its bands at 456, the height the
// tests count from.
Report reportOf(const QList<ReportTable> &tables, const QStringList &signatures)
{
    return Report(QStringLiteral("كشف"), QStringLiteral("varnod_test"), {}, {}, {}, {}, tables, signatures);
}

// A page as text: each band's kind letter and, for rows, the row's first
// cell, with the y it starts at: "H114 R27@156 …".
QStringList describe(const ReportPage::Page &page, int pageNumber, double *end = nullptr)
{
    QStringList out;
    double y = ReportPage::bodyTop(pageNumber);
    for (const Block &b : page) {
        // Indexed by the value of Kind, so the letters must stand in the order of the enum:
        // caption, header, row, empty, totals, gap. A kind added or moved there needs the same
        // change here, or bands get the wrong letter.
        static const char *letters = "CHREtG";
        QString d = QChar::fromLatin1(letters[int(b.kind)]);
        if (b.kind == Kind::row)
            d += b.cells.value(0);
        out.append(d + QLatin1Char('@') + QString::number(y));
        y += ReportPage::heightOf(b.kind);
    }
    // The y below the last band. A page without bands gives its top back unchanged.
    if (end)
        *end = y;
    return out;
}

// A null image, enough for tests that only lay out and never render.
const QImage noLogo;

} // namespace

TEST(Pagination, BandHeightsAndTops)
{
    EXPECT_EQ(ReportPage::heightOf(Kind::caption), 46);
    EXPECT_EQ(ReportPage::heightOf(Kind::header), 46);
    EXPECT_EQ(ReportPage::heightOf(Kind::empty), 42);
    EXPECT_EQ(ReportPage::heightOf(Kind::row), 42);
    EXPECT_EQ(ReportPage::heightOf(Kind::totals), 46);
    EXPECT_EQ(ReportPage::heightOf(Kind::gap), 20);
    EXPECT_EQ(ReportPage::bodyTop(1), 456);
    EXPECT_EQ(ReportPage::bodyTop(2), 114);
    EXPECT_EQ(ReportPage::bodyTop(7), 114);
    EXPECT_EQ(ReportPage::footerTop, 1672);
    // Ten units above the footer, so a band that just fits does not touch it.
    EXPECT_EQ(ReportPage::breakLimit, 1662);
}

TEST(Pagination, HundredRowsRepeatTheHeaderOnEveryLaterPage)
{
    const ReportPage layout(reportOf({table(100, true, false)}, {}), noLogo);
    const QList<ReportPage::Page> pages = layout.paginate();
    ASSERT_EQ(pages.size(), 4);

    struct Expect
    {
        QString first;
        QString lastRow;
        int rows;
    };
    // On a later page the header takes 114 to 160, and 35 rows end at 1630; a 36th would end at
    // 1672, past 1662. The pages take 26, 35 and 35 rows, which leaves 4 for the last.
    const Expect expected[] = {
        {QStringLiteral("C@456"), QStringLiteral("R26@1598"), 26},
        {QStringLiteral("H@114"), QStringLiteral("R61@1588"), 35},
        {QStringLiteral("H@114"), QStringLiteral("R96@1588"), 35},
        {QStringLiteral("H@114"), QStringLiteral("R100@286"), 4},
    };
    for (int p = 0; p < 4; ++p) {
        const QStringList bands = describe(pages[p], p + 1);
        EXPECT_EQ(bands.first(), expected[p].first) << p;
        // Only rows begin with a capital R, so the filter leaves captions, headers, totals and
        // gaps out of the count.
        QStringList rows = bands.filter(QRegularExpression(QStringLiteral("^R")));
        EXPECT_EQ(rows.size(), expected[p].rows) << p;
        EXPECT_EQ(rows.last(), expected[p].lastRow) << p;
    }
    EXPECT_EQ(describe(pages[0], 1).at(1), QStringLiteral("H@502"));
    EXPECT_EQ(describe(pages[3], 4).last(), QStringLiteral("G@328"));
    // The 26th row of page 1 ends at 1640: the 27th would end at 1682.
    EXPECT_EQ(describe(pages[1], 2).at(1), QStringLiteral("R27@160"));
}

TEST(Pagination, SignaturesGetAPageOnlyBelowTheirArea)
{
    struct Case
    {
        int rows;
        QStringList signatures;
        int pages;
        double end; // where the last page's bands end
    };
    const QStringList two{QStringLiteral("أمين الصندوق"), QStringLiteral("مسؤول المبيعات")};
    // With 22 rows the bands end at 456 + 92 + 22 * 42 + 46 + 20 = 1538, which leaves room for the
    // signatures. One row more ends at 1580, which does not, though the same table without
    // signatures stays on one page.
    const Case cases[] = {
        {22, two, 1, 1538},
        {23, two, 2, 114}, // the added page has no bands
        {23, {}, 1, 1580},
        {25, {}, 1, 1664}, // a gap may end below the limit, it never opens a page
    };
    for (const Case &c : cases) {
        const ReportPage layout(reportOf({table(c.rows, true, true)}, c.signatures), noLogo);
        const QList<ReportPage::Page> pages = layout.paginate();
        ASSERT_EQ(pages.size(), c.pages) << c.rows;
        double end = 0;
        // Called for the end alone. The number passed must be the last page's own, since it
        // decides whether counting starts at 456 or at 114.
        describe(pages.last(), int(pages.size()), &end);
        EXPECT_EQ(end, c.end) << c.rows;
        if (c.pages == 2) {
            EXPECT_TRUE(pages.last().isEmpty());
        }
    }
}

TEST(Pagination, BreaksAtTheLimitAndRepeatsHeadersOnlyAboveRowsAndTotals)
{
    // Page 1: caption 456..502, header ..548, 26 rows ..1640.
    struct Case
    {
        const char *name;
        QList<ReportTable> tables;
        QStringList page1Tail; // last bands of page 1
        QStringList page2Head; // first bands of page 2
    };
    // In the first case the totals would run from 1640 to 1686, past 1662. They move to page 2,
    // where a repeated header takes 114 to 160, so they start at 160.
    const Case cases[] = {
        {"totals below the last row move with a repeated header",
         {table(26, true, true)},
         {QStringLiteral("R26@1598")},
         {QStringLiteral("H@114"), QStringLiteral("t@160"), QStringLiteral("G@206")}},
        // The second table's header (1660..1706) opens page 2 alone: an empty
        // band gets no repeated header.
        {"a header that does not fit opens the page",
         {table(26, true, false), table(0, false, false)},
         {QStringLiteral("R26@1598"), QStringLiteral("G@1640")},
         {QStringLiteral("H@114"), QStringLiteral("E@160")}},
        // 24 rows end at 1556, the gap at 1576, the next caption at 1622; its
        // header would end at 1668.
        {"a caption that fits stays while its header moves",
         {table(24, true, false), table(3, true, false)},
         {QStringLiteral("G@1556"), QStringLiteral("C@1576")},
         {QStringLiteral("H@114"), QStringLiteral("R1@160")}},
    };
    for (const Case &c : cases) {
        const ReportPage layout(reportOf(c.tables, {}), noLogo);
        const QList<ReportPage::Page> pages = layout.paginate();
        ASSERT_GE(pages.size(), 2) << c.name;
        const QStringList one = describe(pages[0], 1);
        const QStringList two = describe(pages[1], 2);
        // Only the bands around the break are compared: as many from the end of page 1, and from
        // the start of page 2, as the case lists.
        EXPECT_EQ(one.mid(one.size() - c.page1Tail.size()), c.page1Tail) << c.name;
        EXPECT_EQ(two.mid(0, c.page2Head.size()), c.page2Head) << c.name;
    }
}

TEST(Pagination, ABandEndingOnTheLimitStays)
{
    // 456 + (46 + 46 + 42 + 46 + 20) + (46 + 46 + 9 * 42 + 46 + 20) + (46 + 46
    // + 9 * 42) = 1662: the ninth row of the third table ends on the limit.
    for (int extra : {0, 1}) {
        const ReportPage layout(
            reportOf({table(0, true, true), table(9, true, true), table(9 + extra, true, false)}, {}), noLogo);
        const QList<ReportPage::Page> pages = layout.paginate();
        const QStringList one = describe(pages[0], 1);
        // Without the extra row only the gap is left, and it stays on page 1 although it runs from
        // 1662 to 1682. A tenth row would end at 1704, so it opens page 2 below a repeated header
        // and takes the gap along.
        if (extra == 0) {
            ASSERT_EQ(pages.size(), 1);
            EXPECT_EQ(one.at(one.size() - 2), QStringLiteral("R9@1620"));
            EXPECT_EQ(one.last(), QStringLiteral("G@1662"));
        } else {
            ASSERT_EQ(pages.size(), 2);
            EXPECT_EQ(one.last(), QStringLiteral("R9@1620"));
            EXPECT_EQ(describe(pages[1], 2),
                      (QStringList{QStringLiteral("H@114"), QStringLiteral("R10@160"), QStringLiteral("G@202")}));
        }
    }
}

TEST(Pagination, EmptyReportsAndTables)
{
    // A report without tables still has its one page, for the letterhead and the signatures, and
    // that page holds no bands.
    const ReportPage none(reportOf({}, {QStringLiteral("أمين الصندوق")}), noLogo);
    const QList<ReportPage::Page> pages = none.paginate();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].isEmpty());

    // A table without rows shows one band of 42 in their place, between header and totals: 548 +
    // 42 = 590, and 590 + 46 = 636 for the gap.
    const ReportPage empty(reportOf({table(0, true, true)}, {}), noLogo);
    EXPECT_EQ(describe(empty.paginate()[0], 1),
              (QStringList{QStringLiteral("C@456"), QStringLiteral("H@502"), QStringLiteral("E@548"),
                           QStringLiteral("t@590"), QStringLiteral("G@636")}));
}

TEST(Pagination, ColumnsFillThePrintableWidthFromTheRight)
{
    const ReportTable t(std::nullopt,
                        {ReportColumn(QStringLiteral("أ"), 1, true), ReportColumn(QStringLiteral("ب"), 2, false),
                         ReportColumn(QStringLiteral("ج"), 3, true)},
                        {});
    // The printable width is 1128, from 56 to 1184, and the flexes add up to 6, so one share is
    // 188. The first column lies at the right, from 996 to 1184, the second from 620 to 996, and
    // the third takes the rest down to 56.
    const QList<QRectF> cells = ReportPage::cells(ReportPage::columnWidths(t), 100, 42);
    ASSERT_EQ(cells.size(), 3);
    EXPECT_DOUBLE_EQ(cells[0].right(), 1184);
    EXPECT_DOUBLE_EQ(cells[0].width(), 188);
    EXPECT_DOUBLE_EQ(cells[1].width(), 376);
    EXPECT_DOUBLE_EQ(cells[2].left(), 56);
    EXPECT_DOUBLE_EQ(cells[1].right(), cells[0].left());
}

// An introduction of several lines starts page 1's bands lower, by a line's
// height for each line after the first, and page 1 holds fewer rows.
TEST(Pagination, IntroLinesPushPageOneDown)
{
    // More pairs than one line holds; with an introduction they take the lines after it.
    QList<InfoPair> pairs;
    for (int i = 0; i < 14; ++i)
        pairs.append({QStringLiteral("البيان رقم %1").arg(i), QStringLiteral("قيمة طويلة بعض الشيء %1").arg(i)});
    struct Case
    {
        QString intro;
        QList<InfoPair> info;
        int lines;
        int rowsOnPageOne;
    } cases[] = {
        {{}, {}, 0, 26},
        {QStringLiteral("مقدمة"), {}, 1, 26},
        {QStringLiteral("مقدمة"), pairs.mid(0, 1), 2, 25},
        {{}, pairs, 5, 22},
        {QStringLiteral("مقدمة"), pairs, 6, 22},
    };
    for (const Case &c : cases) {
        const ReportPage layout(Report(QStringLiteral("كشف"), QStringLiteral("f"), {}, {}, c.intro, c.info,
                                       {table(100, true, false)}, {}),
                                noLogo);
        const QStringList lines = layout.introLines();
        EXPECT_EQ(lines.size(), c.lines) << c.intro.toStdString() << " " << c.info.size();
        const double top = layout.top(1);
        // No line and one line give the same top, as room for one is already in the 456. Six lines
        // start at 456 + 5 * 38 = 646, the header and caption end at 738, and (1662 - 738) / 42
        // leaves 22 whole rows.
        EXPECT_EQ(top, 456 + std::max(0, c.lines - 1) * 38);
        const QList<ReportPage::Page> pages = layout.paginate();
        double y = top;
        int rows = 0;
        for (const Block &b : pages[0]) {
            y += ReportPage::heightOf(b.kind);
            // Adds 1 for a row and 0 for any other band.
            rows += b.kind == Kind::row;
        }
        EXPECT_LE(y, ReportPage::breakLimit);
        EXPECT_EQ(rows, c.rowsOnPageOne) << c.lines;
    }
}
