#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Geometry.h"

namespace orvex::sway {

// A window as sway's tree (GET_TREE) shows it: a native Wayland window with its app id, or an
// XWayland one with its X class.
struct SwayView {
    int64_t id = 0;  // the container's id, which commands name as [con_id=N]
    int32_t pid = 0;
    // The app id of a Wayland window; the instance and class of an XWayland one.
    std::vector<std::string> classes;
    std::optional<std::string> title;
    Rect frame;
    bool focused = false;
    bool visible = false;
    bool floating = false;
    // Put away in the scratchpad, sway's counterpart of a minimized window.
    bool inScratchpad = false;
    bool operator==(const SwayView&) const = default;
};

// The windows of the tree, the most recently focused first (sway's own focus order, output by
// output, which is the order in which they stand in front of each other). Nothing for a payload
// that is not a tree. Pure; any thread.
std::vector<SwayView> parseSwayViews(std::string_view tree);

// The active outputs of GET_OUTPUTS, the focused one first and marked main.
std::vector<ScreenInfo> parseSwayOutputs(std::string_view outputs);

}  // namespace orvex::sway
