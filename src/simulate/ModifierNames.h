#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/KeyEvent.h"

namespace orvex::simulate {

// The names a script gives the modifier flags and the output prints beside the bits, in the
// order a user reads a combination ("shift", "command").
struct ModifierName {
    std::string_view name;
    uint64_t flag;
};
inline constexpr ModifierName kModifierNames[] = {
    {"capsLock", KeyFlags::capsLock}, {"shift", KeyFlags::shift},
    {"control", KeyFlags::control},   {"option", KeyFlags::option},
    {"command", KeyFlags::command},
};

std::optional<uint64_t> modifierFlag(std::string_view name);
// The names of the modifier bits set in `flags`; other bits have no name and are left out.
std::vector<std::string_view> modifierNames(uint64_t flags);

}  // namespace orvex::simulate
