#include "plugins/actions/UnavailablePlugin.h"

namespace orvex {

UnavailablePlugin::UnavailablePlugin(std::string pluginClass)
    : pluginClass_(std::move(pluginClass)) {}

PluginResult UnavailablePlugin::execute(const Parameters&) {
    return PluginResult::failure(message(pluginClass_));
}

std::string UnavailablePlugin::message(const std::string& pluginClass) {
    return "The action kind \"" + pluginClass + "\" is not available on this system yet";
}

}  // namespace orvex
