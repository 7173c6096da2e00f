#pragma once

#include <cstdint>
#include <map>
#include <mutex>

namespace orvex::x11 {

// The keys the engine itself sent and the tap has not seen come back yet. The synthesizer enters
// each key before sending it; the tap takes the entry off when the key arrives, and does not fire
// hotkeys for it. A key sent by another program through the same XTest device finds no entry and
// counts as the user's. Safe from any thread.
class X11SentKeys {
  public:
    void expect(unsigned keycode, bool down) {
        std::lock_guard lock(mutex_);
        ++pending_[key(keycode, down)];
    }
    // True, consuming the entry, when the key is one the engine sent.
    bool take(unsigned keycode, bool down) {
        std::lock_guard lock(mutex_);
        const auto found = pending_.find(key(keycode, down));
        if (found == pending_.end()) {
            return false;
        }
        if (--found->second == 0) {
            pending_.erase(found);
        }
        return true;
    }
    // Forgets everything, when the connection that would have reported the keys is gone.
    void clear() {
        std::lock_guard lock(mutex_);
        pending_.clear();
    }

  private:
    static uint32_t key(unsigned keycode, bool down) { return (keycode << 1) | (down ? 1u : 0u); }

    std::mutex mutex_;
    std::map<uint32_t, int> pending_;
};

}  // namespace orvex::x11
