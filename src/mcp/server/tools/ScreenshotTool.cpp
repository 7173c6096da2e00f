#include "mcp/server/tools/ScreenshotTool.h"

#include <string>

#include "mcp/protocol/MCPToolArguments.h"
#include "mcp/server/MCPToolResult.h"
#include "mcp/server/tools/ScreenCaptureRequest.h"
#include "platform/ImageEncoding.h"

namespace orvex::mcp {
namespace {

constexpr double kDefaultQuality = 0.8;

std::string windowFailure(int64_t id) {
    return "Failed to capture window id " + std::to_string(id) +
           ". It may be closed, minimized, or on another workspace.";
}

}  // namespace

ScreenshotTool::ScreenshotTool(std::shared_ptr<ScreenCapture> screenCapture)
    : screenCapture_(std::move(screenCapture)) {}

nlohmann::json ScreenshotTool::screenshot(const nlohmann::json& arguments) const {
    const std::string format = MCPToolArguments::string(arguments, "format").value_or("jpeg");
    const bool png = format == "png";
    if (!png && format != "jpeg" && format != "jpg") {
        return MCPToolResult::failure("INVALID_ARGS",
                                      "format must be 'jpeg' or 'png', not '" + format + "'");
    }
    const auto reading = ScreenCaptureRequest::read(arguments);
    if (const auto* invalid = std::get_if<ScreenCaptureRequest::Invalid>(&reading)) {
        return MCPToolResult::failure("INVALID_ARGS", invalid->message);
    }
    if (const auto* refused = std::get_if<ScreenCaptureRequest::Refused>(&reading)) {
        return refused->failure;
    }
    const auto& request = std::get<ScreenCaptureRequest>(reading);
    CapturedImage image;
    try {
        image = request.capture(*screenCapture_);
    } catch (const ScreenCaptureError& error) {
        if (request.windowId && error.kind() != ScreenCaptureError::Kind::permissionDenied) {
            return MCPToolResult::failure(captureFailureCode(error),
                                          windowFailure(*request.windowId));
        }
        return MCPToolResult::failure(
            captureFailureCode(error),
            std::string("Failed to capture screenshot: the screen cannot be read. ") +
                kScreenRecordingOnThisSystem);
    }
    try {
        const double quality =
            MCPToolArguments::number(arguments, "quality").value_or(kDefaultQuality);
        const auto bytes = png ? encodePNG(image) : encodeJPEG(image, quality);
        return {{"content", nlohmann::json::array(
                                {imageContentItem(bytes, png ? "image/png" : "image/jpeg")})}};
    } catch (const ImageEncodingError&) {
        return MCPToolResult::failure("TOOL_FAILED", "Failed to encode screenshot as " + format);
    }
}

}  // namespace orvex::mcp
