#pragma once

#include <string>
#include <string_view>

#include "base/Clock.h"
#include "plugins/ActionPlugin.h"
#include "plugins/PluginClassNames.h"

namespace orvex {

class Pasteboard;
class Workspace;

// Tests something (the previous result, the clipboard, the front application, whether a file
// exists, the time of day) and answers with a condition: when it is false the executor skips the
// one step that follows, and the next step's previous result is "true" or "false". With
// "whenFalse": "stop", a false answer ends the shortcut instead. The work is done before start()
// returns. Stateless; safe from any thread.
class ConditionalPlugin final : public ActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::conditional;
    static constexpr std::string_view subjectParameter = "subject";
    static constexpr std::string_view testParameter = "test";
    static constexpr std::string_view valueParameter = "value";
    static constexpr std::string_view caseSensitiveParameter = "caseSensitive";
    static constexpr std::string_view pathParameter = "path";
    static constexpr std::string_view timeParameter = "time";
    static constexpr std::string_view endTimeParameter = "endTime";
    static constexpr std::string_view negateParameter = "negate";
    static constexpr std::string_view whenFalseParameter = "whenFalse";

    void start(const Parameters& params, const ActionContext& context,
               ActionCompletion completion) override;

    // What the test needs besides its parameters.
    struct Sources {
        std::string previousResult;
        Pasteboard* pasteboard = nullptr;
        Workspace* workspace = nullptr;
        WallTime now{};
    };
    static PluginResult evaluate(const Parameters& params, const Sources& sources);
};

}  // namespace orvex
