#include "platform/linux/x11/ApplicationChanges.h"

#include <algorithm>

namespace orvex::x11 {
namespace {

const RunningApplication* findPid(const std::vector<RunningApplication>& applications,
                                  int32_t pid) {
    auto found = std::find_if(applications.begin(), applications.end(),
                              [pid](const RunningApplication& each) { return each.pid == pid; });
    return found == applications.end() ? nullptr : &*found;
}

const RunningApplication* findActive(const std::vector<RunningApplication>& applications) {
    auto found = std::find_if(applications.begin(), applications.end(),
                              [](const RunningApplication& each) { return each.isActive; });
    return found == applications.end() ? nullptr : &*found;
}

}  // namespace

std::vector<ApplicationChange> applicationChanges(const std::vector<RunningApplication>& before,
                                                  const std::vector<RunningApplication>& after) {
    using Kind = ApplicationChange::Kind;
    std::vector<ApplicationChange> changes;
    for (const RunningApplication& application : after) {
        if (findPid(before, application.pid) == nullptr) {
            changes.push_back({Kind::launched, application});
        }
    }
    const RunningApplication* oldFront = findActive(before);
    const RunningApplication* newFront = findActive(after);
    const bool frontChanged = (oldFront == nullptr) != (newFront == nullptr) ||
                              (oldFront != nullptr && oldFront->pid != newFront->pid);
    if (frontChanged && oldFront != nullptr) {
        // Told as it is now when it still runs, else as it was, no longer in front either way.
        const RunningApplication* now = findPid(after, oldFront->pid);
        RunningApplication deactivated = now != nullptr ? *now : *oldFront;
        deactivated.isActive = false;
        changes.push_back({Kind::deactivated, deactivated});
    }
    if (frontChanged && newFront != nullptr) {
        changes.push_back({Kind::activated, *newFront});
    }
    for (const RunningApplication& application : before) {
        if (findPid(after, application.pid) == nullptr) {
            RunningApplication terminated = application;
            terminated.isActive = false;
            changes.push_back({Kind::terminated, terminated});
        }
    }
    return changes;
}

void emitApplicationChanges(Workspace& workspace, const std::vector<ApplicationChange>& changes) {
    for (const ApplicationChange& change : changes) {
        switch (change.kind) {
            case ApplicationChange::Kind::launched:
                workspace.onApplicationLaunched.emit(change.application);
                break;
            case ApplicationChange::Kind::deactivated:
                workspace.onApplicationDeactivated.emit(change.application);
                break;
            case ApplicationChange::Kind::activated:
                workspace.onApplicationActivated.emit(change.application);
                break;
            case ApplicationChange::Kind::terminated:
                workspace.onApplicationTerminated.emit(change.application);
                break;
        }
    }
}

}  // namespace orvex::x11
