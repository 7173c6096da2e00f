#include "triggers/HotkeyMatcher.h"

#include <fmt/format.h>

#include <algorithm>

#include "platform/KeyEvent.h"

namespace orvex::HotkeyMatcher {

namespace {

bool startsWith(const std::vector<HotkeyStroke>& strokes, const std::vector<HotkeyStroke>& prefix) {
    return strokes.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), strokes.begin(), sameStroke);
}

const HotkeyTrigger* hotkeyOf(const Launcher& launcher) {
    return std::get_if<HotkeyTrigger>(&launcher.trigger);
}

bool isHold(const Candidate& candidate) {
    return candidate.holdDuration && *candidate.holdDuration > 0;
}

}  // namespace

bool sameStroke(const HotkeyStroke& a, const HotkeyStroke& b) {
    return a.keycode == b.keycode && ((a.modifiers ^ b.modifiers) & KeyFlags::modifierMask) == 0;
}

double sequencePause(const HotkeyTrigger& trigger) {
    return trigger.sequenceTimeout > 0 ? trigger.sequenceTimeout : hotkey::kDefaultSequencePause;
}

HotkeyDecision keyDown(const std::vector<Launcher>& launchers,
                       const std::vector<HotkeyStroke>& buffer, HotkeyStroke stroke,
                       bool isAutorepeat) {
    std::vector<HotkeyStroke> typed = buffer;
    typed.push_back(stroke);

    // The buffer waits as long as the most patient of the sequences the strokes begin or complete.
    double pause = 0;
    for (const Launcher& launcher : launchers) {
        const HotkeyTrigger* trigger = hotkeyOf(launcher);
        if (trigger) {
            const auto strokes = trigger->allStrokes();
            if (strokes.size() >= 2 && startsWith(strokes, typed)) {
                pause = std::max(pause, sequencePause(*trigger));
            }
        }
    }

    // Sequences that fire on the key down: complete ones fire, longer ones keep the buffer.
    std::vector<EntityID> fullMatches;
    bool continuesSequence = false;
    for (const Launcher& launcher : launchers) {
        const HotkeyTrigger* trigger = hotkeyOf(launcher);
        if (!trigger || trigger->releaseOnly) {
            continue;
        }
        const auto strokes = trigger->allStrokes();
        if (strokes.size() < 2 || !startsWith(strokes, typed)) {
            continue;
        }
        if (strokes.size() == typed.size()) {
            fullMatches.push_back(launcher.id);
        } else {
            continuesSequence = true;
        }
    }

    // A sequence that fires on release takes the key over from every other launcher: the first
    // one, in stored order, that the typed strokes begin or complete.
    for (const Launcher& launcher : launchers) {
        const HotkeyTrigger* trigger = hotkeyOf(launcher);
        if (!trigger || !trigger->releaseOnly) {
            continue;
        }
        const auto strokes = trigger->allStrokes();
        if (strokes.size() < 2 || !startsWith(strokes, typed)) {
            continue;
        }
        if (strokes.size() > typed.size()) {
            return {{hotkey::AppendStroke{stroke, pause}}, true};
        }
        // The buffer holds the whole sequence so that the key up finds it complete.
        HotkeyDecision decision{{hotkey::ResetSequence{}}, true};
        for (const HotkeyStroke& typedStroke : typed) {
            decision.steps.emplace_back(hotkey::AppendStroke{typedStroke, pause});
        }
        return decision;
    }

    if (!fullMatches.empty()) {
        HotkeyDecision decision{{hotkey::ResetSequence{}}, true};
        for (EntityID id : fullMatches) {
            decision.steps.emplace_back(hotkey::Fire{id});
        }
        return decision;
    }
    if (continuesSequence) {
        return {{hotkey::AppendStroke{stroke, pause}}, true};
    }
    if (!buffer.empty()) {
        // The key continued no sequence: it counts as the first key of whatever it starts.
        HotkeyDecision fresh = keyDown(launchers, {}, stroke, isAutorepeat);
        HotkeyDecision decision{{hotkey::ResetSequence{}}, fresh.swallow};
        decision.steps.insert(decision.steps.end(), fresh.steps.begin(), fresh.steps.end());
        return decision;
    }

    std::vector<Candidate> singles;
    for (const Launcher& launcher : launchers) {
        const HotkeyTrigger* trigger = hotkeyOf(launcher);
        if (!trigger || trigger->releaseOnly) {
            continue;
        }
        const auto strokes = trigger->allStrokes();
        if (strokes.size() == 1 && sameStroke(strokes.front(), stroke)) {
            singles.push_back(
                {launcher.id, trigger->holdDuration, trigger->repeatEnabled, trigger->repeatDelay});
        }
    }
    return singleStrokeDecision(stroke, singles, isAutorepeat);
}

