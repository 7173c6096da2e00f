#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvex {

// What an "orvex://editor" link asks of the editor. There is one kind of request: open a draft
// shortcut that launches an application and guide the user through giving it a hotkey.
struct EditorDeepLinkCommand {
    std::string appName;
    std::optional<std::string> recommendedHotkey{};

    // The command a link carries: host "editor" (any case), "guide" equal to
    // "create-launch-shortcut" and a non-blank "app"; a blank "hotkey" counts as none. Nothing for
    // any other link, or for text that is not a link.
    static std::optional<EditorDeepLinkCommand> from(std::string_view url);
    // The link that carries this command, the hotkey left out when it is empty.
    std::string link() const;

    bool operator==(const EditorDeepLinkCommand&) const = default;
};

}  // namespace orvex
