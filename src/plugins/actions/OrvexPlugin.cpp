#include "plugins/actions/OrvexPlugin.h"

#include <array>

namespace orvex {
namespace {

constexpr std::array<std::string_view, 7> kCommands = {
    "toggleEngine", "lastAction", "previousAction", "testEdited",
    "runByName",    "stopAll",    "stopByName",
};

std::optional<std::string> textParameter(const Parameters& params, std::string_view key) {
    auto found = params.find(std::string(key));
    if (found == params.end() || found->second.stringValue() == nullptr) {
        return std::nullopt;
    }
    return *found->second.stringValue();
}

}  // namespace

bool OrvexPlugin::isHistoryControl(const Parameters& params) {
    auto command = textParameter(params, commandParameter);
    return command == "lastAction" || command == "previousAction";
}

void OrvexPlugin::setControlHandler(ControlHandler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

PluginResult OrvexPlugin::execute(const Parameters& params) {
    auto command = textParameter(params, commandParameter);
    if (!command || command->empty()) {
        return PluginResult::failure("No Orvex control command is set");
    }
    bool known = false;
    for (auto candidate : kCommands) {
        known = known || candidate == *command;
    }
    if (!known) {
        return PluginResult::failure("Unknown Orvex control command: " + *command);
    }
    ControlHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = handler_;
    }
    if (!handler) {
        return PluginResult::failure("The Orvex engine is not available");
    }
    handler(*command, textParameter(params, shortcutNameParameter));
    return PluginResult::done();
}

}  // namespace orvex
