#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Geometry.h"
#include "platform/ScreenCapture.h"

namespace orvex::mcp {

// What screenshot and compare_screenshots capture: one window by id, else a region, else the
// main screen, read from the same arguments (`window_id`, `region`) so that a baseline and its
// comparison name their target alike.
struct ScreenCaptureRequest {
    std::optional<uint32_t> windowId;
    std::optional<Rect> region;

    // A `region` that is not an object of four numbers with a positive size is refused rather
    // than silently widened to the whole screen; a `window_id` that cannot be a window id is
    // refused with its own failure.
    struct Invalid {
        std::string message;
    };
    struct Refused {
        nlohmann::json failure;
    };
    using Reading = std::variant<ScreenCaptureRequest, Invalid, Refused>;
    static Reading read(const nlohmann::json& arguments);

    // Throws ScreenCaptureError.
    CapturedImage capture(ScreenCapture& screenCapture) const;
};

// The MCP image content item: {"type": "image", "data": standard Base64, "mimeType": type}.
nlohmann::json imageContentItem(const std::vector<uint8_t>& bytes, std::string_view mimeType);

// The code of a failed capture: PERMISSION_MISSING without the permission, WINDOW_NOT_FOUND for a
// window that is gone, TOOL_FAILED otherwise.
const char* captureFailureCode(const ScreenCaptureError& error);

// What lets the server read the screen here, where no per-application grant exists: said after
// the messages of a capture that was not permitted.
inline constexpr const char* kScreenRecordingOnThisSystem =
    "Run the server inside an X11 session this user may connect to (DISPLAY set and the X "
    "authority file readable).";

}  // namespace orvex::mcp
