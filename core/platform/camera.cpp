/*
 * Holds the one registered camera source, text recognition, haptics and orientation sensor of the
 * process, and turns a raw frame into a picture. Each setter takes ownership and destroys the
 * object it replaces, so pointers and references handed out earlier must not be kept across it.
 */
#include "core/platform/camera.h"

namespace platform {

namespace {

class NoHaptics final : public Haptics
{
public:
    void mediumPulse() override {}
};

class Upright final : public OrientationSensor
{
public:
    DeviceOrientation current() const override { return DeviceOrientation::portraitUp; }
};

// A static inside a function is built on first call, so registering works even during static
// initialization.
std::unique_ptr<CameraSource> &cameraSlot()
{
    static std::unique_ptr<CameraSource> slot;
    return slot;
}

std::unique_ptr<TextRecognition> &recognitionSlot()
{
    static std::unique_ptr<TextRecognition> slot;
    return slot;
}

std::unique_ptr<Haptics> &hapticsSlot()
{
    static std::unique_ptr<Haptics> slot;
    return slot;
}

std::unique_ptr<OrientationSensor> &orientationSlot()
{
    static std::unique_ptr<OrientationSensor> slot;
    return slot;
}

} // namespace

QImage CameraFrame::preview() const
{
    // The size check keeps QImage from reading past the plane; the product is widened to qsizetype
    // so that it cannot overflow int. A row may be longer than width * 4, as padding is skipped
    // through bytesPerRow.
    if (!bgra8888 || planes.size() != 1 || width <= 0 || height <= 0 || bytesPerRow < width * 4 ||
        planes.first().size() < qsizetype(bytesPerRow) * height)
        return {};
    // BGRA bytes are ARGB32 words on a little-endian machine.
    return QImage(reinterpret_cast<const uchar *>(planes.first().constData()), width, height, bytesPerRow,
                  QImage::Format_ARGB32)
        .copy();
}

int degrees(DeviceOrientation o)
{
    switch (o) {
    case DeviceOrientation::portraitUp:
        return 0;
    case DeviceOrientation::landscapeLeft:
        return 90;
    case DeviceOrientation::portraitDown:
        return 180;
    case DeviceOrientation::landscapeRight:
        return 270;
    }
    return 0;
}

CameraSource *camera() { return cameraSlot().get(); }
void setCamera(std::unique_ptr<CameraSource> source) { cameraSlot() = std::move(source); }
TextRecognition *textRecognition() { return recognitionSlot().get(); }
void setTextRecognition(std::unique_ptr<TextRecognition> recognition) { recognitionSlot() = std::move(recognition); }

Haptics &haptics()
{
    // Also refills the slot after setHaptics(nullptr), so the reference returned is never to an
    // empty slot.
    if (!hapticsSlot())
        hapticsSlot() = std::make_unique<NoHaptics>();
    return *hapticsSlot();
}
void setHaptics(std::unique_ptr<Haptics> haptics) { hapticsSlot() = std::move(haptics); }

OrientationSensor &orientation()
{
    if (!orientationSlot())
        orientationSlot() = std::make_unique<Upright>();
    return *orientationSlot();
}
void setOrientation(std::unique_ptr<OrientationSensor> sensor) { orientationSlot() = std::move(sensor); }

} // namespace platform
