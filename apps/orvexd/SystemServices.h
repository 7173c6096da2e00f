#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Paths.h"
#include "base/RunLoop.h"
#include "platform/Platform.h"

namespace orvex {

class OXEngine;

// One log line per service of the machine's own that needs no display (sleep, wake and power-off
// from logind, network changes from the kernel, speech, the preferences file), when the platform
// has the real one: where its events come from, or why they go unnoticed.
std::vector<std::string> systemServiceNotes(const Platform& platform);

// Keeps logind waiting, up to its own limit, while the shortcuts that sleep and power-off
// launched still run.
void holdSleepForRuns(const Platform& platform, const std::shared_ptr<OXEngine>& engine);

}  // namespace orvex
