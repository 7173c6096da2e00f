#pragma once

#include <vector>

#include "platform/Workspace.h"

namespace orvex::x11 {

struct ApplicationChange {
    enum class Kind { launched, deactivated, activated, terminated };
    Kind kind;
    RunningApplication application;
    bool operator==(const ApplicationChange&) const = default;
};

// The notifications that lead from one list of running applications (in launch order, the front
// one marked active) to the next, in the order a desktop gives them: launches first, so that an
// application is known before it comes to the front; then the old front application's
// deactivation before the new one's activation; terminations last, so that an application that
// quits while in front is deactivated first. An application is the same one while its process
// identifier is.
std::vector<ApplicationChange> applicationChanges(const std::vector<RunningApplication>& before,
                                                  const std::vector<RunningApplication>& after);

// Tells each change on the workspace's channels, in order; on the main loop.
void emitApplicationChanges(Workspace& workspace, const std::vector<ApplicationChange>& changes);

}  // namespace orvex::x11
