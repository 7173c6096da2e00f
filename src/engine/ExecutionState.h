#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "model/EntityID.h"

namespace orvex {

// What the shortcut executor is doing: running a step of a shortcut, waiting for work, or told
// to stop and not yet back to idle.
struct ExecutionState {
    struct Running {
        EntityID shortcutID = 0;
        int64_t actionIndex = 0;
        bool operator==(const Running&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    struct Stopped {
        bool operator==(const Stopped&) const = default;
    };

    std::variant<Running, Idle, Stopped> value = Idle{};

    static ExecutionState running(EntityID shortcutID, int64_t actionIndex) {
        return {Running{shortcutID, actionIndex}};
    }
    static ExecutionState idle() { return {Idle{}}; }
    static ExecutionState stopped() { return {Stopped{}}; }

    bool isRunning() const { return std::holds_alternative<Running>(value); }

    // For debug lines and test output: "running(3, 0)", "idle", "stopped".
    std::string description() const {
        if (const auto* running = std::get_if<Running>(&value)) {
            return "running(" + std::to_string(running->shortcutID) + ", " +
                   std::to_string(running->actionIndex) + ")";
        }
        return std::holds_alternative<Idle>(value) ? "idle" : "stopped";
    }

    bool operator==(const ExecutionState&) const = default;
};

}  // namespace orvex