HotkeyDecision singleStrokeDecision(HotkeyStroke stroke, std::span<const Candidate> launchers,
                                    bool isAutorepeat) {
    HotkeyDecision decision;
    const bool anyHold = std::any_of(launchers.begin(), launchers.end(), isHold);
    const bool anyTap = !std::all_of(launchers.begin(), launchers.end(), isHold);
    const std::string sessionKey = std::to_string(stroke.keycode);

    if (anyHold && isAutorepeat) {
        // The keyboard repeats a held key long before most holds are due; restarting the hold
        // timers on each repeat would keep them from ever firing. The first key down already
        // started them and set the taps aside, so a repeat only keeps the key from applications.
    } else if (anyHold && anyTap) {
        // The taps wait for the release, so that holding the key fires the hold without a tap
        // coming first.
        decision.steps = {hotkey::CancelHoldTimers{}, hotkey::ClearHoldFired{},
                          hotkey::ClearDeferredTaps{}};
        for (const Candidate& tap : launchers) {
            if (!isHold(tap)) {
                decision.steps.emplace_back(hotkey::DeferTap{tap.id, sessionKey});
            }
        }
        for (const Candidate& hold : launchers) {
            if (isHold(hold)) {
                decision.steps.emplace_back(hotkey::StartHold{hold.id, *hold.holdDuration,
                                                              hotkey::HoldKind::withDeferredTaps});
            }
        }
    } else if (anyHold) {
        for (const Candidate& hold : launchers) {
            decision.steps.emplace_back(
                hotkey::StartHold{hold.id, *hold.holdDuration, hotkey::HoldKind::alone});
        }
    } else {
        // A chord that does not repeat fires when its key is released; a bare key, or a hotkey
        // that repeats while held, fires at once.
        const bool modifierHeld = (stroke.modifiers & KeyFlags::modifierMask) != 0;
        for (const Candidate& tap : launchers) {
            if (!modifierHeld || tap.repeatEnabled) {
                decision.steps.emplace_back(hotkey::Fire{tap.id});
                if (tap.repeatEnabled) {
                    decision.steps.emplace_back(hotkey::StartRepeat{tap.id, tap.repeatDelay});
                }
            } else {
                decision.steps.emplace_back(hotkey::DeferTap{tap.id, sessionKey});
            }
        }
    }
    decision.steps.emplace_back(hotkey::RecordKeyPress{stroke.keycode});
    decision.swallow = !launchers.empty();
    return decision;
}

HotkeyDecision keyUp(const std::vector<Launcher>& launchers,
                     const std::vector<HotkeyStroke>& buffer, HotkeyStroke stroke,
                     const HotkeyPressState& state) {
    std::vector<EntityID> repeats;
    std::vector<EntityID> releases;
    for (const Launcher& launcher : launchers) {
        const HotkeyTrigger* trigger = hotkeyOf(launcher);
        if (!trigger) {
            continue;
        }
        // Repeats end with the release of their key, whatever modifiers are held by then.
        if (trigger->repeatEnabled && trigger->keycode == stroke.keycode) {
            repeats.push_back(launcher.id);
        }
        if (!trigger->releaseOnly) {
            continue;
        }
        const auto strokes = trigger->allStrokes();
        const bool matches = strokes.size() == 1
                                 ? sameStroke(strokes.front(), stroke)
                                 : strokes.size() == buffer.size() && startsWith(strokes, buffer);
        if (matches) {
            releases.push_back(launcher.id);
        }
    }
    return keyUpDecision(stroke, state, repeats, releases);
}

HotkeyDecision keyUpDecision(HotkeyStroke stroke, const HotkeyPressState& state,
                             std::span<const EntityID> repeatLaunchers,
                             std::span<const EntityID> releaseMatches) {
    HotkeyDecision decision{{hotkey::CancelHoldTimers{}}, false};
    if (state.deferredTapSessionKey == std::to_string(stroke.keycode)) {
        for (EntityID id : state.deferredTapLauncherIDs) {
            if (!state.holdFiredLauncherIDs.contains(id)) {
                decision.steps.emplace_back(hotkey::Fire{id});
                decision.swallow = true;
            }
        }
        decision.steps.emplace_back(hotkey::ClearDeferredTaps{});
    }
    decision.steps.emplace_back(hotkey::ClearHoldFired{});
    for (EntityID id : repeatLaunchers) {
        decision.steps.emplace_back(hotkey::StopRepeat{id});
    }
    if (!releaseMatches.empty()) {
        decision.steps.emplace_back(hotkey::ResetSequence{});
        for (EntityID id : releaseMatches) {
            decision.steps.emplace_back(hotkey::Fire{id});
        }
        decision.swallow = true;
    }
    return decision;
}

std::optional<std::string> debugLine(int64_t keycode, uint64_t modifiers, bool isKeyUp) {
    if (isKeyUp || (modifiers & KeyFlags::modifierMask) == 0) {
        return std::nullopt;
    }
    return fmt::format("handleHotkey: keycode={} modifiers=0x{:x} isKeyUp=false", keycode,
                       modifiers);
}

}  // namespace orvex::HotkeyMatcher
