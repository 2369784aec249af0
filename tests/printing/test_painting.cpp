/*
 * Renders report pages to PNG and looks at chosen pixels and areas, and checks the texts, widths
 * and boxes the painting is built from. Places are fixed coordinates on the 1240 by 1754 page, so
 * a change to the layout moves what the tests look at. A page goes from a report through
 * ReportPage and its paginate to render, with the page number, the page count and the time of
 * printing handed in. When VARNOD_SHOTS names a folder, keep also saves some of the pages there
 * for a person to look at; the checks do not depend on it.
 */
#include "testsupport.h"

#include "core/format.h"
#include "data/store/repo_error.h"
#include "printing/report_printer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace reports;
using namespace Qt::StringLiterals;

namespace {

ClientTexts client()
{
    return {QStringLiteral("وزارة الكهرباء"), QStringLiteral("Ministry of Electricity"),
            QStringLiteral("الشركة العامة لتوزيع الكهرباء"), QStringLiteral("General Company for Distribution")};
}

// Three columns of unequal width with a caption and totals, so that one page shows each kind of
// filled band. The totals need one cell for each column, and the first is left empty.
ReportTable sample(int rows)
{
    QList<QStringList> cells;
    for (int i = 1; i <= rows; ++i)
        cells.append({QString::number(i), QStringLiteral("قارئ رقم ") + QString::number(i), QStringLiteral("1,250,000")});
    return ReportTable(QStringLiteral("قارئو المقياس"),
                       {ReportColumn(QStringLiteral("ت"), 0.45, true), ReportColumn(QStringLiteral("الاسم"), 2, false),
                        ReportColumn(QStringLiteral("المبلغ"), 1.5, true)},
                       cells, QStringList{QString(), QStringLiteral("المجموع"), QStringLiteral("9,999")});
}

Report reportOf(const QList<ReportTable> &tables, const QStringList &signatures, const QString &branch = {},
                const QString &governorate = {})
{
    // The one line of introduction does not lower the bands: page 1 still starts them at 456.
    return Report(QStringLiteral("الجباية اليومية"), QStringLiteral("varnod_cash_2026-03-05"), branch, governorate,
                  QStringLiteral("ندرج لكم مبلغ الجباية اليومي"), {}, tables, signatures);
}

// Counts the pixels of an area darker than grey 160, which finds writing and passes over pale
// fills and white paper. QRect's right and bottom are the last pixels inside it, so the loops
// include them. The area must lie within the image.
int darkIn(const QImage &img, const QRect &r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < 160)
                ++n;
    return n;
}

// Saves the PNG pages as <VARNOD_SHOTS>/<name>-<n>.png when that folder is given.
void keep(const QList<QByteArray> &pngs, const QString &name)
{
    const QString dir = qEnvironmentVariable("VARNOD_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    for (int i = 0; i < pngs.size(); ++i) {
        // Pages are numbered from one in the file name, and a file already there is overwritten.
        QFile f(QDir(dir).filePath(name + QLatin1Char('-') + QString::number(i + 1) + QStringLiteral(".png")));
        if (f.open(QIODevice::WriteOnly))
            f.write(pngs[i]);
    }
}

// A fixed time, so the pages come out with the same date on every run.
const QDateTime printedAt(QDate(2026, 3, 5), QTime(14, 7));

} // namespace

