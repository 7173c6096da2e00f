#pragma once

#include <string>
#include <vector>

#include "platform/PlatformChoice.h"

namespace orvex {

// What the daemon was asked for on its command line.
struct DaemonOptions {
    std::string dataHome;  // empty: the XDG data home
    std::string platform{kDefaultPlatform};
    std::string shortcutsCommand = "/usr/bin/shortcuts";
    std::vector<size_t> alertAnswers;  // the simulated desktop's answers to its next alerts
};

}  // namespace orvex
