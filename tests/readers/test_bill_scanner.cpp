// The bill scanner over fake cameras and a fake recogniser: the frame gate,
// unsupported frames, failures, the capture, no camera or no permission, and
// a page closed while a frame is being read.
#include "reader_fixture.h"

#include "fake_camera.h"

#include "core/platform/camera.h"
#include "ui/readers/bill_scanner.h"
#include "ui/frame/app_bar.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace testing_support;
using models::BillRead;
using platform::RecognizedText;

namespace {

using Log = CameraLog;

Answer bill() { return billAnswer(); }

platform::CameraFrame frame(int planes = 1, bool bgra = true) { return cameraFrame(planes, bgra); }

// Both fakes write into one shared `log`, so a test counts camera and recogniser calls in the same
// place. The recogniser is registered for every test here, while each test registers its own
// camera. That has to happen before scan(), because scan() opens the page at once.
class Scanner : public ReaderTest
{
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        platform::setTextRecognition(std::make_unique<FakeRecognition>(&log));
    }
    void TearDown() override
    {
        // Objects queued with deleteLater are destroyed here, while the fakes are still
        // registered. Processing events outside a running event loop does not deliver those
        // deletes by itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Both fakes were given the address of `log`, so they are unregistered before the fixture
        // and its members are destroyed.
        platform::setCamera(nullptr);
        platform::setTextRecognition(nullptr);
        ReaderTest::TearDown();
    }
    // The front lens is listed first on purpose: a scanner that simply took the first camera would
    // fail the check for the back one. The platform owns the fake. The returned pointer only
    // observes it and must not be used once setCamera() is called again.
    FakeCameras *cameras(QList<platform::CameraInfo> list = {{QStringLiteral("front"), platform::LensFacing::front, 270},
                                                            {QStringLiteral("back"), platform::LensFacing::back, 90}},
                         QString failCode = {})
    {
        auto c = std::make_unique<FakeCameras>(&log, std::move(list), support(), std::move(failCode));
        // Taken before the move, because the unique_ptr is null afterwards.
        FakeCameras *raw = c.get();
        platform::setCamera(std::move(c));
        return raw;
    }
    // Opens the scanner; the reading it closes with lands in `result`.
    ui::BillScannerPage *scan()
    {
        QWidget *w = window(420, 860);
        // Cleared so that a test scanning several times in a loop cannot mistake the previous
        // reading for the new one.
        result.reset();
        const QStringList prefixes{QString::fromLatin1("59")};
        // The coroutine lambda captures nothing and receives everything as parameters. Parameters
        // are copied into the coroutine's frame, whereas captures would live in the temporary
        // lambda, which is gone by the time the scanner closes.
        start([](QWidget *w, QStringList prefixes, std::optional<std::optional<BillRead>> *out) -> QCoro::Task<> {
            auto scanning = ui::bill_scanner::scanBill(w, prefixes);
            *out = co_await scanning;
        }(w, prefixes, &result));
        QCoreApplication::processEvents();
        return w->findChild<ui::BillScannerPage *>();
    }
    // Moves the fake clock forward first and then emits the frame, so `afterMs` is the gap since
    // the previous delivery, not since the scanner opened. The widening to qint64 comes before the
    // multiplication.
    void deliver(ui::BillScannerPage *, FakeCameras *c, const platform::CameraFrame &f, int afterMs)
    {
        clock->set(clock->nowMicros() + qint64(afterMs) * 1000);
        Q_EMIT c->last->frameArrived(f);
        QCoreApplication::processEvents();
    }
    // Passed by address to the fakes, so it has to stay a fixture member that outlives them.
    Log log;
    // The outer optional says whether the scanner has closed, the inner one whether it closed with
    // a bill. Leaving without a reading is therefore a set outer value holding an empty inner one.
    std::optional<std::optional<BillRead>> result;
};

} // namespace

