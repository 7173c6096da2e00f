#pragma once

namespace orvex {

class OXEngine;

// A source of launcher events that starts and stops with the engine: the process and system
// monitors, the date scheduler, the link handler and the channel manager attach this way. start()
// installs the source's callbacks on the engine's reactions (handleFrontAppChanged,
// handleSystemEvent, fireShortcutsForLauncher...) and begins listening; stop() removes everything
// start() installed. Both are called on the main thread, in the order the sources were added.
class EngineEventSource {
  public:
    virtual ~EngineEventSource() = default;

    virtual void start(OXEngine& engine) = 0;
    virtual void stop() = 0;
};

}  // namespace orvex
