#include "simulate/ModifierNames.h"

namespace orvex::simulate {

std::optional<uint64_t> modifierFlag(std::string_view name) {
    for (const ModifierName& modifier : kModifierNames) {
        if (modifier.name == name) {
            return modifier.flag;
        }
    }
    return std::nullopt;
}

std::vector<std::string_view> modifierNames(uint64_t flags) {
    std::vector<std::string_view> names;
    for (const ModifierName& modifier : kModifierNames) {
        if ((flags & modifier.flag) != 0) {
            names.push_back(modifier.name);
        }
    }
    return names;
}

}  // namespace orvex::simulate
