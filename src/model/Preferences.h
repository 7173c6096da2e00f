#pragma once

#include "model/AnyCodable.h"

namespace orvex::model {

// The document's own settings, named values that travel with the shortcuts (the earlier
// application's preferences arrive here too). Settings of this machine alone live in the
// user's preferences file instead, behind the platform's Preferences service; this type sits in
// its own namespace so that the two keep their names apart.
struct Preferences {
    Parameters values{};

    bool operator==(const Preferences&) const = default;
};

}  // namespace orvex::model
