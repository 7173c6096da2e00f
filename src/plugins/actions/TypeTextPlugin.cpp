#include "plugins/actions/TypeTextPlugin.h"

#include "plugins/actions/UnavailablePlugin.h"

namespace orvex {

Action TypeTextPlugin::resultAction(std::string text) {
    return Action{
        .id = 0,
        .name = "Type action result",
        .pluginClass = std::string(pluginClass),
        .params = {{"actionType", 1}, {"text", std::move(text)}, {"usePaste", true}},
    };
}

PluginResult TypeTextPlugin::execute(const Parameters&) {
    return PluginResult::failure(UnavailablePlugin::message(std::string(pluginClass)));
}

}  // namespace orvex
