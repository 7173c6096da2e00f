#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/ScreenCapture.h"

namespace orvex {

class ImageEncodingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The file bytes of a captured image. Screens have no transparency, so both formats carry the
// colours only. Each throws ImageEncodingError for an empty image or an encoder failure.
// PNG is lossless and favours speed over size (screens compress well at the fastest level).
std::vector<uint8_t> encodePNG(const CapturedImage& image);
// `quality` from 0 (smallest) to 1 (best), clamped into that range.
std::vector<uint8_t> encodeJPEG(const CapturedImage& image, double quality);

}  // namespace orvex
