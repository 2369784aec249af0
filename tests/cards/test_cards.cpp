/*
 * Checks the printed account cards from the grouping of accounts into pages down to the finished
 * PDF. The early tests need no painting: they compare page plans and millimetre rectangles with
 * fixed numbers. Later ones paint into an image and inspect pixels or the reported fit of a text,
 * and the last two render whole pages to PNG and PDF. Sample accounts come from small builders at
 * the top, and the fixture loads the fonts once for the whole suite.
 */
#include "core/theme.h"
#include "wait_for.h"
#include "printing/cards.h"
#include "printing/report_printer.h"

#include <QCoroTask>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// By default an account has a code but no seal; pass std::nullopt as the third argument for one
// without a code. The number ends both the name and the reader login, so aCard(3) has the login
// reader3.
AccountCard aCard(int n, std::optional<QString> seal = std::nullopt, std::optional<QString> code = QString("K7Q2-9XTA"))
{
    return AccountCard{u"قارئ مقياس"_s, QColor(0xFF2E7D32), u"حسين علي "_s + QString::number(n),
                       u"ميسان — الكحلاء"_s, seal, QStringLiteral("reader%1").arg(n), code};
}

// Numbering starts at 1, so the last card's name ends in the count; the paging test relies on this
// to find card 23.
QList<AccountCard> someCards(int count)
{
    QList<AccountCard> list;
    for (int i = 1; i <= count; ++i)
        list << aCard(i);
    return list;
}

QImage logo()
{
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(QColor(0xFF336699));
    return image;
}

class CardsTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite, so that text is measured and drawn with the
    // theme's fonts.
    static void SetUpTestSuite() { theme::loadFonts(); }
};

} // namespace

TEST_F(CardsTest, RunsOfTenSheetAfterSheet)
{
    // Each group starts a new page: 23 cards give 10, 10 and 3, the next group's 4 do not fill up
    // the third page, and the empty group adds none. Numbers and the total run on across groups.
    const auto pages = cards::plan({{u"الكحلاء"_s, someCards(23)}, {u"الميمونة"_s, someCards(4)}, {u"فارغة"_s, {}}});
    // Must stop the test on a mismatch, since the loop below indexes four pages.
    ASSERT_EQ(pages.size(), 4);
    const int sizes[] = {10, 10, 3, 4};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pages[i].cards.size(), sizes[i]);
        EXPECT_EQ(pages[i].number, i + 1);
        EXPECT_EQ(pages[i].count, 4);
    }
    EXPECT_EQ(pages[2].cards.last().name, u"حسين علي 23"_s);
    EXPECT_EQ(pages[3].title, u"الميمونة"_s);
    EXPECT_EQ(cards::headTitle(pages[3].title), u"بطاقات حسابات الميمونة"_s);
    EXPECT_EQ(cards::headLine(4, 4), u"سرّي • عند مسؤول البرنامج فقط • صفحة 4 من 4"_s);
    EXPECT_TRUE(cards::plan({{u"فارغة"_s, {}}}).isEmpty());
}

TEST_F(CardsTest, CardsRunRightToLeftThenDown)
{
    // A page of three cards: the top row right then left, the third alone at
    // the right of the second row; 6 mm apart across, 2 mm down.
    EXPECT_EQ(cards::cardRect(0), QRectF(108, 12, 85.6, 54));
    EXPECT_EQ(cards::cardRect(1), QRectF(16.4, 12, 85.6, 54));
    EXPECT_EQ(cards::cardRect(2), QRectF(108, 68, 85.6, 54));
    // Index 9 is the left card of the fifth row: 12 + 4 × 56 = 236, so it ends at 290, within the
    // 297 mm of the sheet.
    EXPECT_EQ(cards::cardRect(9), QRectF(16.4, 236, 85.6, 54));
    EXPECT_LE(cards::cardRect(9).bottom(), 297);
}

TEST_F(CardsTest, ASealMovesTheName26mmIn)
{
    const QRectF rect = cards::cardRect(0);
    const auto withSeal = cards::layoutOf(aCard(1, QString("41")), rect, nullptr);
    const auto without = cards::layoutOf(aCard(1), rect, nullptr);
    EXPECT_DOUBLE_EQ(withSeal.body.left(), rect.left() + 3);
    EXPECT_DOUBLE_EQ(withSeal.name.left(), withSeal.body.left() + 26);
    EXPECT_DOUBLE_EQ(withSeal.name.right(), withSeal.body.right());
    EXPECT_FALSE(withSeal.seal.isEmpty());
    EXPECT_DOUBLE_EQ(without.name.left(), without.body.left());
    EXPECT_TRUE(without.seal.isEmpty());
    // The two fields and their boxes.
    EXPECT_EQ(without.userField, QRectF(rect.left() + 3, rect.top() + 23, 79.6, 9));
    EXPECT_EQ(without.codeField.top(), rect.top() + 33.5);
    EXPECT_DOUBLE_EQ(without.codeValue.left(), without.body.left() + 2.5);
    // The value ends 1.5 mm short of the label, which takes the rightmost 24 mm.
    EXPECT_DOUBLE_EQ(without.codeValue.right(), without.body.right() - 25.5);
    EXPECT_DOUBLE_EQ(without.codeLabel.left(), without.body.right() - 24);
}

