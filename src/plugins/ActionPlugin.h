#pragma once

#include "model/AnyCodable.h"
#include "plugins/PluginResult.h"

namespace orvex {

// Performs one kind of action. Each concrete class names itself with a static `pluginClass`,
// the text actions use to refer to it. The engine keeps one instance of each class for its
// whole life and calls `execute` on the executor's worker threads, several at once when
// shortcuts overlap, so implementations keep no unguarded state between calls.
class ActionPlugin {
  public:
    virtual ~ActionPlugin() = default;

    // Runs the action with its parameters; reports every outcome, failures included, in the
    // result rather than by throwing.
    virtual PluginResult execute(const Parameters& params) = 0;
};

}  // namespace orvex
