// The nesting check that guards every reader of outside JSON: a text it lets through must parse
// (or be refused) without trouble, and its verdict must match the parsed value's real depth.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/JsonInput.h"

namespace {

std::size_t depth(const nlohmann::json& value) {
    std::size_t deepest = 0;
    if (value.is_structured()) {
        for (const auto& member : value) {
            deepest = std::max(deepest, depth(member));
        }
        return deepest + 1;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace orvex;
    if (size == 0) {
        return 0;
    }
    // The first byte chooses a small limit so that both verdicts are reached often.
    const std::size_t limit = data[0] % 16;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool deeper = jsonNestsDeeperThan(text, limit);
    const nlohmann::json parsed = parseOutsideJson(text, limit);
    if (!parsed.is_discarded() && (deeper || depth(parsed) > limit)) {
        std::abort();
    }
    if (parsed.is_discarded() && !deeper && nlohmann::json::accept(text)) {
        std::abort();
    }
    return 0;
}
