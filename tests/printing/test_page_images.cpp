/*
 * Codes drawn pages as PNG, reads them back through Qt and bounds how far a pixel may move, then
 * puts coded pages into one PDF and checks it with the poppler tools. The helpers draw the kinds
 * of page and measure differences: largestShift where pixels must match one by one, meanShift
 * where a page has been resampled. For the PDF, the bytes go to a temporary folder first, and are
 * then read back twice, once as the stored image and once as the drawn page. The tests that need
 * the tools skip those checks where they are not installed.
 */
#include "testsupport.h"

#include "data/store/repo_error.h"
#include "printing/page_images.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <functional>

namespace {

// A page of the size reports print: 150 dpi A4.
constexpr int W = 1240, H = 1754;

QImage blank()
{
    QImage img(W, H, QImage::Format_RGB32);
    // A new QImage starts with uninitialised pixels, so the paper has to be filled before anything
    // is drawn on it.
    img.fill(Qt::white);
    return img;
}

// Ink on paper: anti-aliased text and rules in a few colours, a filled band.
QImage inkPage()
{
    QImage img = blank();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(60, 200, 1120, 48), QColor(0xC6, 0xDD, 0xF3));
    QFont f(QStringLiteral("Tajawal"));
    f.setPixelSize(22);
    p.setFont(f);
    for (int row = 0; row < 30; ++row) {
        p.setPen(row % 3 ? QColor(0x1B, 0x2B, 0x3D) : QColor(0x33, 0x66, 0x99));
        p.drawText(QRect(80, 260 + 42 * row, 1080, 40), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("قارئ المقياس رقم %1   1,250,%2").arg(row).arg(100 + row * 7));
        // With y = 300.5 and a width of 1.5 the line spans 299.75 to 301.25. Antialiasing then
        // blends pixel rows 299 and 301 with the paper, which adds shades beyond the pen's own
        // colour.
        p.setPen(QPen(QColor(0xB9, 0xC9, 0xDA), 1.5));
        p.drawLine(QPointF(60, 300.5 + 42 * row), QPointF(1180, 300.5 + 42 * row));
    }
    p.setPen(QPen(QColor(0x33, 0x66, 0x99), 3));
    p.drawEllipse(QRectF(100, 40, 140, 140));
    return img;
}

// A picture: every pixel its own colour, nothing a palette could hold.
QImage noisePage()
{
    QImage img(W, H, QImage::Format_RGB32);
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    QRandomGenerator gen(7);
    for (int y = 0; y < H; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < W; ++x)
            line[x] = 0xFF000000u | (gen.generate() & 0xFFFFFF);
    }
    return img;
}

// Every grey, spread over the whole page. As 7 shares no factor with 256, any 256 neighbouring
// pixels of a row hold each grey once, far more than the 16 colours a 4-bit palette can keep.
QImage greyRamp()
{
    QImage img(W, H, QImage::Format_RGB32);
    for (int y = 0; y < H; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < W; ++x) {
            const int g = (x * 7 + y * 3) % 256;
            line[x] = qRgb(g, g, g);
        }
    }
    return img;
}

// The straight-line distance between two colours, leaving alpha out. A move of 3 in red and 4 in
// green gives 5, and black to white, the largest, gives about 441.7.
double shift(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return std::sqrt(double(dr * dr + dg * dg + db * db));
}

// The largest move of any pixel between two images of one size.
double largestShift(const QImage &a, const QImage &b)
{
    // Both sides are brought to 32 bits a pixel first, since the rows are read as QRgb below and a
    // decoded palette image holds indexes instead. The loops follow the first image's size, so the
    // second must be no smaller.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *l = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *m = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            worst = std::max(worst, shift(l[col], m[col]));
    }
    return worst;
}

// The PNG as Qt writes it by itself, used as the measure of size for encode and as a foreign page
// for the PDF.
QByteArray qtPng(const QImage &img)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    QImageWriter(&b, "PNG").write(img);
    return out;
}

