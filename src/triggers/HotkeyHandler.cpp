/*
 * Carries a key event from the policy check through the index's decision to its effects on timers,
 * launchers and the stroke buffer. The index only decides; the steps it returns are run here in
 * order, and some start timers that later call back into the press state and the launcher
 * callback. The buffer belongs to the manager and is read afresh for each event, so an expired one
 * has to be emptied before the index sees it.
 */
#include "triggers/HotkeyHandler.h"

#include "triggers/HotkeyManager.h"

namespace orvex {

namespace {

void cancelAll(std::map<EntityID, TimerHandle>& timers) {
    for (auto& [id, timer] : timers) {
        timer.cancel();
    }
    timers.clear();
}

// An id without a timer is left alone. The entry is erased as well as cancelled, because the
// emplace calls that follow in the start methods would not overwrite an existing one.
void cancelOne(std::map<EntityID, TimerHandle>& timers, EntityID id) {
    if (auto found = timers.find(id); found != timers.end()) {
        found->second.cancel();
        timers.erase(found);
    }
}

}  // namespace

// The loop and the manager are kept by reference, so both must stay alive while the handler uses
// them.
HotkeyHandler::HotkeyHandler(RunLoop& loop, HotkeyManager& manager, FireLauncher fireLauncher)
    : loop_(loop), manager_(manager), fireLauncher_(std::move(fireLauncher)) {}

HotkeyHandler::~HotkeyHandler() {
    // The timers' closures point at this handler; none may run once it is gone.
    cancelAll(hotkeyRepeatTimers_);
    cancelAll(holdTimers_);
}

bool HotkeyHandler::handleHotkey(const ContextHotkeyPolicy& policy, int64_t keycode, uint64_t flags,
                                 bool isKeyUp, bool isAutorepeat) {
    if (policy.shouldBlockHotkey(keycode, flags)) {
        return false;
    }
    // Expiry is noticed here, at the next event, and must come before the index reads the buffer.
    // With a pause of 0.5 s, a stroke typed 0.8 s later starts afresh instead of continuing the
    // old sequence.
    if (manager_.isSequenceTimedOut()) {
        manager_.resetSequence();
    }
    return isKeyUp ? handleHotkeyUp(keycode, flags)
                   : handleHotkeyDown(keycode, flags, isAutorepeat);
}

bool HotkeyHandler::handleHotkeyDown(int64_t keycode, uint64_t flags, bool isAutorepeat) {
    return carryOut(index_.keyDown(manager_.currentSequence(), {keycode, flags}, isAutorepeat));
}

bool HotkeyHandler::handleHotkeyUp(int64_t keycode, uint64_t flags) {
    // Only a release needs the press state: it tells the index which holds have fired and which
    // taps were deferred.
    return carryOut(index_.keyUp(manager_.currentSequence(), {keycode, flags}, press_));
}

bool HotkeyHandler::carryOut(const HotkeyDecision& decision) {
    for (const HotkeyStep& step : decision.steps) {
        carryOut(step);
    }
    return decision.swallow;
}

void HotkeyHandler::carryOut(const HotkeyStep& step) {
    using namespace hotkey;
    // The press state takes its own steps first and the chain below covers the rest. A new step
    // type needs a branch in one of the two, since an unmatched step falls through without effect.
    if (press_.apply(step)) {
        return;
    }
    if (std::holds_alternative<ResetSequence>(step)) {
        manager_.resetSequence();
    } else if (const auto* append = std::get_if<AppendStroke>(&step)) {
        manager_.appendSequenceStroke(append->stroke, append->pause);
    } else if (const auto* record = std::get_if<RecordKeyPress>(&step)) {
        manager_.recordKeyPress(record->keycode);
    } else if (const auto* fire = std::get_if<Fire>(&step)) {
        fireLauncher_(fire->launcherID);
    } else if (const auto* repeat = std::get_if<StartRepeat>(&step)) {
        startRepeatTimer(repeat->launcherID, repeat->repeatDelay);
    } else if (const auto* stop = std::get_if<StopRepeat>(&step)) {
        stopRepeatTimers(std::span(&stop->launcherID, 1));
    } else if (const auto* hold = std::get_if<StartHold>(&step)) {
        startHoldTimer(*hold);
    } else if (std::holds_alternative<CancelHoldTimers>(step)) {
        cancelHoldTimers();
    }
}

void HotkeyHandler::startHoldTimer(const hotkey::StartHold& hold) {
    cancelOne(holdTimers_, hold.launcherID);
    // The closure copies the id and kind because the step it came from is gone by the time the
    // timer runs.
    holdTimers_.emplace(hold.launcherID,
                        loop_.asyncAfter(durationFromSeconds(hold.seconds),
                                         [this, id = hold.launcherID, kind = hold.kind] {
                                             // Recorded before firing, so the press state already
                                             // shows the hold while the launcher callback runs.
                                             press_.holdFired(id, kind);
                                             fireLauncher_(id);
                                         }));
}

void HotkeyHandler::cancelHoldTimers() {
    // Also drops the handles of holds that have already fired, which until now kept
    // awaitingRelease true.
    cancelAll(holdTimers_);
}

void HotkeyHandler::startRepeatTimer(EntityID launcherID, std::optional<float> repeatDelay) {
    cancelOne(hotkeyRepeatTimers_, launcherID);
    // Written so that a delay that is no number at all starts nothing either.
    if (repeatDelay && !(*repeatDelay > 0)) {
        return;
    }
    // An unset delay skips the check above and becomes 0.5 s here.
    const Duration interval = durationFromSeconds(repeatDelay.value_or(defaultRepeatDelay));
    hotkeyRepeatTimers_.emplace(launcherID, loop_.scheduleRepeating(interval, [this, launcherID] {
        fireLauncher_(launcherID);
    }));
}

void HotkeyHandler::stopRepeatTimers(std::span<const EntityID> launcherIDs) {
    for (EntityID id : launcherIDs) {
        cancelOne(hotkeyRepeatTimers_, id);
    }
}

// Blocked hotkeys give an empty list, never a null pointer.
std::shared_ptr<const std::vector<KeyStroke>> HotkeyHandler::firstStrokes(
    const ContextHotkeyPolicy& policy, bool pressesAlone) const {
    auto strokes = std::make_shared<std::vector<KeyStroke>>();
    if (policy.suppressAllHotkeys) {
        return strokes;
    }
    const auto& candidates = pressesAlone ? index_.pressAloneFirstStrokes() : index_.firstStrokes();
    strokes->reserve(candidates.size());
    for (const HotkeyStroke& stroke : candidates) {
        if (!policy.shouldBlockHotkey(stroke.keycode, stroke.modifiers)) {
            strokes->push_back({stroke.keycode, stroke.modifiers});
        }
    }
    return strokes;
}

SwallowableStrokes HotkeyHandler::swallowableStrokes(
    std::shared_ptr<const std::vector<KeyStroke>> firstStrokes,
    const ContextHotkeyPolicy& policy) const {
    SwallowableStrokes strokes;
    strokes.firstStrokes = std::move(firstStrokes);
    // An expired buffer is only passed over here; emptying it is left to the next handleHotkey.
    if (!manager_.currentSequence().empty() && !manager_.isSequenceTimedOut()) {
        for (const HotkeyStroke& stroke : index_.continuations(manager_.currentSequence())) {
            if (!policy.shouldBlockHotkey(stroke.keycode, stroke.modifiers)) {
                strokes.continuations.push_back({stroke.keycode, stroke.modifiers});
            }
        }
    }
    // A hold timer stays in the map after firing, so the release is still awaited once the hold
    // has run, until the hold timers are cancelled.
    strokes.awaitingRelease = press_.deferredTapSessionKey.has_value() || !holdTimers_.empty();
    return strokes;
}

// The index is kept, so key events can be handled again afterwards without another rebuild.
void HotkeyHandler::reset() {
    cancelAll(hotkeyRepeatTimers_);
    cancelAll(holdTimers_);
    press_.clear();
    manager_.resetSequence();
}

}  // namespace orvex