TEST_F(Scanner, NoCameraOrNoPermission)
{
    struct Case
    {
        const char *name;
        // False means no camera service at all. True with an empty list means a service that
        // reports no lens or fails with `code`.
        bool registered;
        QList<platform::CameraInfo> list;
        QString code;
        QString shown;
    };
    const Case cases[] = {
        {"nothing registered", false, {}, {}, u"تعذّر فتح الكاميرا"_s},
        {"no camera", true, {}, {}, u"تعذّر فتح الكاميرا"_s},
        {"denied", true, {}, QString::fromLatin1(platform::cameraAccessDenied),
         u"لا يوجد إذن للكاميرا — اسمح للبرنامج بالكاميرا من إعدادات الهاتف"_s},
        {"denied without a prompt", true, {}, QString::fromLatin1(platform::cameraAccessDeniedWithoutPrompt),
         u"لا يوجد إذن للكاميرا — اسمح للبرنامج بالكاميرا من إعدادات الهاتف"_s},
        {"another failure", true, {}, QStringLiteral("CameraNotReadable"), u"تعذّر فتح الكاميرا"_s},
    };
    for (const Case &c : cases) {
        if (c.registered)
            cameras(c.list, c.code);
        else
            platform::setCamera(nullptr);
        ui::BillScannerPage *page = scan();
        ASSERT_NE(page, nullptr) << c.name;
        EXPECT_EQ(page->cameraError(), c.shown) << c.name;
        EXPECT_FALSE(page->running()) << c.name;
        // The text is checked twice, in the page's state and in the label the user sees, so
        // neither can drift from the other.
        EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("ScannerError"))->text(), c.shown) << c.name;
        // Just the first case has `registered` false, so a single picture is taken.
        if (FrameTest::shotsWanted() && !c.registered)
            shot(m_window.get(), QStringLiteral("scanner_no_camera_420"));
        // Leaving gives nothing.
        page->leave();
        ASSERT_TRUE(waitDone()) << c.name;
        EXPECT_TRUE(result.has_value() && !result->has_value()) << c.name;
    }
}

TEST_F(Scanner, FramesAreGatedVotedAndFinished)
{
    FakeCameras *c = cameras();
    ui::BillScannerPage *page = scan();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->running());
    EXPECT_EQ(c->opened, QStringLiteral("back")); // the back lens first
    EXPECT_EQ(log.started, 1);
    // One answer is queued more than the test needs. The second read already closes the page, and
    // `recognised` stops at 2.
    log.answers = {bill(), bill(), bill()};
    deliver(page, c, frame(), 0);
    EXPECT_EQ(log.recognised, 1);
    EXPECT_EQ(page->frames(), 1);
    // The reading is shown after a single frame, although the page still waits for a second one
    // that agrees before it closes.
    EXPECT_EQ(page->readLine(), u"رقم الحساب 591234000170  •  المبلغ 15,000"_s);
    // 60 ms later: skipped; 95 ms after the first: read, and the vote holds.
    deliver(page, c, frame(), 60);
    EXPECT_EQ(log.recognised, 1);
    int pulses = 0;
    // The counter lives outside the object because ownership of the object passes to the platform,
    // and the test still has to read the count afterwards.
    struct Count : platform::Haptics
    {
        int *n;
        explicit Count(int *n)
            : n(n)
        {
        }
        void mediumPulse() override { ++*n; }
    };
    platform::setHaptics(std::make_unique<Count>(&pulses));
    // 60 + 35 = 95 ms since the last frame that was read. The gate has to measure from that frame:
    // measured from the skipped one, the gap would be 35 ms, shorter than the 60 ms just refused.
    deliver(page, c, frame(), 35);
    EXPECT_EQ(log.recognised, 2);
    ASSERT_TRUE(waitDone());
    ASSERT_TRUE(result.has_value() && result->has_value());
    EXPECT_EQ((*result)->account, QStringLiteral("591234000170"));
    EXPECT_EQ((*result)->total, 15000);
    EXPECT_EQ(pulses, 1);
    // The camera and the recogniser are counted as closed and released after the page's pending
    // deletion has run, so it is flushed before the counts are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(log.released, 1);
    EXPECT_EQ(log.closed, 1);
    // The registered counter points at the local `pulses`, so it is removed before that variable
    // goes out of scope.
    platform::setHaptics(nullptr);
}