TEST(Painting, PagesAreA4ImagesWithFilledHeaderAndTotals)
{
    const QImage logo = ReportPrinter::loadLogo();
    ASSERT_FALSE(logo.isNull());
    // Three rows of 42 bring the totals to 674, the position the pixels below are read at.
    const ReportPage layout(reportOf({sample(3)}, {QStringLiteral("أمين الصندوق")}), logo, client());
    const QList<ReportPage::Page> pages = layout.paginate();
    const QByteArray png = layout.render(pages[0], 1, 1, printedAt);
    keep({png}, QStringLiteral("painting-sample"));
    QImage img;
    ASSERT_TRUE(img.loadFromData(png, "PNG"));
    EXPECT_EQ(img.size(), QSize(1240, 1754));

    // Caption 456..502, header 502..548, rows to 674, totals 674..720. Just
    // inside the rightmost cell's edge the fills show, clear of the text.
    EXPECT_EQ(img.pixel(1180, 525), ReportPage::headerFill);
    // Six pixels inside the left margin at 56, so the fill is known to reach across the whole
    // table. The height of 525 is the middle of the header band, as 697 is of the totals.
    EXPECT_EQ(img.pixel(62, 525), ReportPage::headerFill);
    EXPECT_EQ(img.pixel(1180, 697), ReportPage::totalsFill);
    // The first row, from 548 to 590, has no fill, so its paper is plain white.
    EXPECT_EQ(img.pixel(1180, 570), 0xFFFFFFFF);
    // The grid lines at the right margin, in the grid's colour family.
    EXPECT_LT(qGray(img.pixel(1184, 600)), 250);
    // Something is written in the first row's name cell, and the logo sits
    // in its square between the boxes.
    EXPECT_GT(darkIn(img, QRect(800, 556, 370, 30)), 20);
    // The square is 104 wide from 568, so it is centred on 620, the middle of the page.
    EXPECT_GT(darkIn(img, QRect(568, 54, 104, 104)), 100);
    // The footer band is written.
    EXPECT_GT(darkIn(img, QRect(56, 1672, 1128, 26)), 20);
}

TEST(Painting, SignatureBoxesFollowTheirCount)
{
    struct Case
    {
        QStringList captions;
        QList<QPair<int, int>> boxes; // x from, to
    };
    // A single box takes the right half of the printable width, 564 of 1128. Two or three boxes
    // are 330 wide each; with three, the 138 left over makes two spaces of 69, as from 386 to 455.
    // The first caption gets the box furthest right.
    const Case cases[] = {
        {{QStringLiteral("أمين الصندوق")}, {{620, 1184}}},
        {{QStringLiteral("أمين الصندوق"), QStringLiteral("مسؤول المبيعات")}, {{854, 1184}, {56, 386}}},
        {{QStringLiteral("أمين الصندوق"), QStringLiteral("المدقق"), QStringLiteral("مسؤول المبيعات")},
         {{854, 1184}, {455, 785}, {56, 386}}},
    };
    const QImage logo = ReportPrinter::loadLogo();
    for (const Case &c : cases) {
        const QList<QRectF> rects = ReportPage::signatureBoxes(int(c.captions.size()));
        ASSERT_EQ(rects.size(), c.boxes.size());
        for (int j = 0; j < rects.size(); ++j) {
            EXPECT_NEAR(rects[j].left(), c.boxes[j].first, 0.5);
            EXPECT_NEAR(rects[j].right(), c.boxes[j].second, 0.5);
        }
        // The report has no tables, so no band can put ink into the strip from 1540 that is looked
        // at below.
        const ReportPage layout(reportOf({}, c.captions), logo, client());
        QImage img;
        ASSERT_TRUE(img.loadFromData(layout.render(layout.paginate()[0], 1, 1, printedAt), "PNG"));
        // Captions and "الختم والتوقيع" inside each box; nothing between boxes.
        int covered = 0;
        for (const auto &[from, to] : c.boxes) {
            EXPECT_GT(darkIn(img, QRect(from, 1540, to - from, 60)), 30) << c.captions.size();
            covered += to - from;
        }
        for (int x = 56; x < 1184; ++x) {
            bool inside = false;
            for (const auto &[from, to] : c.boxes)
                inside = inside || (x >= from && x <= to);
            if (!inside) {
                // Looks at one column of pixels at a time, so a failure names the exact x where
                // something was drawn.
                ASSERT_EQ(darkIn(img, QRect(x, 1540, 1, 60)), 0) << x << " " << c.captions.size();
            }
        }
    }
}

