#pragma once

#include <string>
#include <string_view>

#include "plugins/PluginClassNames.h"
#include "plugins/actions/DesktopActionPlugin.h"

namespace orvex {

// An action kind that belongs to another desktop and has no counterpart here. Every run fails
// with a message saying so, whatever its parameters, so that a shortcut brought from that desktop
// stops where it would do nothing instead of seeming to work.
class NotOnThisSystemPlugin : public DesktopActionPlugin {
  public:
    explicit NotOnThisSystemPlugin(std::string message) : message_(std::move(message)) {}

  protected:
    PluginResult perform(const ActionParameters&, const ActionContext&) override {
        return PluginResult::failure(message_);
    }

  private:
    std::string message_;
};

class AppleScriptPlugin final : public NotOnThisSystemPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::appleScript;
    AppleScriptPlugin()
        : NotOnThisSystemPlugin(
              "AppleScript is not available on this system; a shell command or JavaScript "
              "action can do the work instead") {}
};

class ShortcutsAppPlugin final : public NotOnThisSystemPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::shortcutsApp;
    ShortcutsAppPlugin()
        : NotOnThisSystemPlugin("The Shortcuts app is not available on this system") {}
};

class FocusModePlugin final : public NotOnThisSystemPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::focusMode;
    FocusModePlugin() : NotOnThisSystemPlugin("Focus modes are not available on this system") {}
};

}  // namespace orvex
