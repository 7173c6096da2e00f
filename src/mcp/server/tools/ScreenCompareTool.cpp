/*
 * Captures the requested target, then either keeps the image as a labelled baseline or compares it
 * with the one stored earlier under that label. A diff therefore needs a snapshot first, taken of
 * a target of the same size. The map holds the images and the list holds the order of use; both
 * change together under the lock. Images are shared as immutable objects, which lets a comparison
 * go on reading its baseline after the lock is released.
 */
#include "mcp/server/tools/ScreenCompareTool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "mcp/protocol/MCPToolArguments.h"
#include "mcp/server/MCPToolResult.h"
#include "mcp/server/tools/ScreenCaptureRequest.h"
#include "platform/ImageEncoding.h"

namespace orvex::mcp {
namespace {

// Largest difference per colour channel that still counts as equal: with 8, a red value going from
// 100 to 108 is unchanged and one going to 109 is changed.
constexpr int kDefaultTolerance = 8;
constexpr double kCropQuality = 0.8;

std::string sizeText(const CapturedImage& image) {
    return std::to_string(image.width) + "x" + std::to_string(image.height);
}

// The pixels of `image` inside the inclusive box from (left, top) to (right, bottom).
CapturedImage crop(const CapturedImage& image, int left, int top, int right, int bottom) {
    CapturedImage part;
    // Both edges belong to the box, hence the added one: columns 2 to 4 give a width of 3.
    part.width = right - left + 1;
    part.height = bottom - top + 1;
    part.rgba.reserve(static_cast<size_t>(part.width) * part.height * 4);
    for (int y = top; y <= bottom; ++y) {
        // Offsets are counted in pixels and then multiplied by the four bytes of each. The box has
        // to lie inside an image that passed hasPixels, as nothing is checked here.
        const auto row = image.rgba.begin() + (static_cast<size_t>(y) * image.width + left) * 4;
        part.rgba.insert(part.rgba.end(), row, row + static_cast<ptrdiff_t>(part.width) * 4);
    }
    return part;
}

// Guards the indexing in diff and crop, which trust the dimensions to match the buffer. The signs
// are tested first because a negative dimension would become a huge number in the conversion to
// size_t.
bool hasPixels(const CapturedImage& image) {
    return image.width > 0 && image.height > 0 &&
           image.rgba.size() == static_cast<size_t>(image.width) * image.height * 4;
}

}  // namespace

ScreenCompareTool::ScreenCompareTool(std::shared_ptr<ScreenCapture> screenCapture)
    : screenCapture_(std::move(screenCapture)) {}

nlohmann::json ScreenCompareTool::compare(const nlohmann::json& arguments) {
    const std::string mode = MCPToolArguments::string(arguments, "mode").value_or("diff");
    if (mode != "snapshot" && mode != "diff") {
        return MCPToolResult::failure("INVALID_ARGS", "mode must be 'snapshot' or 'diff'");
    }
    const bool isSnapshot = mode == "snapshot";
    const std::string label = MCPToolArguments::string(arguments, "label").value_or("default");
    const char* captureFailure =
        isSnapshot ? "Failed to capture snapshot" : "Failed to capture comparison image";

    // The target is settled for both modes before anything is captured, so a refused request
    // leaves the stored baselines as they were.
    const auto reading = ScreenCaptureRequest::read(arguments);
    if (const auto* invalid = std::get_if<ScreenCaptureRequest::Invalid>(&reading)) {
        return MCPToolResult::failure("INVALID_ARGS", invalid->message);
    }
    if (const auto* refused = std::get_if<ScreenCaptureRequest::Refused>(&reading)) {
        return refused->failure;
    }
    CapturedImage image;
    try {
        image = std::get<ScreenCaptureRequest>(reading).capture(*screenCapture_);
    } catch (const ScreenCaptureError& error) {
        std::string message = captureFailure;
        if (error.kind() == ScreenCaptureError::Kind::permissionDenied) {
            message += std::string(". ") + kScreenRecordingOnThisSystem;
        }
        return MCPToolResult::failure(captureFailureCode(error), message);
    }
    if (isSnapshot) {
        return snapshot(label, std::move(image));
    }
    // Out-of-range values are pulled in rather than refused: -5 becomes 0, where any difference
    // counts, and 300 becomes 255, which no channel difference can exceed. The clamp runs on 64
    // bits, before the narrowing to int.
    const int tolerance = static_cast<int>(std::clamp<int64_t>(
        MCPToolArguments::integer(arguments, "tolerance").value_or(kDefaultTolerance), 0, 255));
    const bool includeCrop =
        MCPToolArguments::boolean(arguments, "include_changed_crop").value_or(true);
    return diff(label, image, tolerance, includeCrop);
}

nlohmann::json ScreenCompareTool::snapshot(const std::string& label, CapturedImage image) {
    // Taken before the image is moved into the map.
    const std::string size = sizeText(image);
    std::optional<std::string> evicted;
    {
        std::lock_guard guard(lock_);
        // Storing under a known label replaces its baseline. A diff that already holds the old
        // image keeps it alive through its own pointer.
        snapshots_[label] = std::make_shared<const CapturedImage>(std::move(image));
        // Removing the label before appending it keeps it in the list once, so the list and the
        // map hold the same labels.
        lruOrder_.remove(label);
        lruOrder_.push_back(label);
        // One call adds at most one label, so dropping one is enough. The front cannot be the
        // label just stored, which is at the back behind eight others.
        if (snapshots_.size() > kMaxBaselines) {
            evicted = lruOrder_.front();
            lruOrder_.pop_front();
            snapshots_.erase(*evicted);
        }
    }
    std::string reply = "Snapshot '" + label + "' stored (" + size +
                        "). Perform your action, then call compare_screenshots with mode='diff' "
                        "and the same label/capture args.";
    if (evicted) {
        reply += " (Baseline '" + *evicted + "' evicted — max 8 baselines are kept.)";
    }
    return MCPToolResult::text(reply);
}

nlohmann::json ScreenCompareTool::diff(const std::string& label, const CapturedImage& after,
                                       int tolerance, bool includeCrop) {
    std::shared_ptr<const CapturedImage> before;
    {
        std::lock_guard guard(lock_);
        const auto found = snapshots_.find(label);
        if (found != snapshots_.end()) {
            before = found->second;
            // A comparison uses its baseline as much as storing it does.
            lruOrder_.remove(label);
            lruOrder_.push_back(label);
        }
    }
    if (!before) {
        return MCPToolResult::failure("TOOL_FAILED", "No snapshot stored under label '" + label +
                                                         "'. Call mode='snapshot' first.");
    }
    // Equal dimensions let one offset address the same pixel in both buffers below.
    if (before->width != after.width || before->height != after.height) {
        return MCPToolResult::failure(
            "TOOL_FAILED", "Image sizes differ (before " + sizeText(*before) + ", after " +
                               sizeText(after) + ") — window resized between captures?");
    }
    // Also rules out an empty image, so the pixel total is never zero when the percentage is
    // computed.
    if (!hasPixels(*before) || !hasPixels(after)) {
        return MCPToolResult::failure("TOOL_FAILED", "Failed to read pixel data");
    }
    int64_t changed = 0;
    // The box starts inside out, so the first changed pixel sets all four edges: a single change
    // at (5, 7) gives left and right 5, top and bottom 7.
    int left = after.width;
    int top = after.height;
    int right = -1;
    int bottom = -1;
    for (int y = 0; y < after.height; ++y) {
        for (int x = 0; x < after.width; ++x) {
            const size_t at = (static_cast<size_t>(y) * after.width + x) * 4;
            bool differs = false;
            // Red, green and blue; captures of a screen carry no transparency worth comparing.
            for (size_t channel = 0; channel < 3 && !differs; ++channel) {
                differs = std::abs(int(before->rgba[at + channel]) -
                                   int(after.rgba[at + channel])) > tolerance;
            }
            if (differs) {
                ++changed;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    const double total = static_cast<double>(after.width) * after.height;
    // The percentage is rounded to two decimals: 1234 of 100000 pixels gives 123.4, rounded to
    // 123, reported as 1.23. One pixel in a million rounds to 0, so changed_pixels is the figure
    // that tells whether anything changed.
    nlohmann::json result = {
        {"size", {{"width", after.width}, {"height", after.height}}},
        {"changed_pixels", changed},
        {"percent_changed", std::round(static_cast<double>(changed) / total * 10000.0) / 100.0},
        {"tolerance", tolerance}};
    // Without a change the edges still hold their starting values and describe no box.
    if (changed > 0) {
        result["changed_region"] = {
            {"x", left}, {"y", top}, {"width", right - left + 1}, {"height", bottom - top + 1}};
    }
    nlohmann::json answer = MCPToolResult::jsonText(result, "Failed to serialize diff result");
    // The picture is cut from the later capture and follows the numbers as a further content item.
    // An answer that is itself a failure gets none.
    if (changed > 0 && includeCrop && !MCPToolResult::isError(answer)) {
        try {
            answer["content"].push_back(imageContentItem(
                encodeJPEG(crop(after, left, top, right, bottom), kCropQuality), "image/jpeg"));
        } catch (const ImageEncodingError&) {
            // The numbers are the assertion; a crop that cannot be encoded only loses the picture.
        }
    }
    return answer;
}

}  // namespace orvex::mcp
