#pragma once

#include <string>
#include <vector>

namespace orvex {

// What the daemon was asked for on its command line.
struct DaemonOptions {
    std::string dataHome;           // empty: the XDG data home
    std::string platform = "fake";  // the only backend until the Linux desktop backends land
    std::string shortcutsCommand = "/usr/bin/shortcuts";
    std::vector<size_t> alertAnswers;  // the simulated desktop's answers to its next alerts
};

}  // namespace orvex
