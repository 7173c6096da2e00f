/*
 * Reads and writes the editor link, with from() as the strict reader of what link() produces.
 * Blanks around the two values are dropped on reading.
 */
#include "coach/editor/EditorDeepLinkCommand.h"

#include "base/PercentEncoding.h"
#include "coach/CoachText.h"
#include "links/URLComponents.h"

namespace orvex {

std::optional<EditorDeepLinkCommand> EditorDeepLinkCommand::from(std::string_view url) {
    const std::optional<URLComponents> components = URLComponents::parse(url);
    if (!components || !components->host || CoachText::lowercased(*components->host) != "editor") {
        return std::nullopt;
    }
    // A link without "guide" fails here too, because an empty optional differs from any string.
    if (components->firstValue("guide") != "create-launch-shortcut") {
        return std::nullopt;
    }
    const std::optional<std::string> app = components->firstValue("app");
    if (!app || CoachText::trimmed(*app).empty()) {
        return std::nullopt;
    }
    EditorDeepLinkCommand command{.appName = CoachText::trimmed(*app)};
    if (const std::optional<std::string> hotkey = components->firstValue("hotkey")) {
        if (std::string trimmedHotkey = CoachText::trimmed(*hotkey); !trimmedHotkey.empty()) {
            command.recommendedHotkey = std::move(trimmedHotkey);
        }
    }
    return command;
}

std::string EditorDeepLinkCommand::link() const {
    // Both values are percent-encoded, since a bare "&" in a name like "A & B" would end the app
    // value early.
    std::string url =
        "orvex://editor?guide=create-launch-shortcut&app=" + PercentEncoding::encode(appName);
    if (recommendedHotkey && !recommendedHotkey->empty()) {
        url += "&hotkey=" + PercentEncoding::encode(*recommendedHotkey);
    }
    return url;
}

}  // namespace orvex
