#pragma once

#include <cstdint>
#include <optional>

#include "model/EntityID.h"

namespace orvex {

// What the executor does after a step; the raw numbers are the stored form.
enum class StepPolicy : int32_t {
    continueRun = 0,
    reportCompleted = 1,
    reportMessage = 2,
    stop = 3,
    reportCompletedAndStop = 4,
    reportMessageAndStop = 5,
    ask = 6,
};

// Runs of one step: a count of -1 repeats until the shortcut stops, 0 and 1 run once.
struct StepRepeat {
    int64_t count = 1;
    float delay = 0;  // seconds after each run

    bool operator==(const StepRepeat&) const = default;
};

// The step policies after a success and after a failure.
struct StepCompletion {
    StepPolicy onSuccess = StepPolicy::continueRun;
    StepPolicy onFailure = StepPolicy::stop;
    float delay = 0;  // seconds; carried for documents that set it

    bool operator==(const StepCompletion&) const = default;
};

// One step of a shortcut. A missing repeat means one run; a missing completion means
// continue after success and stop after failure.
struct ActionReference {
    EntityID id = 0;
    bool isEnabled = true;
    std::optional<StepRepeat> repeat{};
    std::optional<StepCompletion> completion{};

    bool operator==(const ActionReference&) const = default;
};

struct LauncherReference {
    EntityID id = 0;
    bool isEnabled = true;

    bool operator==(const LauncherReference&) const = default;
};

struct ContextReference {
    EntityID id = 0;
    bool isEnabled = true;

    bool operator==(const ContextReference&) const = default;
};

}  // namespace orvex
