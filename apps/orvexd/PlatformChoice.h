#pragma once

#include <string>
#include <vector>

#include "base/Paths.h"
#include "base/RunLoop.h"
#include "platform/Platform.h"

namespace orvex {

// The desktop backends the daemon can run on, chosen by name on its command line.
std::string availablePlatformNames();

// Builds the named desktop backend on the main loop. The user's secrets and the synced folder
// are files, not desktop services, and the clock and time zone belong to the machine, so they
// are always the machine's real ones: even on the
// simulated desktop a token stored today is there tomorrow. Throws std::invalid_argument for an
// unknown name. On the simulated desktop, `alertAnswers` are the buttons that answer the alerts
// to come, in order, so that a test driving the daemon from outside can answer them.
Platform makePlatform(const std::string& name, RunLoop& loop, const Paths& paths,
                      const std::vector<size_t>& alertAnswers = {});

// The daemon's first log line: which desktop it drives, so that nobody mistakes the simulated
// desktop for the real one.
std::string platformBanner(const Platform& platform);

}  // namespace orvex
