/*
 * Turns tool-call arguments into synthesised pointer events: clicks, moves, drags and scrolls.
 * Each handler checks its arguments first and returns a failure result before posting anything, so
 * a rejected call leaves the pointer where it was. Accepted calls post their events in order
 * through the shared input service, with pauses between them where an application needs time to
 * react. Only click consults the window server, to turn window-relative coordinates into screen
 * ones. The handlers keep no state between calls, and each blocks its thread until its last event
 * is posted.
 */
#include "mcp/server/tools/MouseTool.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "mcp/protocol/MCPToolArguments.h"
#include "mcp/server/MCPToolResult.h"
#include "mcp/server/tools/WindowIdArgument.h"
#include "platform/InputSynthesizer.h"
#include "platform/WindowServer.h"

namespace orvex::mcp {
namespace {

// Pauses add up on the calling thread: the largest accepted click, 100 presses, waits 50 ms plus
// 99 gaps of 20 ms, about 2 seconds, and a drag waits 50 ms plus 20 gaps of 10 ms, 250 ms.
constexpr auto kAfterMove = std::chrono::milliseconds(50);
constexpr auto kBetweenClicks = std::chrono::milliseconds(20);
constexpr auto kBetweenDragSteps = std::chrono::milliseconds(10);
constexpr int kDragSteps = 20;
// Bounds that keep one call from holding the actuation queue for hours: no one means a thousand
// clicks or scrolling ten thousand lines at once.
constexpr int64_t kMaxClickCount = 100;
constexpr int64_t kMaxScrollLines = 10000;

// Both coordinates must be present; one alone counts as no point. Click, move and drag then fail,
// while scroll simply leaves the pointer where it is.
std::optional<Point> readPoint(const nlohmann::json& arguments, const char* xKey,
                               const char* yKey) {
    const auto x = MCPToolArguments::number(arguments, xKey);
    const auto y = MCPToolArguments::number(arguments, yKey);
    if (!x || !y) {
        return std::nullopt;
    }
    return Point{*x, *y};
}

// "(12, 34.5)": whole numbers without a fraction.
std::string pointText(Point point) {
    return fmt::format("({}, {})", point.x, point.y);
}

// Anything but exactly "right", including a missing button, means the left one; an unknown name is
// not an error.
MouseButton readButton(const nlohmann::json& arguments) {
    return MCPToolArguments::string(arguments, "button") == "right" ? MouseButton::right
                                                                    : MouseButton::left;
}

// Saturates instead of wrapping, so the caller's range check sees an oversized value as oversized.
// A plain cast would turn 4294967301 into 5 and let it through; here it becomes 2147483647 and is
// refused. A missing key reads as 0.
int32_t scrollLines(const nlohmann::json& arguments, const char* key) {
    const int64_t value = MCPToolArguments::integer(arguments, key).value_or(0);
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

std::string clickName(MouseButton button, int64_t count) {
    const bool right = button == MouseButton::right;
    if (count == 1) {
        return right ? "Right-clicked" : "Clicked";
    }
    if (count == 2) {
        return right ? "Double right-clicked" : "Double-clicked";
    }
    return (right ? "Right-clicked " : "Clicked ") + std::to_string(count) + " times";
}

}  // namespace

// The handlers use the input service without a null check, so it must exist; the window server may
// be null.
MouseTool::MouseTool(std::shared_ptr<InputSynthesizer> input, std::shared_ptr<WindowServer> windows,
                     std::function<void(Duration)> sleep)
    : input_(std::move(input)), windows_(std::move(windows)), sleep_(std::move(sleep)) {}

nlohmann::json MouseTool::click(const nlohmann::json& arguments) const {
    std::optional<Point> point = readPoint(arguments, "x", "y");
    if (!point) {
        return MCPToolResult::failure(
            "INVALID_ARGS",
            "Required parameters: x, y (screen coordinates, or window-relative with window_id)");
    }
    // The reading holds a ready-made failure, a window id, or neither; in the last case x and y
    // stay screen coordinates.
    const auto reading = WindowIdArgument::read(arguments);
    if (const auto* failure = std::get_if<nlohmann::json>(&reading)) {
        return *failure;
    }
    if (const auto* id = std::get_if<WindowId>(&reading)) {
        std::optional<WindowInfo> window;
        // Without a window server the search finds nothing, so a given window_id ends in
        // WINDOW_NOT_FOUND rather than a click at unshifted coordinates.
        if (windows_) {
            for (const WindowInfo& candidate : windows_->windows(true)) {
                if (candidate.id == *id) {
                    window = candidate;
                }
            }
        }
        if (!window) {
            return MCPToolResult::failure("WINDOW_NOT_FOUND",
                                          "Window " + std::to_string(*id) + " not found");
        }
        // Shifts the point by the window's top-left corner: (10, 20) in a window at (100, 200)
        // becomes (110, 220), which is also the position the result text reports.
        point = Point{point->x + window->frame.minX(), point->y + window->frame.minY()};
    }
    const MouseButton button = readButton(arguments);
    // A missing, zero or negative count becomes one click; only the upper bound is refused.
    const int64_t count =
        std::max<int64_t>(1, MCPToolArguments::integer(arguments, "click_count").value_or(1));
    if (count > kMaxClickCount) {
        return MCPToolResult::failure(
            "INVALID_ARGS", "click_count must be at most " + std::to_string(kMaxClickCount));
    }
    input_->postMouseEvent({MouseEventType::moved, *point, button, 1});
    sleep_(kAfterMove);
    // Each press and release pair carries its place in the series, so a count of 3 posts click
    // states 1, 2 and 3 at the same point. The gap comes before every pair but the first, so no
    // time is spent after the last.
    for (int64_t state = 1; state <= count; ++state) {
        if (state > 1) {
            sleep_(kBetweenClicks);
        }
        const int clickState =
            static_cast<int>(std::min<int64_t>(state, std::numeric_limits<int>::max()));
        input_->postMouseEvent({MouseEventType::buttonDown, *point, button, clickState});
        input_->postMouseEvent({MouseEventType::buttonUp, *point, button, clickState});
    }
    return MCPToolResult::text(clickName(button, count) + " at " + pointText(*point));
}

nlohmann::json MouseTool::move(const nlohmann::json& arguments) const {
    const auto point = readPoint(arguments, "x", "y");
    if (!point) {
        return MCPToolResult::failure("INVALID_ARGS", "Required parameters: x, y");
    }
    input_->postMouseEvent({MouseEventType::moved, *point, MouseButton::left, 1});
    return MCPToolResult::text("Mouse moved to " + pointText(*point));
}

nlohmann::json MouseTool::drag(const nlohmann::json& arguments) const {
    const auto from = readPoint(arguments, "from_x", "from_y");
    const auto to = readPoint(arguments, "to_x", "to_y");
    if (!from || !to) {
        return MCPToolResult::failure("INVALID_ARGS",
                                      "Required parameters: from_x, from_y, to_x, to_y");
    }
    const MouseButton button = readButton(arguments);
    // The pointer reaches the start before the button goes down, so the press lands on the thing
    // to be dragged; the pause then lets the press register before movement begins.
    input_->postMouseEvent({MouseEventType::moved, *from, button, 1});
    input_->postMouseEvent({MouseEventType::buttonDown, *from, button, 1});
    sleep_(kAfterMove);
    // Both ends are included, giving 21 dragged events. From x 100 to x 300, step 0 is at 100,
    // step 5 at 150 and step 20 at 300.
    for (int step = 0; step <= kDragSteps; ++step) {
        if (step > 0) {
            sleep_(kBetweenDragSteps);
        }
        const double fraction = static_cast<double>(step) / kDragSteps;
        const Point at{from->x + (to->x - from->x) * fraction,
                       from->y + (to->y - from->y) * fraction};
        input_->postMouseEvent({MouseEventType::dragged, at, button, 1});
    }
    // Releases at the requested end itself, not the interpolated point, so rounding cannot shift
    // the drop.
    input_->postMouseEvent({MouseEventType::buttonUp, *to, button, 1});
    return MCPToolResult::text("Dragged from " + pointText(*from) + " to " + pointText(*to));
}

nlohmann::json MouseTool::scroll(const nlohmann::json& arguments) const {
    if (!MCPToolArguments::integer(arguments, "delta_y")) {
        return MCPToolResult::failure("INVALID_ARGS", "Required parameter: delta_y");
    }
    const int32_t deltaY = scrollLines(arguments, "delta_y");
    const int32_t deltaX = scrollLines(arguments, "delta_x");
    // Widened before taking the absolute value, because the lowest 32-bit integer, which the clamp
    // can produce, has no positive counterpart in 32 bits.
    if (std::abs(int64_t{deltaY}) > kMaxScrollLines ||
        std::abs(int64_t{deltaX}) > kMaxScrollLines) {
        return MCPToolResult::failure("INVALID_ARGS", "delta_y and delta_x must lie within ±" +
                                                          std::to_string(kMaxScrollLines));
    }
    if (const auto point = readPoint(arguments, "x", "y")) {
        input_->postMouseEvent({MouseEventType::moved, *point, MouseButton::left, 1});
        sleep_(kAfterMove);
    }
    input_->postScrollEvent({deltaY, deltaX});
    return MCPToolResult::text("Scrolled (dy: " + std::to_string(deltaY) +
                               ", dx: " + std::to_string(deltaX) + ")");
}

}  // namespace orvex::mcp
