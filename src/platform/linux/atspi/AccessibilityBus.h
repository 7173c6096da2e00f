#pragma once

#include <optional>
#include <string>

namespace orvex {

// Whether this session's accessibility bus answers: the session bus (the given one, else the
// environment's) names its address and a client can connect there. Nothing when it does, else
// why not. Cheap enough to call per permission check; starts no thread. Needs only sd-bus, so
// that a process can ask before it loads the accessibility client and the rest of the desktop.
std::optional<std::string> accessibilityBusProblem(
    const std::optional<std::string>& sessionBusAddress = std::nullopt);

}  // namespace orvex
