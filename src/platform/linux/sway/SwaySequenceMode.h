#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/KeyboardTap.h"

namespace orvex::sway {

class SwayKeymap;

// The runtime mode that holds a key sequence in sway once its first stroke is typed. sway shows
// a program no key that no binding takes, so the mode binds, besides the strokes that continue
// the sequence, every key of the layout with and without Shift: a key that breaks the sequence
// reaches the engine too, which then ends it. Keys with other modifiers that continue nothing go
// to the focused window while the sequence waits. The engine leaves the mode (`mode default`)
// when the sequence completes, breaks or times out.
//
// The mode's bindings are press bindings only (see modeBindCommand), so changing them between
// strokes is safe. This class decides the commands; the tap sends them. Main thread.
class SwaySequenceMode {
  public:
    static constexpr std::string_view kName = "orvex-sequence";

    explicit SwaySequenceMode(const SwayKeymap& keymap);

    // The commands that make sway wait for `continuations` (bind them and enter the mode) or,
    // when there are none, leave the mode. Assumes that sway carries them out.
    std::vector<std::string> update(const std::vector<KeyStroke>& continuations);
    // The commands that leave the mode and remove its bindings.
    std::vector<std::string> clear();
    // sway dropped the mode and its bindings (a reload, a new sway).
    void forget();

    bool isEntered() const { return entered_; }

  private:
    const SwayKeymap& keymap_;
    // Every key of the layout, bare and with Shift.
    std::vector<KeyStroke> everyKey_;
    std::set<std::pair<int64_t, uint64_t>> bound_;
    bool entered_ = false;
};

}  // namespace orvex::sway
