#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace orvex {

class ScreenCaptureError : public std::runtime_error {
  public:
    enum class Kind { permissionDenied, windowNotFound, failed };
    ScreenCaptureError(Kind kind, const std::string& message)
        : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

// Captured pixels: rows from the top, 4 bytes per pixel in the order red, green, blue, alpha.
// Encoding (PNG, JPEG) is done by whoever sends the image on.
struct CapturedImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    uint32_t pixel(int x, int y) const;  // 0xRRGGBBAA
    bool operator==(const CapturedImage&) const = default;
};

// Images of what is on screen. Safe from any thread; capturing blocks the caller briefly.
class ScreenCapture {
  public:
    virtual ~ScreenCapture() = default;

    virtual bool isPermitted() const = 0;
    // Asks the system for the permission when not granted; returns whether it is granted now.
    virtual bool requestPermission() = 0;

    // Every capture throws ScreenCaptureError: permissionDenied without the permission.
    virtual CapturedImage captureMainScreen() = 0;
    // A region in global points; the part outside every screen is black.
    virtual CapturedImage captureRegion(const Rect& region) = 0;
    // One window's own pixels, whatever covers it. Throws windowNotFound when it is gone or off
    // screen.
    virtual CapturedImage captureWindow(uint32_t windowId) = 0;
};

}  // namespace orvex
