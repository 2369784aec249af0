#pragma once

#include "core/platform/platform.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

// A device's cameras and its on-device text recognition, for reading paper
// bills. No platform this program ships on registers either: without them
// the bill scanner says it cannot open the camera. Tests register fakes.
namespace platform {

enum class LensFacing { back, front, external };

struct CameraInfo
{
    QString id;
    LensFacing facing = LensFacing::back;
    int sensorOrientation = 0; // degrees the sensor is turned
};

// Codes a camera failure may carry besides others of the platform's own.
inline constexpr const char *cameraAccessDenied = "CameraAccessDenied";
inline constexpr const char *cameraAccessDeniedWithoutPrompt = "CameraAccessDeniedWithoutPrompt";

class CameraError : public PlatformError
{
public:
    CameraError(const QString &code, const QString &message)
        : PlatformError(message)
        , m_code(code)
    {
    }
    const QString &code() const { return m_code; }

private:
    QString m_code;
};

// One frame of the live stream, as the camera delivers it.
struct CameraFrame
{
    int width = 0;
    int height = 0;
    int rawFormat = 0;           // the platform's format code
    bool bgra8888 = false;       // a format the recognizer takes
    QList<QByteArray> planes;    // image planes
    int bytesPerRow = 0;         // of the first plane
    QImage preview() const;      // the first plane as a picture (BGRA only)
};

// One opened camera. Frames arrive through `frameArrived` while streaming.
class CameraController : public QObject
{
    Q_OBJECT

public:
    ~CameraController() override = default;
    // High resolution, no audio, frames in BGRA 8888.
    virtual QCoro::Task<> initialize() = 0;
    virtual QCoro::Task<> setAutoFocus() = 0;
    virtual QCoro::Task<> startStream() = 0;
    virtual QCoro::Task<> stopStream() = 0;
    virtual bool streaming() const = 0;
    // A still picture written to a file of its own; returns its path.
    virtual QCoro::Task<QString> takePicture() = 0;
    virtual QCoro::Task<> setTorch(bool on) = 0;
    virtual QCoro::Task<> release() = 0;

Q_SIGNALS:
    void frameArrived(const platform::CameraFrame &frame);
};

class CameraSource
{
public:
    virtual ~CameraSource() = default;
    virtual QCoro::Task<QList<CameraInfo>> cameras() = 0;
    virtual std::unique_ptr<CameraController> open(const CameraInfo &camera) = 0;
};

// Recognised text: blocks of lines of words, boxes in image pixels.
struct RecognizedWord
{
    QString text;
    QRectF box;
    std::optional<double> confidence;             // the word's own, 0 to 1
    QList<std::optional<double>> symbolConfidence; // per character, where known
};
struct RecognizedLine
{
    QList<RecognizedWord> words;
};
struct RecognizedBlock
{
    QList<RecognizedLine> lines;
};
using RecognizedText = QList<RecognizedBlock>;

// What the recognizer reads of a frame: one plane with its layout.
struct RecognitionInput
{
    QByteArray bytes;
    int bytesPerRow = 0;
    int width = 0;
    int height = 0;
    int rotation = 0; // degrees, 0, 90, 180 or 270
};

// On-device recognition of Latin-script text; may run on a worker, its
// answers come back on the thread that asked.
class TextRecognizer
{
public:
    virtual ~TextRecognizer() = default;
    virtual QCoro::Task<RecognizedText> recognize(RecognitionInput input) = 0;
    virtual QCoro::Task<RecognizedText> recognizeFile(QString path) = 0;
    virtual void close() = 0;
};

class TextRecognition
{
public:
    virtual ~TextRecognition() = default;
    virtual std::unique_ptr<TextRecognizer> create() = 0;
};

class Haptics
{
public:
    virtual ~Haptics() = default;
    virtual void mediumPulse() = 0;
};

// How the device is held.
enum class DeviceOrientation { portraitUp, landscapeLeft, portraitDown, landscapeRight };
int degrees(DeviceOrientation o); // 0, 90, 180, 270
class OrientationSensor
{
public:
    virtual ~OrientationSensor() = default;
    virtual DeviceOrientation current() const = 0;
};

// Null while none is registered.
CameraSource *camera();
void setCamera(std::unique_ptr<CameraSource> source);
TextRecognition *textRecognition();
void setTextRecognition(std::unique_ptr<TextRecognition> recognition);
// Always there: without a device of its own nothing vibrates, and the
// device counts as held upright.
Haptics &haptics();
void setHaptics(std::unique_ptr<Haptics> haptics);
OrientationSensor &orientation();
void setOrientation(std::unique_ptr<OrientationSensor> sensor);

} // namespace platform
