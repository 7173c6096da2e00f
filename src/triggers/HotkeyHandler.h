#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "base/RunLoop.h"
#include "model/EntityID.h"
#include "model/Launcher.h"
#include "platform/KeyboardTap.h"
#include "triggers/ContextHotkeyPolicy.h"
#include "triggers/HotkeyDecision.h"
#include "triggers/HotkeyIndex.h"
#include "triggers/HotkeyPressState.h"

namespace orvex {

class HotkeyManager;

// The hotkey handler's machinery around the pure decisions: for each key event from the manager's
// tap it asks the context policy first, forgets a stroke buffer whose pause ran out, lets the
// index decide over the document's hotkey launchers, and carries the decision out, owning the
// hold and repeat timers on the run loop and the state of the key being held. Launchers fire
// through the callback it was given; the engine gives fireShortcutsForLauncher.
//
// Lives on the main thread, with the manager it reads the stroke buffer of and the loop its timers
// run on; nothing here may be called from another thread. Its timers die with it, so a timer never
// reaches an owner that is gone.
class HotkeyHandler {
  public:
    using FireLauncher = std::function<void(EntityID launcherID)>;

    // Seconds between two firings of a repeating hotkey that has no delay of its own.
    static constexpr double defaultRepeatDelay = 0.5;

    HotkeyHandler(RunLoop& loop, HotkeyManager& manager, FireLauncher fireLauncher);
    ~HotkeyHandler();
    HotkeyHandler(const HotkeyHandler&) = delete;
    HotkeyHandler& operator=(const HotkeyHandler&) = delete;

    // Takes the hotkey launchers of a newly published document.
    void rebuild(const std::vector<Launcher>& launchers) { index_.rebuild(launchers); }

    // One key event with its raw flags; true swallows it. A key the policy blocks passes untouched
    // and changes nothing, on its release as on its press.
    bool handleHotkey(const ContextHotkeyPolicy& policy, int64_t keycode, uint64_t flags,
                      bool isKeyUp, bool isAutorepeat);
    bool handleHotkeyDown(int64_t keycode, uint64_t flags, bool isAutorepeat);
    bool handleHotkeyUp(int64_t keycode, uint64_t flags);

    void cancelHoldTimers();
    // Replaces the launcher's repeat timer: a tick every `repeatDelay` seconds (the default when
    // unset) that fires it again, the first one interval from now; a delay of 0 or less only stops
    // the old timer.
    void startRepeatTimer(EntityID launcherID, std::optional<float> repeatDelay);
    void stopRepeatTimers(std::span<const EntityID> launcherIDs);
    // What stopping the engine does to the hotkey state: every timer cancelled, the held key
    // forgotten and the manager's stroke buffer emptied.
    void reset();

    // The first strokes of the hotkeys the policy leaves live; with `pressesAlone` (a keyboard
    // that reports presses alone), only of those a press fires, so that no chord is taken from
    // applications for a hotkey that can never fire. Costs a pass over the document's hotkeys,
    // so the engine computes it when the document or the policy changes.
    std::shared_ptr<const std::vector<KeyStroke>> firstStrokes(const ContextHotkeyPolicy& policy,
                                                               bool pressesAlone = false) const;
    // What the keyboard tap may take now: `firstStrokes` with the live continuations of the
    // manager's stroke buffer (none once its pause ran out), and whether a hold or a deferred tap
    // waits on the held key. Cheap while no sequence is under way.
    SwallowableStrokes swallowableStrokes(
        std::shared_ptr<const std::vector<KeyStroke>> firstStrokes,
        const ContextHotkeyPolicy& policy) const;

    const HotkeyPressState& pressState() const { return press_; }
    const std::map<EntityID, TimerHandle>& hotkeyRepeatTimers() const {
        return hotkeyRepeatTimers_;
    }
    const std::map<EntityID, TimerHandle>& holdTimers() const { return holdTimers_; }

  private:
    bool carryOut(const HotkeyDecision& decision);
    void carryOut(const HotkeyStep& step);
    void startHoldTimer(const hotkey::StartHold& hold);

    RunLoop& loop_;
    HotkeyManager& manager_;
    FireLauncher fireLauncher_;
    HotkeyIndex index_;
    HotkeyPressState press_;
    std::map<EntityID, TimerHandle> hotkeyRepeatTimers_;
    // A hold timer stays here after firing, until the next cancelHoldTimers().
    std::map<EntityID, TimerHandle> holdTimers_;
};

}  // namespace orvex
