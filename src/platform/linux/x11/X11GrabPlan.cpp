/*
 * Expands key strokes into the exact keycode and modifier pairs to grab, and compares two such
 * plans to find the cheaper way from one to the other. The ordered map behind both makes lookup by
 * grab direct and keeps each grab unique.
 */
#include "platform/linux/x11/X11GrabPlan.h"

#include "platform/KeyEvent.h"
#include "platform/linux/x11/X11KeyMap.h"

namespace orvex::x11 {

X11GrabPlan::X11GrabPlan(const std::vector<KeyStroke>& strokes) {
    for (const KeyStroke& stroke : strokes) {
        const auto keycode = xKeycodeOf(stroke.keyCode);
        if (!keycode) {
            continue;
        }
        const uint64_t modifiers = stroke.modifiers & KeyFlags::modifierMask;
        const unsigned base = xModifiersOf(modifiers);
        const bool namesCapsLock = (modifiers & KeyFlags::capsLock) != 0;
        // A stroke without Caps Lock goes through four lock combinations, one with it through two.
        // If two strokes yield the same grab, emplace keeps the first.
        for (const unsigned numLock : {0u, kNumLockMask}) {
            for (const unsigned capsLock : {0u, kCapsLockMask}) {
                if (namesCapsLock && capsLock != 0) {
                    continue;
                }
                grabs_.emplace(KeyGrab{*keycode, base | numLock | capsLock},
                               KeyStroke{stroke.keyCode, modifiers});
            }
        }
    }
}

// The pointer leads into this plan's map, so it must not outlive the plan or an assignment to it.
const KeyStroke* X11GrabPlan::strokeOf(const KeyGrab& grab) const {
    const auto found = grabs_.find(grab);
    return found == grabs_.end() ? nullptr : &found->second;
}

X11GrabPlan::Change X11GrabPlan::changeFrom(const X11GrabPlan& before) const {
    Change change;
    for (const auto& [grab, stroke] : before.grabs_) {
        if (grabs_.count(grab) == 0) {
            change.release.push_back(grab);
        }
    }
    for (const auto& [grab, stroke] : grabs_) {
        if (before.grabs_.count(grab) == 0) {
            change.add.push_back(grab);
        }
    }
    // Releasing R of R + K grabs one by one walks about R * (K + R / 2) grabs, and the K kept
    // ones cost K * K / 2 to take again from nothing: starting over wins once R passes 0.41 K.
    const size_t kept = before.grabs_.size() - change.release.size();
    // This is R > 0.4 K in whole numbers. Of 10 grabs, releasing 3 keeps 7, and 15 > 14 starts
    // over; releasing 2 gives 10 against 16 and stays one by one.
    if (5 * change.release.size() > 2 * kept) {
        change.releaseAll = true;
        change.release.clear();
        change.add = allGrabs();
    }
    return change;
}

std::vector<KeyGrab> X11GrabPlan::allGrabs() const {
    std::vector<KeyGrab> all;
    all.reserve(grabs_.size());
    for (const auto& [grab, stroke] : grabs_) {
        all.push_back(grab);
    }
    return all;
}

}  // namespace orvex::x11
