#pragma once

#include "core/platform/camera.h"

#include <QString>

#include <memory>

namespace platform {

// On-device recognition of Latin-script text over Tesseract with its English
// data, in a module of its own (varnod_ocr, beside this library, built with
// the VARNOD_OCR option): Tesseract and the forty-odd libraries it brings
// are loaded when the first recogniser is made, never at a start. `module`
// names another file (tests). A module that is missing or does not load
// makes create() throw PlatformError with the reason; a later create() tries
// again.
std::unique_ptr<TextRecognition> tesseractRecognition(const QString &module = {});

// The module's one entry, a C function found by name: a new recognition.
using RecognitionEntry = TextRecognition *(*)();
inline constexpr char kRecognitionEntry[] = "varnod_ocr_recognition";

} // namespace platform
