#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/AnyCodable.h"
#include "model/EntityID.h"

namespace orvex {

// When a context is active. Unknown raw numbers are kept; the engine treats 4 and above as
// "not running".
enum class ContextCondition : int32_t {
    always = 0,
    applicationFrontmost = 1,
    applicationNotFrontmost = 2,
    applicationRunning = 3,
    applicationNotRunning = 4,
};

enum class ContextRuleKind : uint8_t {
    general = 0,
    // Switches hotkeys off while the context is active: all of them, or, when key specific,
    // the one combination held in the rule's parameters.
    hotkeyExclusion = 1,
};

struct ContextRule {
    ContextRuleKind kind = ContextRuleKind::general;
    bool isEnabled = true;
    bool keySpecific = false;
    std::optional<Parameters> params{};

    bool operator==(const ContextRule&) const = default;
};

// A condition on the desktop under which shortcuts, menus and palettes are live.
struct Context {
    EntityID id = 0;
    std::string name{};
    ContextCondition condition = ContextCondition::always;
    // The application the condition looks at; empty means none.
    std::string applicationPath{};
    std::vector<ContextRule> rules{};
    std::string editorRect{};

    bool operator==(const Context&) const = default;
};

}  // namespace orvex
