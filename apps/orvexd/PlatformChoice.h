#pragma once

#include <memory>
#include <string>

#include "base/RunLoop.h"
#include "platform/Platform.h"

namespace orvex {

// The desktop backends the daemon can run on, chosen by name on its command line.
std::string availablePlatformNames();

// Builds the named backend on the main loop. Throws std::invalid_argument for an unknown name.
Platform makePlatform(const std::string& name, RunLoop& loop);

// The daemon's first log line: which desktop it drives, so that nobody mistakes the simulated
// desktop for the real one.
std::string platformBanner(const Platform& platform);

}  // namespace orvex
