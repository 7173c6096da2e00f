#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ApplicationIdentity.h"
#include "platform/EventChannel.h"

namespace orvex {

// A request to the workspace failed; the message says which application or address and why.
class WorkspaceError : public std::runtime_error {
  public:
    enum class Kind { applicationNotFound, launchFailed, cannotOpenURL, unavailable };
    WorkspaceError(Kind kind, const std::string& message)
        : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

// How an application presents itself: in the dock and app switcher (regular), only as a menu-bar
// item or agent (accessory), or not at all (prohibited: background processes).
enum class ActivationPolicy { regular, accessory, prohibited };

const char* toString(ActivationPolicy policy);

struct RunningApplication {
    int32_t pid = 0;
    std::optional<std::string> name{};
    std::optional<std::string> bundleIdentifier{};
    // The application's desktop entry file, or its program when it has no entry.
    std::optional<std::string> path{};
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool isActive = false;
    bool isHidden = false;
    // The program files it runs and the classes of its windows, as far as they are known: with
    // the identifier and the path, what a document may name it by (ApplicationIdentity).
    std::vector<std::string> programs{};
    std::vector<std::string> windowClasses{};
    bool operator==(const RunningApplication&) const = default;

    ApplicationIdentity identity() const {
        return {bundleIdentifier, path, programs, windowClasses};
    }
};

// "Name (bundle.id) pid 1001", leaving out what is unknown.
std::string describe(const RunningApplication& application);

struct OpenApplicationRequest {
    // One of the two names the application; the path wins when both are given.
    std::optional<std::string> path{};
    std::optional<std::string> bundleIdentifier{};
    std::vector<std::string> arguments{};
    // Brings the application to the front once it runs.
    bool activate = true;
};

// The running applications of the user's session and the ways to start, switch and stop them.
// Queries and requests are safe from any thread; the notifications arrive on the main loop in the
// order the desktop produces them: when the front application changes, the old one's deactivation
// comes before the new one's activation, and an application's launch before its first activation.
class Workspace {
  public:
    virtual ~Workspace() = default;

    // Every running application of every activation policy, in launch order.
    virtual std::vector<RunningApplication> runningApplications() const = 0;
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // Where the application with this bundle identifier is installed, when it is.
    virtual std::optional<std::string> applicationPath(
        const std::string& bundleIdentifier) const = 0;

    // Opens the address with its default handler. Throws WorkspaceError.
    virtual void openURL(const std::string& url) = 0;
    // Launches the application, or brings it forward when it already runs, and returns it as it
    // runs now. Throws WorkspaceError when no such application exists or it cannot start.
    virtual RunningApplication openApplication(const OpenApplicationRequest& request) = 0;
    // Each returns false when no application has this process identifier.
    virtual bool activate(int32_t pid) = 0;
    virtual bool hide(int32_t pid) = 0;
    // Asks the application to quit; `force` ends it at once.
    virtual bool terminate(int32_t pid, bool force) = 0;

    EventChannel<RunningApplication> onApplicationLaunched;
    EventChannel<RunningApplication> onApplicationTerminated;
    EventChannel<RunningApplication> onApplicationActivated;
    EventChannel<RunningApplication> onApplicationDeactivated;
};

}  // namespace orvex
