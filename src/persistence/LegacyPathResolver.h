#pragma once

#include <optional>
#include <string>

#include "persistence/PropertyList.h"

namespace orvex {

// Turns the earlier application's reference to an application into a path.
struct LegacyPathResolver {
    // The path text when it holds one; otherwise the file-reference blob, which was an opaque
    // handle of the earlier system's file manager and names nothing on this one, so it resolves
    // to none.
    static std::optional<std::string> resolveApplicationPath(const std::string* string,
                                                             const PlistValue::Data* fsRefData);
};

}  // namespace orvex
