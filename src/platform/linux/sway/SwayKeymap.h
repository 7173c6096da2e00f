#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvex::sway {

// The keyboard layout of the environment (XKB_DEFAULT_LAYOUT and its siblings, else "us"), read
// with xkbcommon: which key symbols a key code (X's, the evdev code plus 8) produces. sway binds
// and reports keys by symbol, since every virtual keyboard (an on-screen one, a remote desktop,
// wtype) brings a keymap of its own in which key codes mean other keys.
class SwayKeymap {
  public:
    SwayKeymap();
    ~SwayKeymap();
    SwayKeymap(const SwayKeymap&) = delete;
    SwayKeymap& operator=(const SwayKeymap&) = delete;

    // The name of the symbol the key types without modifiers ("k", "Return", "F5"); nothing for
    // a key the layout leaves empty.
    std::optional<std::string> symbolName(unsigned keycode) const;
    // Whether the key types the named symbol at any level ("q" and "Q" alike), the way sway
    // matches a binding by symbol.
    bool produces(unsigned keycode, const std::string& symbolName) const;
    // The keys that type something or act (letters, digits, Return, F5...), one for each symbol:
    // every key of the layout but the modifiers and locks.
    std::vector<unsigned> typingKeys() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace orvex::sway
