#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvex::sway {

// The keymap of a virtual keyboard that can type any character: each key symbol it is asked for
// gets a key of its own, with that symbol at its only level, so no Shift or layout is involved.
// A symbol new to the keymap changes it, and the keyboard must send the new keymap before the
// key. Pure; one thread at a time.
class VirtualKeymap {
  public:
    // Key codes stay within what every client's XKB accepts (8 to 255).
    static constexpr size_t kCapacity = 247;

    struct Key {
        uint32_t code = 0;  // the evdev key code the keyboard's key request takes
        bool keymapChanged = false;
    };
    // The key that types `keysym`. When every key is taken, the keymap starts over.
    Key keyFor(uint32_t keysym);
    // The keymap in XKB's text format, as the keyboard sends it.
    std::string text() const;

  private:
    std::vector<uint32_t> keysyms_;
};

}  // namespace orvex::sway
