/*
 * Holds the plug-in names as compile-time constants, so that a plug-in class and the code that
 * looks it up share one spelling. PausePlugin and AIActionPlugin take their pluginClass from here,
 * and the registry's table pairs each class's name with the function that makes it. The string is
 * what gets compared: renaming a constant changes no behaviour, while changing its text breaks the
 * match with actions that carry the old one.
 */
#pragma once

#include <string_view>

namespace orvex::plugin_class {

// The names under which actions refer to their plug-ins (Action::pluginClass); the registry in
// actions/ lists them in registration order with the class of each. They are exact and
// case-sensitive; "KeyboardShortcut" types text while "KeyShortcut" presses keys.
inline constexpr std::string_view typeText = "KeyboardShortcut";
inline constexpr std::string_view keyShortcut = "KeyShortcut";
inline constexpr std::string_view appleScript = "AppleScriptShortcut";
inline constexpr std::string_view application = "ApplicationShortcut";
inline constexpr std::string_view clipboard = "ClipboardShortcut";
// The constant and its text can differ by more than the suffix: the text here has no "Shell", so a
// name can't be worked out from its constant.
inline constexpr std::string_view shellCommand = "CommandShortcut";
inline constexpr std::string_view document = "DocumentShortcut";
inline constexpr std::string_view finderWindow = "FinderWindowShortcut";
inline constexpr std::string_view folder = "FolderShortcut";
inline constexpr std::string_view interface = "InterfaceShortcut";
inline constexpr std::string_view menu = "MenuShortcut";
inline constexpr std::string_view message = "MessageShortcut";
inline constexpr std::string_view mouse = "MouseShortcut";
inline constexpr std::string_view network = "NetworkShortcut";
inline constexpr std::string_view pause = "PauseShortcut";
inline constexpr std::string_view preference = "PreferenceShortcut";
inline constexpr std::string_view sound = "SoundShortcut";
inline constexpr std::string_view system = "SystemShortcut";
inline constexpr std::string_view url = "URLShortcut";
inline constexpr std::string_view window = "WindowShortcut";
inline constexpr std::string_view print = "PrintShortcut";
// From here to speech the texts end in "Action", where those above end in "Shortcut".
inline constexpr std::string_view shortcutsApp = "ShortcutsAppAction";
inline constexpr std::string_view webAPI = "WebAPIAction";
inline constexpr std::string_view aiAction = "AIAction";
inline constexpr std::string_view focusMode = "FocusModeAction";
inline constexpr std::string_view textTransform = "TextTransformAction";
inline constexpr std::string_view fileOperation = "FileOperationAction";
inline constexpr std::string_view conditional = "ConditionalAction";
inline constexpr std::string_view javaScript = "JavaScriptAction";
inline constexpr std::string_view speech = "SpeechAction";
// Returns to the "Shortcut" ending; a lookup for "OrvexAction" would find nothing.
inline constexpr std::string_view orvexControl = "OrvexShortcut";

}  // namespace orvex::plugin_class
