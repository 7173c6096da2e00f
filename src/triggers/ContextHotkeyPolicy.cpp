#include "triggers/ContextHotkeyPolicy.h"

#include <array>
#include <string_view>

#include "platform/KeyEvent.h"

namespace orvex {

namespace {

// Editors over the years wrote the combination under each of these keys, misspellings included;
// the first one that holds a usable number wins.
constexpr std::array<std::string_view, 3> comboKeys = {"ruleexcludekeycode", "ruleExlcudeKKeycode",
                                                       "RuleExcludeKeycode"};

std::optional<int64_t> suppressedCombo(const Parameters& params) {
    for (std::string_view key : comboKeys) {
        auto found = params.find(std::string(key));
        if (found == params.end()) {
            continue;
        }
        // A zero is what an editor leaves behind when no combination was recorded, so it counts
        // as absent rather than as the key code 0 without modifiers.
        if (auto value = found->second.intValue(); value && *value != 0) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace

ContextHotkeyPolicy ContextHotkeyPolicy::compute(const std::vector<Context>& contexts) {
    ContextHotkeyPolicy policy;
    for (const Context& context : contexts) {
        for (const ContextRule& rule : context.rules) {
            if (rule.kind != ContextRuleKind::hotkeyExclusion) {
                continue;
            }
            if (!rule.keySpecific) {
                policy.suppressAllHotkeys = true;
                continue;
            }
            if (!rule.params || rule.params->empty()) {
                continue;
            }
            if (auto combo = suppressedCombo(*rule.params)) {
                policy.suppressedCombos.insert(*combo);
            }
        }
    }
    return policy;
}

bool ContextHotkeyPolicy::shouldBlockHotkey(int64_t keycode, uint64_t modifiers) const {
    if (suppressAllHotkeys) {
        return true;
    }
    if (suppressedCombos.empty()) {
        return false;
    }
    const auto combo = static_cast<int64_t>(modifiers & KeyFlags::modifierMask) | keycode;
    return suppressedCombos.contains(combo);
}

}  // namespace orvex