TEST(Painting, LetterheadAndRunningHeadNameTheBranchWhenThereIsOne)
{
    // The branch and the governorate land on different lines: the governorate follows the firm's
    // name, the branch follows the sales department.
    const ReportPage with(reportOf({}, {}, QStringLiteral("الكرادة"), QStringLiteral("بغداد")), QImage(), client());
    EXPECT_EQ(with.arabicBox(),
              (QStringList{QStringLiteral("جمهورية العراق"), QStringLiteral("وزارة الكهرباء"),
                           QStringLiteral("الشركة العامة لتوزيع الكهرباء / فرع بغداد"),
                           QStringLiteral("قسم مبيعات الطاقة / فرع مبيعات الكرادة")}));
    EXPECT_EQ(with.salutation(), QStringLiteral("السيد مسؤول مبيعات الكرادة المحترم..."));
    EXPECT_EQ(with.runningHeadBranch(), QStringLiteral("فرع مبيعات الكرادة"));

    const ReportPage without(reportOf({}, {}), QImage(), client());
    // The first two lines are the same with or without a branch, so only the rest is compared.
    EXPECT_EQ(without.arabicBox().mid(2),
              (QStringList{QStringLiteral("الشركة العامة لتوزيع الكهرباء"), QStringLiteral("قسم مبيعات الطاقة")}));
    EXPECT_EQ(without.salutation(), QStringLiteral("السيد مسؤول المبيعات المحترم..."));
    EXPECT_EQ(without.runningHeadBranch(), QStringLiteral("قسم مبيعات الطاقة"));

    // A firm not configured leaves no slash hanging before the governorate.
    ClientTexts noFirm = client();
    noFirm.firm.clear();
    const ReportPage unnamed(reportOf({}, {}, QStringLiteral("الكرادة"), QStringLiteral("بغداد")), QImage(), noFirm);
    EXPECT_EQ(unnamed.arabicBox().at(2), QStringLiteral("فرع بغداد"));
    EXPECT_EQ(without.latinBox(), (QStringList{QStringLiteral("Republic of Iraq"), QStringLiteral("Ministry of Electricity"),
                                              QStringLiteral("General Company for Distribution"),
                                              QStringLiteral("Department of power Sales")}));

    // The info pairs stand in for a missing intro.
    const ReportPage info(Report(QStringLiteral("t"), QStringLiteral("f"), {}, {}, {},
                                 {{QStringLiteral("المدة"), QStringLiteral("آذار")}, {QStringLiteral("العدد"), QStringLiteral("3")}},
                                 {}, {}),
                          QImage(), client());
    EXPECT_EQ(info.introLines(), QStringList{QStringLiteral("المدة: آذار     •     العدد: 3")});

    // Page 2 carries the running head (title at the left, branch at the
    // right) and its rule at y = 100; page 1 has the letterhead's boxes there.
    QList<QStringList> many;
    for (int i = 0; i < 40; ++i)
        many.append({QString::number(i)});
    // Without a caption the header ends at 502 and 27 rows at 1636; a 28th would end at 1678. The
    // other 13 of the 40 rows therefore make the second page.
    const ReportTable long_(std::nullopt, {ReportColumn(QStringLiteral("ت"), 1, true)}, many);
    const ReportPage paged(reportOf({long_}, {}, QStringLiteral("الكرادة")), ReportPrinter::loadLogo(), client());
    const QList<ReportPage::Page> pages = paged.paginate();
    ASSERT_EQ(pages.size(), 2);
    const QList<QByteArray> pngs{paged.render(pages[0], 1, 2, printedAt), paged.render(pages[1], 2, 2, printedAt)};
    keep(pngs, QStringLiteral("painting-running-head"));
    QImage two;
    ASSERT_TRUE(two.loadFromData(pngs[1], "PNG"));
    EXPECT_GT(darkIn(two, QRect(900, 56, 284, 38)), 30);  // branch at the right
    EXPECT_GT(darkIn(two, QRect(56, 56, 300, 38)), 30);   // title at the left
    EXPECT_EQ(darkIn(two, QRect(500, 56, 240, 38)), 0);   // nothing between them
    EXPECT_GT(qBlue(two.pixel(600, 100)), qRed(two.pixel(600, 100)) + 60); // the accent rule
    // White again between the rule at 100 and the bands, which start at 114 on this page.
    EXPECT_EQ(two.pixel(600, 108), 0xFFFFFFFF);
}

