#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/RunLoop.h"
#include "engine/RunOrigin.h"
#include "model/DataStore.h"
#include "model/EntityID.h"
#include "model/TriggerType.h"
#include "platform/Platform.h"
#include "triggers/AppInfo.h"
#include "triggers/ContextHotkeyPolicy.h"
#include "triggers/SystemEvent.h"

namespace orvex {

// The engine's launcher dispatch: which application is in front and which were recently, which
// contexts are active (and the hotkey policy they make), which launchers an application, system
// or context event fires, and which shortcuts of a fired launcher run. On the main loop.
class LauncherRouter {
  public:
    static constexpr std::size_t maxRecentApps = 15;

    // What the engine around the router does for it, each on the main loop.
    struct Hooks {
        // The document launchers and contexts are read from.
        std::function<const DataStore&()> document;
        std::function<void(std::string shortcutName, std::string message, bool isError)> log;
        // Tells the user, in the engine's own activity entries, what cannot work.
        std::function<void(std::string message)> reportError;
        std::function<void(const std::string& line)> debug;
        // The active contexts made another hotkey policy.
        std::function<void()> hotkeyPolicyChanged;
        // Why the keyboard reports only a hotkey's press (holds, releases and sequences never
        // fire then); nothing where every key event arrives.
        std::function<std::optional<std::string>()> hotkeysPressOnly;
        // The active contexts were evaluated (whether or not they changed).
        std::function<void(const std::set<EntityID>& active)> contextsEvaluated;
        // A launcher fired, before its shortcuts run.
        std::function<void(EntityID launcherID)> launcherFired;
        // Hands an eligible shortcut to the executor.
        std::function<void(const Shortcut& shortcut, const RunOrigin& origin)> run;
    };

    // `hostBundleIdentifier` never counts as a recent application.
    LauncherRouter(RunLoop& loop, std::shared_ptr<Workspace> workspace,
                   std::string hostBundleIdentifier, Hooks hooks);

    const std::optional<AppInfo>& frontApp() const { return frontApp_; }
    void setFrontApp(std::optional<AppInfo> app) { frontApp_ = std::move(app); }
    const std::vector<std::string>& recentAppBundleIDs() const { return *recentAppBundleIDs_; }
    const std::set<EntityID>& activeContextIDs() const { return activeContextIDs_; }
    const ContextHotkeyPolicy& hotkeyPolicy() const { return hotkeyPolicy_; }

    // See OXEngine, which forwards each of these.
    void handleFrontAppChanged(const std::optional<AppInfo>& previous, const AppInfo& current);
    void fireApplicationLaunchers(ApplicationEvent kind, const AppInfo& app);
    void handleSystemEvent(SystemEvent event);
    void updateActiveContexts();
    void fireShortcutsForLauncher(EntityID launcherID);
    bool isShortcutEligible(const Shortcut& shortcut, EntityID launcherID);
    void noteRecentApp(const std::optional<std::string>& bundleID);
    void fireStartupLaunchers();
    // Says in the activity log, once for each, which launchers of the document can never fire
    // on this system (USB devices, calendars; holds, release-only hotkeys and key sequences on a
    // keyboard that reports presses alone).
    void reportLaunchersThatNeverFire();

  private:
    void fireContextLaunchers();
    void fireLaunchersWhere(const std::function<bool(const TriggerType&)>& matches);
    bool isApplicationRunning(const std::string& name) const;

    RunLoop& loop_;
    std::shared_ptr<Workspace> workspace_;
    std::string hostBundleIdentifier_;
    Hooks hooks_;

    std::optional<AppInfo> frontApp_{};
    // Shared with the turns of the loop that record an application, which hold it weakly.
    std::shared_ptr<std::vector<std::string>> recentAppBundleIDs_ =
        std::make_shared<std::vector<std::string>>();
    std::set<EntityID> activeContextIDs_{};
    std::set<EntityID> previouslyActiveContextIDs_{};
    std::set<EntityID> launchersReportedNeverFiring_{};
    ContextHotkeyPolicy hotkeyPolicy_{};
};

}  // namespace orvex
