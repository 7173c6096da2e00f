#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Paths.h"
#include "base/RunLoop.h"
#include "platform/Platform.h"

namespace orvex {

class OXEngine;

// The machine's own services that need no display: sleep, wake and power-off from logind,
// network changes from the kernel, the user defaults file, the journal as the system log (the
// daemon's own log files when the journal cannot be read), speech synthesis with espeak-ng and
// offline recognition with pocketsphinx. Like the clock and the secrets they
// belong to the machine, so the daemon uses the real ones whichever desktop drives the engine.
void attachSystemServices(Platform& platform, RunLoop& loop, const Paths& paths);

// One log line per service above: where its events come from, or why they go unnoticed.
std::vector<std::string> systemServiceNotes(const Platform& platform);

// Keeps logind waiting, up to its own limit, while the shortcuts that sleep and power-off
// launched still run.
void holdSleepForRuns(const Platform& platform, const std::shared_ptr<OXEngine>& engine);

}  // namespace orvex
