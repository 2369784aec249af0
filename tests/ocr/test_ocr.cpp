// The Tesseract recogniser over a bill drawn at 300 dpi: its words go
// through the bill reading like a camera's. The recogniser is a module loaded
// at the first one made; one that cannot be loaded says why.
#include "testsupport.h"
#include "wait_for.h"

#include "core/theme.h"
#include "data/records/bill_reader.h"

#include "core/platform/platform.h"
#include "core/platform/recognition_module.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A strip of a bill, 300 dots to the inch: the account with a date on its
// line and the three amounts of the amounts row below it.
QImage drawnBill()
{
    QImage image(2400, 700, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(58); // about 14 pt at 300 dpi
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QPoint(120, 200), QStringLiteral("591234000170"));
    p.drawText(QPoint(1500, 200), QStringLiteral("12/05/2024"));
    p.drawText(QPoint(120, 420), QStringLiteral("50000"));
    p.drawText(QPoint(700, 420), QStringLiteral("20000"));
    p.drawText(QPoint(1280, 420), QStringLiteral("12000"));
    return image;
}

} // namespace

TEST(Ocr, ReadsADrawnBill)
{
#ifndef VARNOD_OCR
    GTEST_SKIP() << "built without VARNOD_OCR";
#else
    const QImage image = drawnBill();
    platform::RecognitionInput input{QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()),
                                     int(image.bytesPerLine()), image.width(), image.height(), 0};
    std::unique_ptr<platform::TextRecognizer> recognizer = platform::tesseractRecognition()->create();
    QElapsedTimer t;
    t.start();
    const platform::RecognizedText text = testing_support::waitFor(recognizer->recognize(input));
    const qint64 ms = t.elapsed();
    QStringList seen;
    QList<models::TextBit> words;
    for (const platform::RecognizedBlock &b : text)
        for (const platform::RecognizedLine &l : b.lines)
            for (const platform::RecognizedWord &w : l.words) {
                seen << w.text;
                std::optional<double> weakest;
                for (const auto &c : w.symbolConfidence)
                    if (c && (!weakest || *c < *weakest))
                        weakest = c;
                words << models::TextBit{w.text, w.box.left(), w.box.top(), w.box.right(), w.box.bottom(),
                                         weakest ? weakest : w.confidence};
                EXPECT_GE(w.confidence.value_or(0), 0.0);
                EXPECT_LE(w.confidence.value_or(0), 1.0);
            }
    std::printf("recognised %lld words in %lld ms: %s\n", qint64(seen.size()), ms,
                qPrintable(seen.join(QStringLiteral(" | "))));
    const auto r = bill_reader::readBill(words, {QStringLiteral("59")});
    ASSERT_TRUE(r.has_value()) << seen.join(QStringLiteral(" ")).toStdString();
    EXPECT_EQ(r->account, QStringLiteral("591234000170"));
    EXPECT_EQ(r->total, 50000);
    EXPECT_EQ(r->current, 12000);
    EXPECT_FALSE(r->struck);
    recognizer->close();
#endif
}

TEST(Ocr, AModuleThatCannotBeLoadedSaysWhy)
{
    const QTemporaryDir dir;
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("varnod_ocr"));
    const std::unique_ptr<platform::TextRecognition> recognition = platform::tesseractRecognition(missing);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            recognition->create();
            FAIL() << "a recogniser from a missing module";
        } catch (const platform::PlatformError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("text recognition is not installed"))) << e.what();
        }
    }
}
