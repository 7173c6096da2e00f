#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "base/Clock.h"

namespace orvex {
class Workspace;
}

namespace orvex::mcp {

// What kill_app and list_app_instances ask of the system about a process; /proc by default.
struct AppProcessInspector {
    std::function<std::optional<uid_t>(pid_t)> owner;
    // The kernel's one-letter state ('R', 'S', 'T', 't', 'Z'...).
    std::function<std::optional<char>(pid_t)> state;

    static AppProcessInspector system();
};

// launch_app, list_app_instances and kill_app on the platform's Workspace. Remembers the
// processes launch_app started, which kill_app may signal even when the workspace does not
// list them. Safe from any thread.
class AppLifecycleTool {
  public:
    static constexpr double kDefaultLaunchTimeoutSeconds = 15;
    static constexpr double kMaxLaunchTimeoutSeconds = 120;

    // `sleep` paces the wait for a launched process, on `clock`.
    AppLifecycleTool(std::shared_ptr<Workspace> workspace, const Clock& clock,
                     std::function<void(Duration)> sleep,
                     AppProcessInspector inspector = AppProcessInspector::system());

    nlohmann::json launch(const nlohmann::json& arguments);
    nlohmann::json listInstances(const nlohmann::json& arguments) const;
    nlohmann::json kill(const nlohmann::json& arguments);

  private:
    // Why `pid` may not be signalled, or nothing when it may.
    std::optional<std::string> refusal(pid_t pid, bool requireKnown) const;
    bool signal(pid_t pid, bool force);

    std::shared_ptr<Workspace> workspace_;
    const Clock& clock_;
    std::function<void(Duration)> sleep_;
    AppProcessInspector inspector_;
    mutable std::mutex launchedMutex_;
    std::set<pid_t> launchedPIDs_;
};

}  // namespace orvex::mcp
