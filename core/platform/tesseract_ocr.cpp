// The text recognition module (varnod_ocr): Tesseract behind the platform's
// recogniser, loaded by tesseractRecognition() when the first recogniser is
// made. Each recognition runs on a worker; a word's confidence is its
// characters' (Tesseract's 0 to 100 made 0 to 1), else its own.
#include "core/platform/recognition_module.h"
#include "core/platform/platform.h"

#include <QCoroFuture>
#include <QImage>
#include <QTransform>
#include <QtConcurrent>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <memory>
#include <type_traits>

namespace platform {

namespace {

// One picture read from start to end on the worker's thread.
RecognizedText read(QImage image)
{
    // Both callers signal bad input with a null image: a file that does not decode, or a buffer
    // fromInput() refused.
    if (image.isNull())
        throw PlatformError(QStringLiteral("cannot read the picture"));
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // Each call has its own engine, so recognitions running at once share no engine state.
    tesseract::TessBaseAPI api;
    if (api.Init(nullptr, "eng") != 0)
        throw PlatformError(QStringLiteral("the Tesseract module for English is not installed"));
    api.SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
    // One byte per pixel. The row length is passed separately because QImage pads rows to four
    // bytes: a width of 101 gives rows of 104.
    api.SetImage(gray.constBits(), gray.width(), gray.height(), 1, int(gray.bytesPerLine()));
    api.SetSourceResolution(300);
    if (api.Recognize(nullptr) != 0)
        throw PlatformError(QStringLiteral("recognition failed"));
    RecognizedText out;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it)
        return out;
    do {
        // The isEmpty() checks here and below guarantee that last() has a block and a line to
        // return, even if the iterator does not report a beginning at the first word.
        if (it->IsAtBeginningOf(tesseract::RIL_BLOCK) || out.isEmpty())
            out.append(RecognizedBlock{});
        if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE) || out.last().lines.isEmpty())
            out.last().lines.append(RecognizedLine{});
        const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        // In a do-while, continue still evaluates the condition, so Next() moves on to the
        // following word.
        if (!text)
            continue;
        RecognizedWord word;
        word.text = QString::fromUtf8(text.get());
        int l = 0, t = 0, r = 0, b = 0;
        it->BoundingBox(tesseract::RIL_WORD, &l, &t, &r, &b);
        // Right and bottom lie just past the word, so the width is r - l: 10 to 60 gives 50.
        word.box = QRectF(QPointF(l, t), QPointF(r, b));
        word.confidence = it->Confidence(tesseract::RIL_WORD) / 100.0;
        // The word's characters, each with its own confidence.
        std::unique_ptr<tesseract::ResultIterator> symbol(new tesseract::ResultIterator(*it));
        // Walks a copy, leaving the word iterator in place. The final-element test comes before
        // Next(), which would otherwise step into the next word.
        do {
            word.symbolConfidence.append(symbol->Confidence(tesseract::RIL_SYMBOL) / 100.0);
        } while (!symbol->IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) &&
                 symbol->Next(tesseract::RIL_SYMBOL));
        out.last().lines.last().words.append(word);
    } while (it->Next(tesseract::RIL_WORD));
    api.End();
    return out;
}

QImage fromInput(const RecognitionInput &in)
{
    // Four bytes per pixel: 100 by 50 needs rows of at least 400 bytes and 20000 in all. The
    // product is widened first so that it cannot overflow an int.
    if (in.width <= 0 || in.height <= 0 || in.bytesPerRow < in.width * 4 ||
        in.bytes.size() < qsizetype(in.bytesPerRow) * in.height)
        return {};
    // BGRA bytes are ARGB32 words on a little-endian machine.
    QImage image(reinterpret_cast<const uchar *>(in.bytes.constData()), in.width, in.height, in.bytesPerRow,
                 QImage::Format_ARGB32);
    // The image above only borrows in.bytes; copy() gives the result pixels of its own, as
    // transformed() does for a real rotation.
    if (in.rotation % 360 == 0)
        return image.copy();
    return image.transformed(QTransform().rotate(in.rotation));
}

class TesseractRecognizer final : public TextRecognizer
{
public:
    QCoro::Task<RecognizedText> recognize(RecognitionInput input) override
    {
        // The input moves into the task, so its pixels stay alive on the worker whatever the
        // caller does.
        QFuture<RecognizedText> running = QtConcurrent::run([input = std::move(input)] { return read(fromInput(input)); });
        co_return co_await running;
    }
    QCoro::Task<RecognizedText> recognizeFile(QString path) override
    {
        // Decoding the file happens on the worker too.
        QFuture<RecognizedText> running = QtConcurrent::run([path = std::move(path)] { return read(QImage(path)); });
        co_return co_await running;
    }
    // Nothing to release: the engine lives only inside read().
    void close() override {}
};

class Tesseract final : public TextRecognition
{
public:
    std::unique_ptr<TextRecognizer> create() override { return std::make_unique<TesseractRecognizer>(); }
};

} // namespace

} // namespace platform

extern "C" Q_DECL_EXPORT platform::TextRecognition *varnod_ocr_recognition()
{
    // Ownership passes to the caller.
    return new platform::Tesseract;
}
// The loader casts the looked-up symbol without any check, so a changed signature has to fail
// here, at build time.
static_assert(std::is_same_v<decltype(&varnod_ocr_recognition), platform::RecognitionEntry>);
