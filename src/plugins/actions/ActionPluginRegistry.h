#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/ActionPlugin.h"
#include "plugins/actions/OrvexPlugin.h"

namespace orvex {

// What plug-ins need from the program that makes them, beyond what each run's context brings.
struct ActionPluginHost {
    // Carries out the engine-control plug-in's commands (see OrvexPlugin::ControlHandler).
    OrvexPlugin::ControlHandler orvexControl{};
    // The program that runs JavaScript actions' scripts; empty means "orvex-javascript" beside
    // the running program (or in the build tree's folder for it), else as PATH finds it.
    std::string javaScriptRunner{};
};

struct RegisteredActionPlugin {
    std::string_view pluginClass;
    std::shared_ptr<ActionPlugin> plugin;
};

// One plug-in for every action kind, in registration order.
std::vector<RegisteredActionPlugin> makeActionPlugins(const ActionPluginHost& host);

// The names of all action kinds, in registration order, without making any plug-in.
const std::vector<std::string_view>& actionPluginClasses();

}  // namespace orvex
