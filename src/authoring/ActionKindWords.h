#pragma once

#include <string>

namespace orvex::readable {

// Action kinds in words, as docs/actions.md heads them ("type text" for KeyboardShortcut,
// "application" for ApplicationShortcut). A kind without a word keeps its class name.
std::string actionKindWord(const std::string& pluginClass);
// The class a word names (in any letter case), or the text itself, taken as a class name.
std::string actionKindClass(const std::string& word);

}  // namespace orvex::readable