// Gives an empty string when the program is not on the PATH, which the tests use to decide whether
// to skip.
QString tool(const char *name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

QString written(const QTemporaryDir &dir, const QByteArray &pdf)
{
    const QString file = dir.filePath(QStringLiteral("doc.pdf"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // The file is closed when f goes out of scope on return, so the bytes are on disk before
    // another program opens the path.
    f.write(pdf);
    return file;
}

bool run(const char *program, const QStringList &args)
{
    QProcess p;
    p.start(tool(program), args);
    // Counts as success only when the program ends by itself within 60 seconds with code 0. One
    // that could not be started fails here too, as waitForFinished then returns false.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The image of page `page` as the reader decodes it from the PDF.
QImage embedded(const QTemporaryDir &dir, const QString &pdf, int page)
{
    // The page number is part of the prefix, so the images of several pages can lie in one folder
    // without overwriting each other. pdfimages adds its own counter, and -000 is the first image
    // of the page asked for.
    const QString prefix = dir.filePath(QStringLiteral("img%1").arg(page));
    if (!run("pdfimages", {QStringLiteral("-png"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                           QString::number(page), pdf, prefix}))
        return {};
    return QImage(prefix + QStringLiteral("-000.png"));
}

// Page `page` drawn at 150 dpi.
QImage drawn(const QTemporaryDir &dir, const QString &pdf, int page)
{
    // With -singlefile pdftoppm adds no page number to the name, so the result is the prefix and
    // .png.
    const QString prefix = dir.filePath(QStringLiteral("page%1").arg(page));
    if (!run("pdftoppm", {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-f"), QString::number(page),
                          QStringLiteral("-l"), QString::number(page), QStringLiteral("-png"),
                          QStringLiteral("-singlefile"), pdf, prefix}))
        return {};
    return QImage(prefix + QStringLiteral(".png"));
}

// The mean move of a pixel between two images, over the smaller one's area.
double meanShift(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    // A drawn page may come out slightly larger than its image. The two are compared from the top
    // left corner, and what reaches beyond the smaller one is left out.
    const int w = std::min(x.width(), y.width()), h = std::min(x.height(), y.height());
    double sum = 0;
    for (int row = 0; row < h; ++row) {
        const auto *l = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *m = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < w; ++col)
            sum += shift(l[col], m[col]);
    }
    return sum / (double(w) * h);
}

} // namespace

// Each kind of page codes the way it can best be kept, and reads back within
// the shift the eye does not see (exactly where the coding is lossless).
TEST(PageImages, EachPageCodesWithinWhatTheEyeSees)
{
    QImage fewColours = blank();
    {
        // The inner block ends the painter before the image is copied into a case. The same holds
        // for the other blocks below.
        QPainter p(&fewColours);
        p.fillRect(QRect(100, 100, 400, 300), QColor(0x33, 0x66, 0x99));
        p.fillRect(QRect(200, 900, 800, 2), QColor(0x1B, 0x2B, 0x3D));
    }
    QImage translucent(W, H, QImage::Format_ARGB32);
    translucent.fill(Qt::transparent);
    {
        QPainter p(&translucent);
        p.fillRect(QRect(0, 0, 600, 600), QColor(0, 0, 0));
    }
    // The expected page is drawn apart, on white, because a transparent pixel has no paper colour
    // of its own to compare with.
    QImage overWhite = blank();
    {
        QPainter p(&overWhite);
        p.fillRect(QRect(0, 0, 600, 600), QColor(0, 0, 0));
    }
    struct Case
    {
        const char *name;
        QImage page;
        QImage expected; // what the page looks like on paper
        // These are PNG's own codes: colour type 3 with depth 4 is a palette of up to 16 colours,
        // and type 2 with depth 8 is three full bytes a pixel.
        int colourType;
        int bitDepth;
        double allowed;
    };
    const QImage ink = inkPage(), noise = noisePage(), ramp = greyRamp();
    const QList<Case> cases{
        {"three colours, exact", fewColours, fewColours, 3, 4, 0},
        {"anti-aliased ink", ink, ink, 3, 4, page_images::maxShift16},
        {"grey ramp", ramp, ramp, 3, 4, page_images::maxShift16},
        {"a picture stays whole", noise, noise, 2, 8, 0},
        {"transparency over white", translucent, overWhite, 3, 4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray png = page_images::encode(c.page);
        const page_images::Coding coding = page_images::codingOf(png);
        EXPECT_EQ(coding.colourType, c.colourType);
        EXPECT_EQ(coding.bitDepth, c.bitDepth);
        const QImage back = QImage::fromData(png, "PNG");
        ASSERT_EQ(back.size(), c.page.size());
        // Measured against what paper should show, not against the page handed in, which differs
        // for the transparent one. An allowance of 0 asks for exact pixels.
        EXPECT_LE(largestShift(back, c.expected), c.allowed);
    }
    // The ink page is several times smaller than Qt's own PNG of it.
    EXPECT_LT(page_images::encode(ink).size() * 3, qtPng(ink).size());
    EXPECT_THROW(page_images::encode(QImage()), RepoError);
}

// The PDF holds one A4 page per image, drawn exactly as the image: pages this
// program coded go in as they are, Qt's own PNGs (colour, alpha) too.
TEST(PageImages, PdfPagesDrawAsTheirImages)
{
    // The stored images are read with pdfimages, which comes in the same package as these two.
    if (tool("pdftoppm").isEmpty() || tool("pdfinfo").isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    const QImage ink = inkPage(), noise = noisePage();
    QImage alpha(W, H, QImage::Format_ARGB32);
    alpha.fill(Qt::transparent);
    {
        QPainter p(&alpha);
        p.fillRect(QRect(300, 300, 500, 500), QColor(200, 30, 30));
    }
    QImage alphaOnPaper = blank();
    {
        QPainter p(&alphaOnPaper);
        p.fillRect(QRect(300, 300, 500, 500), QColor(200, 30, 30));
    }
    const QByteArray inkPng = page_images::encode(ink);
    const QList<QByteArray> pngs{inkPng, page_images::encode(noise), page_images::encode(greyRamp()),
                                 qtPng(ink), qtPng(alpha)};
    // Matched to pngs by position. The ink and the ramp were reduced to a palette, so the PDF is
    // held to their decoded PNGs; the noise and Qt's own PNGs lose nothing and are held to the
    // drawings.
    const QList<QImage> expected{QImage::fromData(inkPng, "PNG"), noise, QImage::fromData(pngs[2], "PNG"), ink,
                                 alphaOnPaper};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = written(dir, page_images::pdf(pngs));
    QProcess info;
    info.start(tool("pdfinfo"), {file});
    ASSERT_TRUE(info.waitForFinished(20000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+5\\n")))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("(A4)"))) << out.toStdString();
    // pdfinfo reports damaged structure on its error output, so even a correct page count is not
    // enough if anything is written there.
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardError()).isEmpty());
    for (int i = 0; i < pngs.size(); ++i) {
        SCOPED_TRACE(i + 1);
        // The stored image is the page, pixel for pixel ...
        const QImage stored = embedded(dir, file, i + 1);
        ASSERT_EQ(stored.size(), QSize(W, H));
        EXPECT_EQ(largestShift(stored, expected[i]), 0);
        // ... and it covers the whole page.
        const QImage page = drawn(dir, file, i + 1);
        ASSERT_GE(page.width(), W);
        ASSERT_GE(page.height(), H);
        if (i != 1 && i != 2) { // noise and the fine ramp resample into mush
            // Drawing resamples the image and can move single pixels at the edge of a letter a
            // long way, so here the mean is bounded and not the largest shift.
            EXPECT_LT(meanShift(page, expected[i]), 6);
        }
    }
    if (const QString shots = qEnvironmentVariable("VARNOD_SHOTS"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        // QFile::copy does not overwrite, so the copy of an earlier run has to go first.
        QFile::remove(QDir(shots).filePath(QStringLiteral("page_images.pdf")));
        QFile::copy(file, QDir(shots).filePath(QStringLiteral("page_images.pdf")));
    }
}

TEST(PageImages, PdfOfNothingIsOneBlankPageAndABadPageIsNamed)
{
    // No pages at all still gives a document a reader can open, with one page in it.
    const QByteArray empty = page_images::pdf({});
    EXPECT_TRUE(empty.startsWith("%PDF-1.4"));
    if (!tool("pdfinfo").isEmpty()) {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("empty.pdf")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(empty);
        // Closed by hand because f lives on to the end of the block, while pdfinfo needs the whole
        // file now.
        f.close();
        QProcess info;
        info.start(tool("pdfinfo"), {f.fileName()});
        ASSERT_TRUE(info.waitForFinished(20000));
        EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+1\\n")));
    }
    QByteArray broken = page_images::encode(blank());
    broken[broken.size() / 2] = char(~broken[broken.size() / 2]); // a chunk's check fails
    try {
        page_images::pdf({page_images::encode(blank()), broken});
        FAIL() << "a page that does not decode went into the PDF";
    } catch (const RepoError &e) {
        // The good page goes in first, so the message has to name page 2: pages are counted from
        // one, not by their index in the list.
        EXPECT_EQ(e.message(), QStringLiteral("تعذّر قراءة الصفحة 2 من الكشف"));
    }
}
