#pragma once

#include <optional>
#include <string>

namespace orvex {

// The outcome of one shortcut run: the output of its last chain run and the last failure, if
// any step failed or was missing.
struct ExecutionOutcome {
    std::string output{};
    std::optional<std::string> error{};

    bool succeeded() const { return !error.has_value(); }

    bool operator==(const ExecutionOutcome&) const = default;
};

}  // namespace orvex
