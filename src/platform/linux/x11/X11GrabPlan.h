#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/KeyboardTap.h"

namespace orvex::x11 {

// One passive key grab: an X key code with the exact modifier mask it is taken with.
struct KeyGrab {
    unsigned keycode = 0;
    unsigned modifiers = 0;
    auto operator<=>(const KeyGrab&) const = default;
};

// The passive grabs that take a set of strokes, each with the stroke it serves. X matches a grab
// on the exact modifier state, so every stroke is grabbed once per state of the locks that never
// change which hotkey a key is: Num Lock always, Caps Lock unless the stroke names it (with Caps
// Lock on, the key still reaches the engine, which decides by the flags). Strokes on keys no PC
// keyboard has take nothing. Pure; any thread.
class X11GrabPlan {
  public:
    X11GrabPlan() = default;
    explicit X11GrabPlan(const std::vector<KeyStroke>& strokes);

    const std::map<KeyGrab, KeyStroke>& grabs() const { return grabs_; }
    // The stroke a grab serves, or nothing for a grab the plan lacks.
    const KeyStroke* strokeOf(const KeyGrab& grab) const;

    // What moving from `before` to this plan takes: the grabs to release and those to add. The
    // server walks every grab of the window for each one taken or released, so a change that
    // releases a good part of the grabs costs least as one release of everything (`releaseAll`,
    // with `release` empty) followed by the whole plan in `add`.
    struct Change {
        bool releaseAll = false;
        std::vector<KeyGrab> release;
        std::vector<KeyGrab> add;
    };
    Change changeFrom(const X11GrabPlan& before) const;

    std::vector<KeyGrab> allGrabs() const;

  private:
    std::map<KeyGrab, KeyStroke> grabs_;
};

}  // namespace orvex::x11
