#pragma once

#include <string>

#include "plugins/ActionPlugin.h"

namespace orvex {

// Stands in for an action kind whose plug-in this build does not have yet. Every run fails with
// a message that names the kind, so that a shortcut using it stops and tells the user why instead
// of seeming to succeed. Stateless; safe from any thread.
class UnavailablePlugin final : public InstantActionPlugin {
  public:
    explicit UnavailablePlugin(std::string pluginClass);

    PluginResult execute(const Parameters& params) override;

    // "The action kind \"KeyShortcut\" is not available on this system yet".
    static std::string message(const std::string& pluginClass);

  private:
    std::string pluginClass_;
};

}  // namespace orvex
