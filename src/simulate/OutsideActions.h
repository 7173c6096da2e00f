#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

namespace orvex {
class PluginRunner;
}

namespace orvex::simulate {

// Says that a simulation did not carry out an action: its kind and the parameters that tell what
// it would have done.
using OutsideActionReport =
    std::function<void(std::string_view pluginClass, const nlohmann::ordered_json& details)>;

// Replaces, in `runner`, the plug-ins of the action kinds that reach outside the simulated
// desktop with stand-ins that carry nothing out: shell commands and JavaScript (programs of the
// machine), web API and AI requests (the network), file operations and emptying the trash (the
// user's files). Each stand-in reports its action through `report` and ends at once, done and
// without output; the rest of a run goes on as on a real machine. Every other action kind asks
// the simulated desktop already. Call before the runner is shared (right after the engine is
// built); `report` is called on the thread that starts the action.
void simulateOutsideActions(PluginRunner& runner, OutsideActionReport report);

}  // namespace orvex::simulate
