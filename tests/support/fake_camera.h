#pragma once

// A fake camera and text recogniser: a recogniser that answers from a queue
// of words or failures (held while its gate is shut), cameras that open fake
// controllers streaming the frames a test emits, still pictures written to a
// folder, and the log of what the page asked.

#include "core/platform/camera.h"

#include <QObject>

#include <deque>

namespace testing_support {

// A released gate lets the held recognitions answer.
class Gate : public QObject
{
    Q_OBJECT

public:
    bool open = true;
    void release()
    {
        open = true;
        Q_EMIT released();
    }

Q_SIGNALS:
    void released();
};

// What one recognition answers: words, or a failure with that text.
struct Answer
{
    QList<platform::RecognizedWord> words;
    QString failure;
};

struct CameraLog
{
    std::deque<Answer> answers;
    int recognised = 0;
    int files = 0;
    int started = 0, stopped = 0, released = 0, closed = 0;
    bool torch = false;
    QString lastPicture;
    Gate gate;      // holds the recognitions while shut
    Gate startGate; // holds the cameras' start while shut
};

platform::RecognizedWord word(const char *text, double left, double top, double right, double bottom);
// A bill's account with one amount below it: total 15000.
Answer billAnswer();
// A frame of that many planes, BGRA or another format.
platform::CameraFrame cameraFrame(int planes = 1, bool bgra = true);

class FakeRecognition : public platform::TextRecognition
{
public:
    explicit FakeRecognition(CameraLog *log)
        : m_log(log)
    {
    }
    std::unique_ptr<platform::TextRecognizer> create() override;

private:
    CameraLog *m_log;
};

class FakeController : public platform::CameraController
{
    Q_OBJECT

public:
    FakeController(CameraLog *log, QString dir)
        : m_log(log)
        , m_dir(std::move(dir))
    {
    }
    QCoro::Task<> initialize() override;
    QCoro::Task<> setAutoFocus() override { co_return; }
    QCoro::Task<> startStream() override;
    QCoro::Task<> stopStream() override;
    bool streaming() const override { return m_streaming; }
    QCoro::Task<QString> takePicture() override;
    QCoro::Task<> setTorch(bool on) override;
    QCoro::Task<> release() override;

private:
    CameraLog *m_log;
    QString m_dir;
    bool m_streaming = false;
};

// The cameras of a device; `failCode` makes listing them fail with it.
class FakeCameras : public platform::CameraSource
{
public:
    FakeCameras(CameraLog *log, QList<platform::CameraInfo> cameras, QString dir, QString failCode = {})
        : m_log(log)
        , m_cameras(std::move(cameras))
        , m_dir(std::move(dir))
        , m_failCode(std::move(failCode))
    {
    }
    QCoro::Task<QList<platform::CameraInfo>> cameras() override;
    std::unique_ptr<platform::CameraController> open(const platform::CameraInfo &camera) override;
    QString opened;
    FakeController *last = nullptr;

private:
    CameraLog *m_log;
    QList<platform::CameraInfo> m_cameras;
    QString m_dir;
    QString m_failCode;
};

} // namespace testing_support
