#pragma once

#include <string>

#include "model/AnyCodable.h"
#include "model/EntityID.h"

namespace orvex {

// One thing to do, performed by the plug-in registered under `pluginClass` with `params`.
struct Action {
    EntityID id = 0;
    std::string name{};
    std::string pluginClass{};
    Parameters params{};
    std::string editorRect{};

    bool operator==(const Action&) const = default;
};

}  // namespace orvex