TEST(Painting, FittedTextShrinksInSixStepsAndRowsAreCutAtFullSize)
{
    const QString text = QStringLiteral("مجموع جدول الأحمال العالية");
    // At a width far beyond what the text needs, the size comes back as it was asked for.
    const double natural = ReportPage::fitLine(text, 10000, 20, true, true).size;
    ASSERT_EQ(natural, 20);
    // Find the width at which each step is the first that fits: the width
    // the text takes at that step's size.
    const double steps[] = {0.94, 0.88, 0.82, 0.76, 0.70, 0.64};
    double full = 0;
    // Finds the narrowest whole width that holds the text at size 20. The last argument, which
    // allows shrinking, is false here; with it on, the text would come back whole at narrower
    // widths too and the search would stop too early.
    for (double w = 50; w < 2000 && full == 0; w += 1)
        if (ReportPage::fitLine(text, w, 20, true, false).text == text)
            full = w;
    ASSERT_GT(full, 0);
    QList<double> seen;
    // Narrows the width by one each turn and notes each new size, so a step left out or added
    // shows in the list. The lower bound of half the width lies below the last step of 0.64, which
    // leaves room to reach the first cut.
    for (double w = full; w > full * 0.5; w -= 1) {
        const FittedLine line = ReportPage::fitLine(text, w, 20, true, true);
        if (seen.isEmpty() || seen.last() != line.size)
            seen.append(line.size);
        if (line.text != text) {
            EXPECT_TRUE(line.text.endsWith(QStringLiteral("…")));
            // Cutting starts only after the smallest size, 12.8, no longer fits.
            EXPECT_DOUBLE_EQ(line.size, 20 * 0.64);
            break;
        }
    }
    // The full size comes first, then the six steps: 18.8, 17.6, 16.4, 15.2, 14 and 12.8.
    QList<double> expected{20};
    for (double f : steps)
        expected.append(20 * f);
    ASSERT_EQ(seen.size(), expected.size());
    for (int i = 0; i < seen.size(); ++i)
        EXPECT_NEAR(seen[i], expected[i], 1e-9) << i;

    // A row text is never shrunk: too long, it is cut at its size.
    const FittedLine row = ReportPage::fitLine(text, full * 0.8, 20, false, false);
    // The width would be enough for the text at a smaller size, yet the size stays 20 and the end
    // of the text gives way.
    EXPECT_EQ(row.size, 20);
    EXPECT_TRUE(row.text.endsWith(QStringLiteral("…")));
    EXPECT_LT(row.text.size(), text.size());
}

TEST(Painting, ALogoThatDoesNotDecodeFailsThePages)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("logo.png"));
    {
        // The inner block closes the file, so its bytes are written before loadLogo reads it.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a png");
    }
    ReportPrinter::setLogoPathForTests(bad);
    EXPECT_THROW(ReportPrinter::loadLogo(), RepoError);
    // The path holds for the whole process, so it is reset or later tests would load the bad file.
    // The load that follows also shows that the failure before it is not remembered.
    ReportPrinter::setLogoPathForTests({});
    EXPECT_FALSE(ReportPrinter::loadLogo().isNull());
}

