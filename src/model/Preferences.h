#pragma once

#include "model/AnyCodable.h"

namespace orvex {

// The document's own settings, named values that travel with the shortcuts (the earlier
// application's preferences arrive here too). Settings of this machine alone live in the user
// defaults instead, behind the platform's UserDefaults service.
struct Preferences {
    Parameters values{};

    bool operator==(const Preferences&) const = default;
};

}  // namespace orvex
