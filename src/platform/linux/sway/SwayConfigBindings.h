#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/KeyboardTap.h"
#include "platform/linux/sway/SwayKeymap.h"

namespace orvex::sway {

// A key binding of the user's own sway configuration, in its default mode.
struct ConfigBinding {
    // The KeyFlags bits of its modifiers (Mod2, Mod3 and Mod5 have none and make it match no
    // stroke).
    uint64_t flags = 0;
    bool hasOtherModifiers = false;
    // bindcode: the key code; bindsym: the key symbol's name as written ("Return", "d").
    std::optional<unsigned> keycode;
    std::string keysymName;
};

// The key bindings of the default mode in a sway configuration's text: "bindsym" and
// "bindcode" lines and blocks, with "set $name value" variables expanded, comments and line
// continuations honoured; bindings inside "mode" blocks, mouse buttons and bindings by switch or
// gesture are left out. Pure.
std::vector<ConfigBinding> parseConfigBindings(std::string_view config);

// Which engine strokes a configuration's bindings already take: sway would run the user's
// command for them, and a runtime binding would silently replace it. Key symbols are resolved
// with `keymap`, which must outlive the index.
class ConfigBindingIndex {
  public:
    ConfigBindingIndex(std::vector<ConfigBinding> bindings, const SwayKeymap& keymap);

    bool takes(const KeyStroke& stroke) const;

  private:
    std::vector<ConfigBinding> bindings_;
    const SwayKeymap& keymap_;
};

}  // namespace orvex::sway
