#pragma once

#include <string_view>

#include "base/Clock.h"
#include "plugins/ActionPlugin.h"
#include "plugins/PluginClassNames.h"

namespace orvex {

// Reads and changes the clipboard's text, and copies from or pastes into the front application
// with its usual keys. A copy waits, on timers of the main loop, until the application has put
// something on the clipboard, and gives that text as its result.
class ClipboardPlugin final : public ActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::clipboard;
    // "get" (default), "set", "append", "clear", "copy" or "paste".
    static constexpr std::string_view actionParameter = "action";
    static constexpr std::string_view textParameter = "text";
    // Put between the clipboard's text and the appended text (default none).
    static constexpr std::string_view separatorParameter = "separator";

    // How often and how long a copy looks for the clipboard to change.
    static constexpr Duration copyPollInterval = std::chrono::milliseconds(50);
    static constexpr Duration copyTimeout = std::chrono::seconds(1);

    void start(const Parameters& params, const ActionContext& context,
               ActionCompletion completion) override;
};

}  // namespace orvex