TEST_F(Scanner, UnsupportedFramesAndFailuresSayWhy)
{
    FakeCameras *c = cameras();
    ui::BillScannerPage *page = scan();
    ASSERT_TRUE(page->running());
    // The brackets in the note hold the frame's format number and its plane count: two planes here
    // give 2, and the non-BGRA frame below gives 35 and 1. Such a frame is stopped before the
    // recogniser, so `recognised` stays 0.
    deliver(page, c, frame(2), 100);
    EXPECT_EQ(page->note(), u"صيغة الصورة غير مدعومة (1111970369، 2) — استخدم زر الالتقاط"_s);
    EXPECT_EQ(log.recognised, 0);
    deliver(page, c, frame(1, false), 100);
    EXPECT_EQ(page->note(), u"صيغة الصورة غير مدعومة (35، 1) — استخدم زر الالتقاط"_s);

    // Two failures say nothing; the third does; a good frame clears it.
    log.answers = {{{}, QStringLiteral("boom")}, {{}, QStringLiteral("boom")}, {{}, QStringLiteral("boom")}, Answer{}};
    deliver(page, c, frame(), 100);
    EXPECT_EQ(page->failures(), 1);
    deliver(page, c, frame(), 100);
    EXPECT_EQ(page->failures(), 2);
    // The unsupported frame's note stays until a frame is read.
    EXPECT_EQ(page->note(), u"صيغة الصورة غير مدعومة (35، 1) — استخدم زر الالتقاط"_s);
    deliver(page, c, frame(), 100);
    EXPECT_EQ(page->note(), u"تعذّرت قراءة الصورة: boom"_s);
    // The fourth answer is a success with no words in it. That is enough to reset the failure
    // count and clear the note, and the status line then says that no account number has appeared
    // yet.
    deliver(page, c, frame(), 100);
    EXPECT_EQ(page->failures(), 0);
    EXPECT_FALSE(page->note().has_value());
    EXPECT_EQ(page->statusLine(), u"يقرأ… لم يظهر رقم الحساب بعد"_s);

    // The model still being fetched.
    log.answers = {{{}, QStringLiteral("Waiting for the text module")}, {{}, QStringLiteral("x")},
                   {{}, QStringLiteral("model download pending")}};
    // The good frame above set the count back to zero, so three failures are needed again before a
    // note appears. The third message speaks of a model download, and the user gets a sentence
    // about waiting instead of the raw text.
    for (int i = 0; i < 3; ++i)
        deliver(page, c, frame(), 100);
    EXPECT_EQ(page->note(), u"قارئ النصوص يُنزَّل الآن من خدمات Google — اترك الإنترنت مفتوحاً وانتظر قليلاً"_s);
    // A long error is cut to its first 120 characters, so 200 letters come out as 120 after the
    // prefix.
    EXPECT_EQ(ui::BillScannerPage::why(QString(200, QLatin1Char('e'))), u"تعذّرت قراءة الصورة: "_s + QString(120, QLatin1Char('e')));

    if (FrameTest::shotsWanted())
        shot(m_window.get(), QStringLiteral("scanner_running_420"));

    // The torch follows the button.
    ASSERT_TRUE(page->torchButton()->isVisible());
    page->torchButton()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.torch);
    // Leaving ends the waiting scan coroutine before the fixture is torn down.
    page->leave();
    ASSERT_TRUE(waitDone());
}

TEST_F(Scanner, CaptureReadsOnePhotograph)
{
    FakeCameras *c = cameras({{QStringLiteral("only"), platform::LensFacing::front, 0}});
    ui::BillScannerPage *page = scan();
    ASSERT_TRUE(page->running());
    EXPECT_EQ(c->opened, QStringLiteral("only")); // no back lens: the first
    // Nothing read: the note, the stream back on, the file gone.
    log.answers = {Answer{{word("hello", 0, 0, 10, 10)}, {}}};
    start(page->capture());
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(page->note(), u"لم يُقرأ رقم الحساب — قرّب الهاتف حتى تملأ القائمة الإطار، أو أدخلها يدوياً"_s);
    EXPECT_FALSE(page->shooting());
    // The stream stops once for the photograph. `started` is 2 because it counts the opening of
    // the page and the restart after the capture.
    EXPECT_EQ(log.stopped, 1);
    EXPECT_EQ(log.started, 2);
    EXPECT_FALSE(QFile::exists(log.lastPicture));
    // A failure says why at once.
    log.answers = {{{}, QStringLiteral("bad jpeg")}};
    start(page->capture());
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(page->note(), u"تعذّرت قراءة الصورة: bad jpeg"_s);

    // A reading closes the page at once, without a vote.
    log.answers = {bill()};
    // Pressed through the button this time, so no task is handed to the fixture. The wait is
    // therefore on `result` itself.
    page->captureButton()->click();
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->total, 15000);
}

