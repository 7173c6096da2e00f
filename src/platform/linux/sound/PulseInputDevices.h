#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/SpeechRecognizer.h"

namespace orvex {

// The inputs (microphones, line-ins) of the session's sound server, the default first flagged,
// in the server's order. The monitor of an output is what the computer plays, not something
// heard, so it is left out unless the server records from it by default. Nothing when no server
// can be reached. `server` is an address ("unix:/path"); the session's own when absent. Safe from
// any thread; returns once the server has answered.
std::optional<std::vector<AudioInputDevice>> pulseInputDevices(
    const std::optional<std::string>& server = std::nullopt);

}  // namespace orvex