// A figure on paper is never cut and never shrinks past a legible size while
// the columns of words beside it still have room to give.
TEST(Painting, AColumnOfFiguresTakesRoomFromWordsBeforeShrinking)
{
    // Close to the largest qint64, which has 19 digits, so no amount held in that type is longer
    // in digits. The next line makes sure that the formatting dropped none of them.
    const QString total = format::money(qint64(9'100'000'000'000'000'000));
    ASSERT_EQ(format::digitsOnly(total).size(), 19);
    struct Case
    {
        const char *name;
        QList<ReportColumn> columns;
        QList<QStringList> rows;
        QStringList totals;
        double atLeast; // the size every total is drawn at, at least (0: only whole)
    } cases[] = {
        {"words beside",
         {{u"البيان"_s, 3, false}, {u"المبلغ"_s, 1, false}, {u"العدد"_s, 1, true}, {u"القسم"_s, 1, false}},
         {{u"جباية"_s, format::money(5000), u"3"_s, u"منزلي"_s}},
         {u"المجموع"_s, total, u"3"_s, QString()},
         20},
        {"little room",
         {{u"البيان"_s, 1, false}, {u"أ"_s, 1, false}, {u"ب"_s, 1, false}, {u"ج"_s, 1, false}, {u"د"_s, 1, false}},
         {{u"جباية"_s, total, total, total, total}},
         {u"المجموع"_s, total, total, total, total},
         20 * ReportPage::legibleFigure},
        {"figures only",
         {{u"أ"_s, 1, false},
          {u"ب"_s, 1, false},
          {u"ج"_s, 1, false},
          {u"د"_s, 1, false},
          {u"ه"_s, 1, false},
          {u"و"_s, 1, false},
          {u"ز"_s, 1, false},
          {u"ح"_s, 1, false}},
         {},
         {total, total, total, total, total, total, total, total},
         0},
    };
    for (const Case &c : cases) {
        const ReportTable table(std::nullopt, c.columns, c.rows, c.totals);
        // The widths depend on the texts in the table as well as on the flexes: in the first case
        // the amount has a flex of 1 out of 6, a share of 188, and its total must still be drawn
        // at full size.
        const QList<double> widths = ReportPage::columnWidths(table);
        ASSERT_EQ(widths.size(), c.columns.size()) << c.name;
        double sum = 0;
        for (double w : widths)
            sum += w;
        // Room given to one column is taken from others, so the sum stays at the printable width
        // of 1128.
        EXPECT_NEAR(sum, ReportPage::printable, 1e-6) << c.name;
        for (int i = 0; i < c.totals.size(); ++i) {
            if (c.totals[i].isEmpty())
                continue;
            // The text gets 12 less than its column. Shrinking is not asked for, as the last
            // argument is false, but a figure that does not fit is still made smaller where words
            // would be cut.
            const FittedLine line = ReportPage::fitLine(c.totals[i], widths[i] - 12, 20, true, false);
            EXPECT_EQ(line.text, c.totals[i]) << c.name; // whole, never cut
            EXPECT_GE(line.size, c.atLeast - 1e-9) << c.name;
        }
        // The case with figures only has no column of words to give room, so it is left out.
        if (c.atLeast > 0) {
            // The columns of words keep room for their words.
            double flexes = 0;
            for (const ReportColumn &column : c.columns)
                flexes += column.flex;
            // The first column keeps at least 40 percent of its share by flex: 1128 * 3 / 6 * 0.4
            // = 225.6 in the first case, and 1128 / 5 * 0.4 = 90.24 in the second.
            EXPECT_GE(widths[0], ReportPage::printable * c.columns[0].flex / flexes * 0.4) << c.name;
        }
        const ReportPage layout(reportOf({table}, {}), ReportPrinter::loadLogo(), client());
        const QList<ReportPage::Page> pages = layout.paginate();
        // The case's name becomes part of the file name with dashes for spaces, as in
        // painting-long-figure-words-beside-1.png.
        keep({layout.render(pages[0], 1, 1, printedAt)},
             QStringLiteral("painting-long-figure-") + QString::fromUtf8(c.name).replace(u' ', u'-'));
    }
}
