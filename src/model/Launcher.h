#pragma once

#include <string>

#include "model/EntityID.h"
#include "model/TriggerType.h"

namespace orvex {

// Something that fires the shortcuts referring to it.
struct Launcher {
    EntityID id = 0;
    std::string name{};
    TriggerType trigger{};
    // Where the editor placed the launcher, in the editor's own notation.
    std::string editorRect{};

    bool operator==(const Launcher&) const = default;
};

}  // namespace orvex
