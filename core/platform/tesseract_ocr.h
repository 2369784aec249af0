#pragma once

#include "core/platform/camera.h"

#include <memory>

namespace platform {

// On-device recognition of Latin-script text over Tesseract with its English
// data. Each recognition runs on a worker; a word's confidence is its
// characters' (Tesseract's 0 to 100 made 0 to 1), else its own. Built only
// with the VARNOD_OCR option.
std::unique_ptr<TextRecognition> tesseractRecognition();

} // namespace platform
