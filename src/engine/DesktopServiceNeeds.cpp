/*
 * Decides which desktop services a run's actions rely on, and words the refusal when one of them
 * is missing. Each action is judged by its plugin class, and clipboard and pause actions by their
 * parameters as well. The overload for a list joins the single answers, and the message function
 * compares the result with a state that the caller supplies, so nothing here probes a service
 * itself.
 */
#include "engine/DesktopServiceNeeds.h"

#include "platform/DesktopServiceFixes.h"
#include "plugins/PluginClassNames.h"
#include "plugins/actions/ClipboardPlugin.h"
#include "plugins/actions/PausePlugin.h"

namespace orvex {
namespace {

// Copy and paste press the desktop's clipboard keys; reading and writing the clipboard do not.
bool pressesClipboardKeys(const Parameters& params) {
    const auto found = params.find(std::string(ClipboardPlugin::actionParameter));
    // A null `action`, as when the parameter is absent, counts as pressing no keys.
    const std::string* action = found != params.end() ? found->second.stringValue() : nullptr;
    return action && (*action == "copy" || *action == "paste");
}

}  // namespace

DesktopServiceNeeds desktopServicesNeededBy(const Action& action) {
    const std::string& kind = action.pluginClass;
    if (kind == plugin_class::typeText || kind == plugin_class::keyShortcut ||
        kind == plugin_class::mouse) {
        return {.input = true};
    }
    if (kind == plugin_class::clipboard) {
        return {.input = pressesClipboardKeys(action.params)};
    }
    if (kind == plugin_class::interface || kind == plugin_class::menu) {
        return {.accessibilityBus = true};
    }
    if (kind == plugin_class::pause) {
        // Only a pause that waits for an element to appear has to read the interface; other pauses
        // ask for nothing.
        return {.accessibilityBus = PausePlugin::resolvedActionType(action.params) ==
                                    static_cast<int64_t>(PauseKind::untilElementAppears)};
    }
    // A plugin class not matched above, even an unknown one, asks for no service and so never
    // holds a run back.
    return {};
}

DesktopServiceNeeds desktopServicesNeededBy(const std::vector<Action>& actions) {
    DesktopServiceNeeds needs;
    for (const Action& action : actions) {
        const DesktopServiceNeeds one = desktopServicesNeededBy(action);
        needs.input = needs.input || one.input;
        needs.accessibilityBus = needs.accessibilityBus || one.accessibilityBus;
    }
    return needs;
}

std::optional<std::string> missingDesktopServiceMessage(const DesktopServiceNeeds& needs,
                                                        const DesktopServiceState& state) {
    std::string message;
    if (needs.input && state.inputUnavailable) {
        message = "Needs the input service to type, press keys or click, and it is unavailable (" +
                  *state.inputUnavailable + "). " + desktop_fixes::kInputService;
    }
    if (needs.accessibilityBus && !state.accessibilityBusAnswers) {
        // The separating space is added only when the input sentence is already there, so this
        // sentence can also stand first.
        message += std::string(message.empty() ? "" : " ") +
                   "Needs the accessibility bus (AT-SPI) to read or press interface elements, "
                   "and it does not answer. " +
                   desktop_fixes::kAccessibilityBus;
    }
    return message.empty() ? std::nullopt : std::optional(message);
}

}  // namespace orvex
