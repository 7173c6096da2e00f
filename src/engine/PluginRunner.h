#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/Clock.h"
#include "model/Action.h"
#include "model/AnyCodable.h"
#include "plugins/ActionPlugin.h"
#include "plugins/PluginResult.h"

namespace orvex {

class Pasteboard;

// Where placeholder filling reads the clipboard, the current time and the user's calendar
// settings from. Production leaves the locale and the time zone unset, so that the user's
// current settings apply at the moment of each replacement; tests fix all four.
struct TemplateSources {
    // The general clipboard; an absent one reads as empty.
    std::shared_ptr<Pasteboard> pasteboard{};
    // Wall time for date placeholders; the machine's clock when absent.
    const Clock* clock = nullptr;
    // An ICU locale identifier ("de_CH"); the process's default locale when absent.
    std::optional<std::string> localeID{};
    // An Olson time-zone identifier ("Europe/Zurich"); the machine's zone when absent.
    std::optional<std::string> timeZoneID{};
};

// Turns one action into one plug-in run: finds the plug-in registered under the action's class
// name, fills the placeholders of its parameters, hands it the previous step's output and starts
// it, with a completion that is heard exactly once.
//
// Thread use: plug-ins are registered once, on the thread that builds the engine, before the
// runner is shared. After that every member may be called from any thread, several at once
// (executor workers and callers running single actions); the runner keeps no state of its own
// between calls.
class PluginRunner {
  public:
    using PluginMap = std::map<std::string, std::shared_ptr<ActionPlugin>>;

    explicit PluginRunner(TemplateSources sources = {});

    // Stores `plugin` under `name`, replacing an earlier registration of the same name. Named
    // registerPlugin because `register` is a reserved word in C++.
    void registerPlugin(std::shared_ptr<ActionPlugin> plugin, const std::string& name);
    const PluginMap& plugins() const { return plugins_; }

    // Starts the plug-in named by the action with its parameters exactly as stored. Never throws:
    // a missing plug-in and an exception escaping the plug-in both complete with a failure, and a
    // plug-in that completes twice is heard once. `context.loop` must be set; a context without
    // a stop signal gets one that nothing stops.
    void startRaw(const Action& action, const ActionContext& context,
                  ActionCompletion completion) const;

    // Adds the context's previous result to the parameters as "_previousResult", fills every
    // placeholder, then starts the prepared action as startRaw does.
    void start(const Action& action, const ActionContext& context,
               ActionCompletion completion) const;

    // Fills the placeholders of one parameter value: texts have "{{clipboard}}",
    // "{{previousResult}}" and "{{date:PATTERN}}" replaced, arrays and maps are filled element
    // by element, every other value comes back unchanged. With `quoting` shellWord each
    // placeholder's text goes in as one quoted shell word.
    static AnyCodable resolveTemplates(const AnyCodable& value, const std::string& previousResult,
                                       const TemplateSources& sources,
                                       PlaceholderQuoting quoting = PlaceholderQuoting::none);
    AnyCodable resolveTemplates(const AnyCodable& value, const std::string& previousResult) const {
        return resolveTemplates(value, previousResult, sources_);
    }

    // The parameter key under which start() hands a plug-in the previous step's output.
    static constexpr const char* kPreviousResultKey = "_previousResult";

  private:
    TemplateSources sources_;
    PluginMap plugins_;
};

}  // namespace orvex
