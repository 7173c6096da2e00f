#include "plugins/actions/PreferencePlugin.h"

#include <utility>

#include "platform/Workspace.h"

namespace orvex {

std::optional<std::string> PreferencePlugin::settingsPanel(std::string_view panel) {
    // Names users know, including those of other desktops, to the settings application's own.
    static constexpr std::pair<std::string_view, std::string_view> kPanels[] = {
        {"accessibility", "universal-access"},
        {"applications", "applications"},
        {"background", "background"},
        {"bluetooth", "bluetooth"},
        {"color", "color"},
        {"datetime", "datetime"},
        {"display", "display"},
        {"displays", "display"},
        {"keyboard", "keyboard"},
        {"mouse", "mouse"},
        {"trackpad", "mouse"},
        {"multitasking", "multitasking"},
        {"network", "network"},
        {"notifications", "notifications"},
        {"online-accounts", "online-accounts"},
        {"power", "power"},
        {"battery", "power"},
        {"printers", "printers"},
        {"privacy", "privacy"},
        {"region", "region"},
        {"search", "search"},
        {"sharing", "sharing"},
        {"sound", "sound"},
        {"universal-access", "universal-access"},
        {"users", "users"},
        {"wacom", "wacom"},
        {"wifi", "wifi"},
    };
    for (const auto& [name, own] : kPanels) {
        if (name == panel) {
            return std::string(own);
        }
    }
    return std::nullopt;
}

PluginResult PreferencePlugin::perform(const ActionParameters& params,
                                       const ActionContext& context) {
    OpenApplicationRequest request{.bundleIdentifier = std::string(settingsDesktopID)};
    if (auto panel = params.text(panelParameter)) {
        auto own = settingsPanel(*panel);
        if (!own) {
            throw ParameterError(
                parameterMessage(panelParameter, "names no settings panel: \"" + *panel + "\""));
        }
        request.arguments.push_back(*own);
    }
    desktopOf(context).workspace->openApplication(request);
    return PluginResult::done();
}

}  // namespace orvex
