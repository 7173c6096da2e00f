#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/Paths.h"
#include "base/RunLoop.h"
#include "control/ControlRequestHandler.h"
#include "engine/EngineEventSource.h"
#include "persistence/LegacyAppWatch.h"
#include "platform/Platform.h"

namespace orvex {

// The daemon's side of "one of us at a time": one orvexd per data home, and word to the user when
// the earlier application, which may hold some of the same hotkeys, runs beside it.

// Tells the daemon that serves this data home that another one was started, the way the
// desktop's hand-off notification would; true when it answered.
bool handOffToRunningDaemon(const Paths& paths);

// The running daemon's answer to a hand-off request, after noting it in its log; none for any
// other request.
std::optional<std::string> answerHandoff(const nlohmann::json& request);

// Shows the alert about the earlier application, says the same in the log (the only place a
// daemon without a screen can say it), and calls `closed` once it is answered.
void presentEarlierAppConflict(const Platform& platform, const char* title, const char* text,
                               const char* button, std::function<void()> closed = {});

// Watches for the earlier application starting while the engine runs, and tells the user.
class EarlierAppWatchSource final : public EngineEventSource {
  public:
    // Looks for an earlier application installed in `paths`.
    EarlierAppWatchSource(RunLoop& loop, const Platform& platform, const Paths& paths);
    void start(OXEngine& engine) override;
    void stop() override;

  private:
    LegacyAppWatch watch_;
};

}  // namespace orvex
