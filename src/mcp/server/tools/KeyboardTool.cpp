#include "mcp/server/tools/KeyboardTool.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "base/Utf8.h"
#include "mcp/protocol/MCPToolArguments.h"
#include "mcp/server/MCPToolResult.h"
#include "model/KeyCodeMap.h"
#include "platform/InputSynthesizer.h"
#include "platform/Pasteboard.h"
#include "plugins/actions/DesktopChords.h"
#include "plugins/actions/TerminalWindows.h"

namespace orvex::mcp {
namespace {

constexpr auto kBeforePaste = std::chrono::milliseconds(50);
constexpr auto kAfterPaste = std::chrono::milliseconds(100);

constexpr const char* kValidKeys =
    "a-z, 0-9, return, escape, tab, space, delete, up, down, left, right, f1-f20, home, end, "
    "pageup, pagedown";

// The keys named by words, as the document's key table names them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 13> kWordKeys = {{
    {"return", "↩"},
    {"escape", "⎋"},
    {"tab", "⇥"},
    {"space", "Space"},
    {"delete", "⌫"},
    {"up", "↑"},
    {"down", "↓"},
    {"left", "←"},
    {"right", "→"},
    {"home", "↖"},
    {"end", "↘"},
    {"pageup", "⇞"},
    {"pagedown", "⇟"},
}};

struct Modifier {
    std::string_view name;
    uint64_t flag;
};
// Command is the Super key on this desktop, as in stored hotkeys, and Option is Alt.
constexpr std::array<Modifier, 8> kModifiers = {{
    {"command", KeyFlags::command},
    {"cmd", KeyFlags::command},
    {"super", KeyFlags::command},
    {"shift", KeyFlags::shift},
    {"option", KeyFlags::option},
    {"alt", KeyFlags::option},
    {"control", KeyFlags::control},
    {"ctrl", KeyFlags::control},
}};

std::string lowercase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Only the keys the tool names: letters, digits, f1 to f20 and the words above.
std::optional<int64_t> keyCodeOf(const std::string& key) {
    const bool letterOrDigit =
        key.size() == 1 && (std::islower(static_cast<unsigned char>(key[0])) ||
                            std::isdigit(static_cast<unsigned char>(key[0])));
    const bool functionKey =
        key.size() >= 2 && key.size() <= 3 && key[0] == 'f' &&
        std::all_of(key.begin() + 1, key.end(), [](unsigned char c) { return std::isdigit(c); }) &&
        key[1] != '0' && std::stoi(key.substr(1)) <= 20;
    if (letterOrDigit || functionKey) {
        return KeyCodeMap::keyCode(key);
    }
    for (const auto& [word, name] : kWordKeys) {
        if (key == word) {
            return KeyCodeMap::keyCode(name);
        }
    }
    return std::nullopt;
}

}  // namespace

KeyboardTool::KeyboardTool(std::shared_ptr<InputSynthesizer> input,
                           std::shared_ptr<Pasteboard> pasteboard,
                           std::function<void(Duration)> sleep)
    : input_(std::move(input)), pasteboard_(std::move(pasteboard)), sleep_(std::move(sleep)) {}

nlohmann::json KeyboardTool::typeText(const nlohmann::json& arguments) const {
    const auto text = MCPToolArguments::string(arguments, "text");
    if (!text || text->empty()) {
        return MCPToolResult::failure("TOOL_FAILED", "Required parameter: text (non-empty string)");
    }
    const std::string typed = "Typed " + std::to_string(codePointCount(*text)) + " characters";
    // A terminal does not paste on the paste chord (xterm takes Control+V as "insert the next key
    // literally"), so its text is typed key by key.
    if (isTerminalWindow(input_->focusedWindowClass())) {
        input_->typeText(*text);
        return MCPToolResult::text(typed);
    }
    pasteboard_->writeString(*text);
    sleep_(kBeforePaste);
    input_->pressKey(desktop_chords::paste.keyCode, desktop_chords::paste.flags);
    sleep_(kAfterPaste);
    return MCPToolResult::text(typed);
}

nlohmann::json KeyboardTool::pressKey(const nlohmann::json& arguments) const {
    const auto key = MCPToolArguments::string(arguments, "key");
    if (!key) {
        return MCPToolResult::failure("INVALID_ARGS", "Required parameter: key");
    }
    const std::string name = lowercase(*key);
    const auto keyCode = keyCodeOf(name);
    if (!keyCode) {
        return MCPToolResult::failure(
            "INVALID_ARGS", "Unknown key: '" + *key + "'. Valid keys include: " + kValidKeys);
    }
    // A modifier given in a shape the server cannot read must not leave a bare key pressed
    // (q for command-q).
    if (const auto modifiers = arguments.find("modifiers");
        modifiers != arguments.end() && !modifiers->is_null() &&
        (!modifiers->is_array() ||
         !std::all_of(modifiers->begin(), modifiers->end(),
                      [](const nlohmann::json& item) { return item.is_string(); }))) {
        return MCPToolResult::failure("INVALID_ARGS", "modifiers must be an array of strings");
    }
    uint64_t flags = 0;
    for (const std::string& given : MCPToolArguments::strings(arguments, "modifiers")) {
        const std::string modifier = lowercase(given);
        const auto found =
            std::find_if(kModifiers.begin(), kModifiers.end(),
                         [&](const Modifier& candidate) { return candidate.name == modifier; });
        if (found == kModifiers.end()) {
            return MCPToolResult::failure(
                "INVALID_ARGS",
                "Unknown modifier: '" + given +
                    "'. Valid: ctrl (control), alt (option), shift, super (command, cmd)");
        }
        flags |= found->flag;
    }
    input_->pressKey(*keyCode, flags);
    return MCPToolResult::text("Pressed " + KeyCodeMap::chordText(*keyCode, flags));
}

}  // namespace orvex::mcp