TEST_F(Scanner, ClosingDuringARecognitionDropsIt)
{
    FakeCameras *c = cameras();
    ui::BillScannerPage *page = scan();
    ASSERT_TRUE(page->running());
    // With the gate closed the recogniser holds its answer back, which keeps the page busy for as
    // long as the test needs.
    log.gate.open = false;
    log.answers = {bill(), bill()};
    deliver(page, c, frame(), 100);
    EXPECT_TRUE(page->busy());
    page->leave();
    ASSERT_TRUE(waitDone());
    // The page closes without waiting for the recognition still under way.
    EXPECT_TRUE(result.has_value() && !result->has_value());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The late answer lands on nothing and finishes nothing.
    log.gate.release();
    // Lets the held recognition resume now that its page has been deleted.
    QCoreApplication::processEvents();
    EXPECT_TRUE(result.has_value() && !result->has_value());
    // Exactly one release, even though a recognition was open when the page went away.
    EXPECT_EQ(log.released, 1);
}

TEST_F(Scanner, WordsTakeTheWeakestCharacter)
{
    platform::RecognizedWord a = word("591", 0, 0, 10, 10);
    a.confidence = 0.9;
    // The lowest figure present, 0.3, replaces the word's own 0.9. The character without a figure
    // is passed over; counting it as zero would have made the result 0.
    a.symbolConfidence = {0.8, std::nullopt, 0.3};
    platform::RecognizedWord b = word("12", 0, 0, 10, 10);
    // No character figures are set for this word, so its own 0.7 stands.
    b.confidence = 0.7;
    platform::RecognizedWord c = word("x", 0, 0, 10, 10);
    // With no figure anywhere the confidence stays unset and does not become zero.
    c.confidence = std::nullopt;
    platform::RecognizedBlock block;
    // The words come out as one flat list in line order: a, b, then c.
    block.lines << platform::RecognizedLine{{a, b}} << platform::RecognizedLine{{c}};
    const QList<models::TextBit> words = ui::bill_scanner::wordsOf({block});
    ASSERT_EQ(words.size(), 3);
    EXPECT_EQ(words[0].confidence, 0.3);
    EXPECT_EQ(words[1].confidence, 0.7);
    EXPECT_EQ(words[2].confidence, std::nullopt);
    EXPECT_EQ(words[0].right, 10);
}

// The back button stands where the frame puts it on every pushed page, at
// the start of the bar (the right in a right-to-left window), and leaves
// with nothing read; the title follows it.
TEST_F(Scanner, BackStandsAtTheStartAndLeaves)
{
    cameras();
    ui::BillScannerPage *page = scan();
    ASSERT_NE(page, nullptr);
    QCoreApplication::processEvents();
    QPushButton *back = page->appBar()->backButton();
    ASSERT_TRUE(back->isVisible());
    auto *title = page->appBar()->findChild<QLabel *>(QStringLiteral("AppBarTitle"));
    // Both positions are mapped to the window, so the button and the title can be compared
    // although they may have different parents.
    const int backX = back->mapTo(m_window.get(), QPoint(0, 0)).x();
    EXPECT_GT(backX, m_window->width() / 2) << "at the start of a right-to-left bar";
    EXPECT_GT(backX, title->mapTo(m_window.get(), QPoint(0, 0)).x());
    back->click();
    ASSERT_TRUE(waitDone());
    EXPECT_TRUE(result.has_value() && !result->has_value());
}
