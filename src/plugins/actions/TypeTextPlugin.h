#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/Clock.h"
#include "model/Action.h"
#include "plugins/ActionPlugin.h"
#include "plugins/PluginClassNames.h"

namespace orvex {

// Types text into the front application, key by key or by pasting it through the clipboard.
// A paste puts the text on the clipboard, presses the paste keys and, once the application has
// had time to read it, puts back the text the clipboard held before, unless someone replaced the
// content meanwhile. That wait runs on a timer of the main loop; a stop of the run ends it at once.
class TypeTextPlugin final : public ActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::typeText;
    static constexpr std::string_view textParameter = "text";
    // true pastes, false types; absent pastes texts of pasteThreshold characters or more.
    static constexpr std::string_view usePasteParameter = "usePaste";
    // Whether a paste puts the earlier clipboard text back (default true).
    static constexpr std::string_view restoreParameter = "restoreClipboard";

    // Long texts are pasted because typing them key by key takes long and races the user.
    static constexpr size_t pasteThreshold = 200;
    // How long the application gets to read a pasted text before the clipboard is restored.
    static constexpr Duration restoreDelay = std::chrono::milliseconds(500);

    // The action that types a step's output where its output goes to "type": the text, pasted
    // rather than typed key by key.
    static Action resultAction(std::string text);

    void start(const Parameters& params, const ActionContext& context,
               ActionCompletion completion) override;
};

}  // namespace orvex
