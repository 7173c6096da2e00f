/*
 * Turns hotkey steps and whole decisions into short readable text. The overload for a decision
 * joins the texts that the overload for a step gives, so both show a step the same way. Neither
 * changes anything.
 */
#include "triggers/HotkeyDecision.h"

#include <fmt/format.h>

#include "base/Overloaded.h"

namespace orvex {

std::string describe(const HotkeyStep& step) {
    using namespace hotkey;
    // There is no catch-all lambda, so a new alternative in HotkeyStep stops this from compiling
    // until it gets a text of its own.
    return std::visit(
        Overloaded{
            [](const ResetSequence&) { return std::string("ResetSequence"); },
            [](const AppendStroke& s) {
                return fmt::format("AppendStroke {} {:#x} pause={}s", s.stroke.keycode,
                                   s.stroke.modifiers, s.pause);
            },
            [](const RecordKeyPress& s) { return fmt::format("RecordKeyPress {}", s.keycode); },
            [](const Fire& s) { return fmt::format("Fire {}", s.launcherID); },
            [](const StartRepeat& s) {
                // Tests whether a delay is present, not its value: a delay of 0 prints
                // "StartRepeat 3 0s" and an unset one "StartRepeat 3". The two differ in effect,
                // since 0 only stops the old timer while unset means the default delay.
                return s.repeatDelay
                           ? fmt::format("StartRepeat {} {}s", s.launcherID, *s.repeatDelay)
                           : fmt::format("StartRepeat {}", s.launcherID);
            },
            [](const StopRepeat& s) { return fmt::format("StopRepeat {}", s.launcherID); },
            [](const StartHold& s) {
                return fmt::format(
                    "StartHold {} {}s {}", s.launcherID, s.seconds,
                    s.kind == HoldKind::withDeferredTaps ? "withDeferredTaps" : "alone");
            },
            [](const CancelHoldTimers&) { return std::string("CancelHoldTimers"); },
            [](const ClearHoldFired&) { return std::string("ClearHoldFired"); },
            [](const DeferTap& s) {
                return fmt::format("DeferTap {} key={}", s.launcherID, s.sessionKey);
            },
            [](const ClearDeferredTaps&) { return std::string("ClearDeferredTaps"); },
        },
        step);
}

std::string describe(const HotkeyDecision& decision) {
    std::string text = decision.swallow ? "swallow [" : "pass [";
    for (size_t i = 0; i < decision.steps.size(); ++i) {
        // The separator goes before every step but the first, giving "swallow [Fire 3, StopRepeat
        // 3]", or "pass []" without steps.
        text += (i ? ", " : "") + describe(decision.steps[i]);
    }
    return text + "]";
}

}  // namespace orvex
