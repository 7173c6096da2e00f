#pragma once

#include <optional>
#include <string>
#include <utility>

namespace orvex {

// The outcome of one shortcut run: the output of its last chain run and the last failure, if
// any step failed or was missing. A run stopped from outside (the engine stopping, a stop link,
// a stop command) carries kStoppedMessage as its error, so that no reader ever takes a run that
// was cut short for one that succeeded.
struct ExecutionOutcome {
    static constexpr const char* kStoppedMessage = "Stopped before it finished";

    std::string output{};
    std::optional<std::string> error{};
    bool stopped = false;

    bool succeeded() const { return !error.has_value() && !stopped; }

    static ExecutionOutcome stoppedWith(std::string output) {
        return ExecutionOutcome{std::move(output), std::string(kStoppedMessage), true};
    }

    bool operator==(const ExecutionOutcome&) const = default;
};

}  // namespace orvex