TEST_F(CardsTest, AnAbsentCodeLeavesItsBoxBlank)
{
    // Paints one card on a blank page and counts the pixels in its code box that differ from the
    // box's fill colour.
    auto valueBox = [](const AccountCard &card) {
        QImage image(cards::pageWidth, cards::pageHeight, QImage::Format_ARGB32_Premultiplied);
        // 11811 dots per metre is 300 dpi.
        image.setDotsPerMeterX(11811);
        image.setDotsPerMeterY(11811);
        image.fill(Qt::white);
        QPainter painter(&image);
        cards::card(painter, card, cards::cardRect(0), logo());
        painter.end();
        const QRectF box = cards::layoutOf(card, cards::cardRect(0), &image).codeValue;
        // Goes from millimetres to pixels and stays 4 pixels inside, so that the edge of the box
        // is not counted as ink.
        const QRect r(QPoint(int(box.left() * cards::pxPerMm) + 4, int(box.top() * cards::pxPerMm) + 4),
                      QPoint(int(box.right() * cards::pxPerMm) - 4, int(box.bottom() * cards::pxPerMm) - 4));
        int inked = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                inked += image.pixel(x, y) != QColor(0xFFF2F5F9).rgba();
        return inked;
    };
    EXPECT_EQ(valueBox(aCard(1, std::nullopt, std::nullopt)), 0);
    EXPECT_GT(valueBox(aCard(1)), 100);
}

TEST_F(CardsTest, FittedTextShrinksInStepsToSixTenths)
{
    QImage image(400, 100, QImage::Format_ARGB32_Premultiplied);
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    QPainter painter(&image);
    const QString line = u"مديرية توزيع كهرباء الجنوب — فرع الكحلاء"_s;
    // The natural width is in pixels, while the rectangles given to cards::text are in
    // millimetres.
    const double natural = cards::para(line, true, Qt::black, 3.8).naturalWidth / cards::pxPerMm;
    const struct
    {
        double width;   // of the natural width
        double factor;  // expected size factor
        bool cut;
    } cases[] = {
        {1.05, 1.0, false}, {0.90, 0.84, false}, {0.80, 0.76, false}, {0.62, 0.60, false}, {0.40, 0.60, true},
    };
    for (const auto &c : cases) {
        const auto drawn = cards::text(painter, line, QRectF(0, 0, natural * c.width, 6), 3.8,
                                       {.bold = true, .fit = true});
        EXPECT_NEAR(drawn.factor, c.factor, 1e-9) << c.width;
        EXPECT_EQ(drawn.overflow, c.cut) << c.width;
        // A cut text ends in an ellipsis, U+2026.
        EXPECT_EQ(drawn.text.endsWith(QChar(0x2026)), c.cut) << c.width;
    }
    // Without fit a long line keeps its size and is cut.
    const auto plain = cards::text(painter, line, QRectF(0, 0, natural * 0.5, 6), 3.8, {.bold = true});
    EXPECT_EQ(plain.factor, 1.0);
    EXPECT_TRUE(plain.overflow);
}

TEST_F(CardsTest, PagesAreA4At300Dpi)
{
    QList<AccountCard> list{aCard(1, QString("41")), aCard(2, std::nullopt, std::nullopt), aCard(3)};
    // The overlong name and place bring shrinking or cutting into the page render.
    list[2].name = u"اسم طويل جداً لصاحب الحساب يتجاوز عرض البطاقة كلها بكثير"_s;
    list[2].place = u"المديرية العامة لتوزيع كهرباء الجنوب — قسم مبيعات الطاقة — ميسان"_s;
    const auto pages = cards::cardPages({{u"الكحلاء"_s, list}}, logo());
    ASSERT_EQ(pages.size(), 1);
    QImage image;
    ASSERT_TRUE(image.loadFromData(pages[0], "PNG"));
    // 210 by 297 mm at 300 dpi.
    EXPECT_EQ(image.size(), QSize(2480, 3508));
    // Set VARNOD_SHOTS to a folder to keep the rendered page for viewing by eye.
    if (const QString shots = qEnvironmentVariable("VARNOD_SHOTS"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        QFile f(QDir(shots).filePath("cards_page.png"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pages[0]);
    }
}

TEST_F(CardsTest, OneA4PdfPagePerCardPage)
{
    const auto pages =
        testing_support::waitFor(cards::cardPages({{u"الكحلاء"_s, someCards(12)}, {u"الميمونة"_s, someCards(1)}}));
    ASSERT_EQ(pages.size(), 3);
    const QByteArray pdf = reports::ReportPrinter::pdfNow(pages);
    const QString pdfinfo = QStandardPaths::findExecutable("pdfinfo");
    // The page count above is checked even where the tool is missing; only the checks on the PDF
    // itself are skipped.
    if (pdfinfo.isEmpty())
        GTEST_SKIP() << "pdfinfo is not installed";
    QTemporaryDir dir;
    const QString file = dir.filePath("cards.pdf");
    {
        // The inner scope closes the file, which flushes it to disk before pdfinfo reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pdf);
    }
    QProcess info;
    info.start(pdfinfo, {file});
    ASSERT_TRUE(info.waitForFinished(20000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    // The newline in the pattern keeps a count such as 30 from matching.
    EXPECT_TRUE(out.contains(QRegularExpression("Pages:\\s+3\\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains("(A4)")) << out.toStdString();
    if (const QString shots = qEnvironmentVariable("VARNOD_SHOTS"); !shots.isEmpty())
        QFile::copy(file, QDir(shots).filePath("cards.pdf"));
}
