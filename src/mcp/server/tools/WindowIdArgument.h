#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

#include "platform/WindowServer.h"

namespace orvex::mcp {

// The `window_id` argument of the tools that act on one window. A value that is given but cannot
// be a window id (a fraction, a text, a number outside the ids' range) is refused rather than
// read as a nearby id, which would act on another window. Absent (or null) is no window id; a
// whole number written as a real (12.0) is one.
struct WindowIdArgument {
    struct Absent {};
    using Reading = std::variant<Absent, WindowId, nlohmann::json>;

    // The id, nothing given, or the INVALID_ARGS failure that says why the value is no id.
    static Reading read(const nlohmann::json& arguments);
};

}  // namespace orvex::mcp
