/*
 * Turns tool arguments into one capture target and carries out the capture. Reading settles what
 * to capture before the screen is touched, so bad arguments end as a value the caller can answer
 * with, while a failed capture arrives as an exception that is mapped to a code here.
 */
#include "mcp/server/tools/ScreenCaptureRequest.h"

#include "base/Base64.h"
#include "mcp/protocol/MCPToolArguments.h"
#include "mcp/server/tools/WindowIdArgument.h"

namespace orvex::mcp {

ScreenCaptureRequest::Reading ScreenCaptureRequest::read(const nlohmann::json& arguments) {
    ScreenCaptureRequest request;
    const auto window = WindowIdArgument::read(arguments);
    if (const auto* failure = std::get_if<nlohmann::json>(&window)) {
        return Refused{*failure};
    }
    // A window id wins: the region beside it is not looked at.
    if (const auto* id = std::get_if<WindowId>(&window)) {
        request.windowId = *id;
        return request;
    }
    const auto found = arguments.find("region");
    // An explicit null counts as absent, so it selects the main screen instead of being refused.
    if (found == arguments.end() || found->is_null()) {
        return request;
    }
    const nlohmann::json& region = *found;
    const auto x = MCPToolArguments::number(region, "x");
    const auto y = MCPToolArguments::number(region, "y");
    const auto width = MCPToolArguments::number(region, "width");
    const auto height = MCPToolArguments::number(region, "height");
    // Writing the size test as a negated comparison also turns away NaN, which a plain "<= 0"
    // would let through. Only the size has to be positive; x and y may be negative.
    if (!region.is_object() || !x || !y || !width || !height || !(*width > 0) || !(*height > 0)) {
        return Invalid{
            "region needs the numbers x, y, width and height, with a positive width "
            "and height"};
    }
    request.region = makeRect(*x, *y, *width, *height);
    return request;
}

CapturedImage ScreenCaptureRequest::capture(ScreenCapture& screenCapture) const {
    if (windowId) {
        return screenCapture.captureWindow(*windowId);
    }
    if (region) {
        return screenCapture.captureRegion(*region);
    }
    return screenCapture.captureMainScreen();
}

nlohmann::json imageContentItem(const std::vector<uint8_t>& bytes, std::string_view mimeType) {
    return {{"type", "image"},
            {"data", Base64::encode(std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                     bytes.size()))},
            {"mimeType", mimeType}};
}

// The pointer refers to a string literal, so it stays valid after the error is gone.
const char* captureFailureCode(const ScreenCaptureError& error) {
    switch (error.kind()) {
        case ScreenCaptureError::Kind::permissionDenied:
            return "PERMISSION_MISSING";
        case ScreenCaptureError::Kind::windowNotFound:
            return "WINDOW_NOT_FOUND";
        case ScreenCaptureError::Kind::failed:
            break;
    }
    return "TOOL_FAILED";
}

}  // namespace orvex::mcp
