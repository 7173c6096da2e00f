#pragma once

#include <cstdint>
#include <string>

namespace orvex {

// Identifies one entity of the document within its kind. Each kind counts on its own, so an
// action and a shortcut may share a number.
using EntityID = uint32_t;

// The decimal text of an identifier, as logs and links show it.
inline std::string description(EntityID id) {
    return std::to_string(id);
}

// The six kinds of entity a document holds, in the order the document stores them.
enum class EntityKind { action, shortcut, launcher, context, menu, palette };

}  // namespace orvex
