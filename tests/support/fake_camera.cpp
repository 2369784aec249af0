/*
 * Stands in for the camera and text recogniser, with one CameraLog joining the test and the fakes.
 * The test queues answers and shuts gates in the log; the recogniser and controllers read them and
 * count there what was asked of them. The log is held by plain pointer, so it must outlive the
 * objects made with it.
 */
#include "fake_camera.h"

#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>

namespace testing_support {

using platform::RecognizedText;

platform::RecognizedWord word(const char *text, double left, double top, double right, double bottom)
{
    // The arguments are corners, not a size: 120, 150, 180, 170 gives a box 60 wide and 20 high.
    return platform::RecognizedWord{QString::fromUtf8(text), QRectF(QPointF(left, top), QPointF(right, bottom)), 0.9, {}};
}

Answer billAnswer()
{
    return Answer{{word("591234000170", 100, 100, 340, 120), word("12000", 120, 150, 180, 170)}, {}};
}

platform::CameraFrame cameraFrame(int planes, bool bgra)
{
    platform::CameraFrame f;
    f.width = 4;
    f.height = 2;
    f.rawFormat = bgra ? 1111970369 : 35;
    f.bgra8888 = bgra;
    // 16 bytes per row is 4 pixels of 4 bytes, and 2 such rows make the 32 bytes of each plane
    // below.
    f.bytesPerRow = 16;
    for (int i = 0; i < planes; ++i)
        f.planes << QByteArray(32, '\x7f');
    return f;
}

namespace {

class FakeRecognizer : public platform::TextRecognizer
{
public:
    explicit FakeRecognizer(CameraLog *log)
        : m_log(log)
    {
    }
    QCoro::Task<RecognizedText> recognize(platform::RecognitionInput) override
    {
        CameraLog *log = m_log;
        ++log->recognised;
        co_return co_await answer(log);
    }
    QCoro::Task<RecognizedText> recognizeFile(QString) override
    {
        CameraLog *log = m_log;
        ++log->files;
        co_return co_await answer(log);
    }
    void close() override { ++m_log->closed; }

private:
    // Static, and handed the log, so that an answer held at the gate does not touch a recogniser
    // that may be gone by then.
    static QCoro::Task<RecognizedText> answer(CameraLog *log)
    {
        if (!log->gate.open)
            co_await qCoro(&log->gate, &Gate::released);
        // Taken only after the gate opens, so a test can queue the answer while the recognition is
        // held. An empty queue yields a text without words.
        Answer a = log->answers.empty() ? Answer{} : log->answers.front();
        if (!log->answers.empty())
            log->answers.pop_front();
        // The answer has already left the queue, so a failure is thrown once and the next
        // recognition gets the next answer.
        if (!a.failure.isEmpty())
            throw platform::PlatformError(a.failure);
        platform::RecognizedBlock block;
        block.lines << platform::RecognizedLine{a.words};
        co_return RecognizedText{block};
    }
    CameraLog *m_log;
};

} // namespace

std::unique_ptr<platform::TextRecognizer> FakeRecognition::create() { return std::make_unique<FakeRecognizer>(m_log); }

QCoro::Task<> FakeController::initialize()
{
    CameraLog *log = m_log;
    if (!log->startGate.open)
        co_await qCoro(&log->startGate, &Gate::released);
}

QCoro::Task<> FakeController::startStream()
{
    ++m_log->started;
    m_streaming = true;
    co_return;
}

QCoro::Task<> FakeController::stopStream()
{
    ++m_log->stopped;
    m_streaming = false;
    co_return;
}

QCoro::Task<QString> FakeController::takePicture()
{
    // The name is fixed, so a second picture in the same folder replaces the first.
    const QString path = QDir(m_dir).filePath(QStringLiteral("still.jpg"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write("jpeg");
    m_log->lastPicture = path;
    co_return path;
}

QCoro::Task<> FakeController::setTorch(bool on)
{
    m_log->torch = on;
    co_return;
}

QCoro::Task<> FakeController::release()
{
    ++m_log->released;
    co_return;
}

QCoro::Task<QList<platform::CameraInfo>> FakeCameras::cameras()
{
    if (!m_failCode.isEmpty())
        throw platform::CameraError(m_failCode, QStringLiteral("refused"));
    co_return m_cameras;
}

std::unique_ptr<platform::CameraController> FakeCameras::open(const platform::CameraInfo &camera)
{
    opened = camera.id;
    // The caller owns the controller; last only watches it and is valid no longer than the caller
    // keeps it.
    last = new FakeController(m_log, m_dir);
    return std::unique_ptr<platform::CameraController>(last);
}

} // namespace testing_support
