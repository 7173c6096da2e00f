/*
 * Translates action kinds between plugin class names and readable words. Both directions scan the
 * same table from the top and take the first match. Text that matches no entry comes back
 * unchanged, so a kind the table lacks passes through either way.
 */
#include "authoring/ActionKindWords.h"

#include <array>
#include <utility>

namespace orvex::readable {
namespace {

// Words must be lower case, because actionKindClass lowers its input but not the table. The array
// size must equal the number of entries: a larger one would leave null pointers at the end for the
// lookups to compare with.
constexpr std::array<std::pair<const char*, const char*>, 28> kKinds = {{
    {"type text", "KeyboardShortcut"},
    {"key combination", "KeyShortcut"},
    {"clipboard", "ClipboardShortcut"},
    {"link", "URLShortcut"},
    {"application", "ApplicationShortcut"},
    {"document", "DocumentShortcut"},
    {"folder", "FolderShortcut"},
    {"file manager window", "FinderWindowShortcut"},
    {"mouse", "MouseShortcut"},
    {"window", "WindowShortcut"},
    {"interface", "InterfaceShortcut"},
    {"menu", "MenuShortcut"},
    {"message", "MessageShortcut"},
    {"speech", "SpeechAction"},
    {"sound", "SoundShortcut"},
    {"system", "SystemShortcut"},
    {"network", "NetworkShortcut"},
    {"print", "PrintShortcut"},
    {"preferences", "PreferenceShortcut"},
    {"pause", "PauseShortcut"},
    {"engine control", "OrvexShortcut"},
    {"shell command", "CommandShortcut"},
    {"javascript", "JavaScriptAction"},
    {"web api", "WebAPIAction"},
    {"ai action", "AIAction"},
    {"text transform", "TextTransformAction"},
    {"file operation", "FileOperationAction"},
    {"conditional", "ConditionalAction"},
}};

// The cast to unsigned char matters because std::tolower is undefined for negative values, which
// bytes above 0x7F can be.
std::string lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

std::string actionKindWord(const std::string& pluginClass) {
    for (const auto& [word, name] : kKinds) {
        if (pluginClass == name) {
            return word;
        }
    }
    return pluginClass;
}

// "Type Text" is lowered to "type text" and gives "KeyboardShortcut". When nothing matches, the
// original spelling is returned, not the lowered copy, since class names are case-sensitive.
std::string actionKindClass(const std::string& word) {
    const std::string wanted = lower(word);
    for (const auto& [known, name] : kKinds) {
        if (wanted == known) {
            return name;
        }
    }
    return word;
}

}  // namespace orvex::readable
