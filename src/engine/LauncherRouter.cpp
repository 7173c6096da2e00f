/*
 * Turns application and system events into shortcut runs. An event becomes a predicate on
 * triggers, fireLaunchersWhere collects the launchers that match it, and fireShortcutsForLauncher
 * runs the shortcuts that use them, provided isShortcutEligible lets them through. A change of
 * front application also recomputes the active contexts, which eligibility reads, so that set must
 * be current before launchers fire. The document, the runs and the logs are reached through the
 * hooks.
 */
#include "engine/LauncherRouter.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "platform/Workspace.h"
#include "triggers/TriggerRuntime.h"

namespace orvex {
namespace {

const char* boolText(bool value) {
    return value ? "true" : "false";
}

}  // namespace

// The code here tests only hotkeysPressOnly for being set; the other hooks are called unchecked,
// so the caller must supply them.
LauncherRouter::LauncherRouter(RunLoop& loop, std::shared_ptr<Workspace> workspace,
                               std::string hostBundleIdentifier, Hooks hooks)
    : loop_(loop),
      workspace_(std::move(workspace)),
      hostBundleIdentifier_(std::move(hostBundleIdentifier)),
      hooks_(std::move(hooks)) {}

void LauncherRouter::handleFrontAppChanged(const std::optional<AppInfo>& previous,
                                           const AppInfo& current) {
    // The order matters: updateActiveContexts reads frontApp_, and the launchers fired below are
    // judged by the contexts it computes. Even the old application's launchers therefore see the
    // contexts of the new one.
    frontApp_ = current;
    noteRecentApp(current.bundleIdentifier);
    updateActiveContexts();
    // The new front application's launchers fire before the old one's, so that a shortcut bound
    // to "became frontmost" acts on the application the user just switched to.
    fireApplicationLaunchers(ApplicationEvent::becameFrontmost, current);
    if (previous) {
        fireApplicationLaunchers(ApplicationEvent::stoppedBeingFrontmost, *previous);
    }
}

void LauncherRouter::fireApplicationLaunchers(ApplicationEvent kind, const AppInfo& app) {
    if (!app.bundleURL) {
        return;
    }
    const ApplicationIdentity identity = app.identity();
    // Capturing the local identity by reference is fine because fireLaunchersWhere uses the
    // predicate before it returns and does not keep it.
    fireLaunchersWhere([kind, &identity](const TriggerType& trigger) {
        const auto* application = std::get_if<ApplicationTrigger>(&trigger);
        return application && application->event == kind &&
               namesApplication(application->applicationPath, identity);
    });
}

void LauncherRouter::handleSystemEvent(SystemEvent event) {
    auto fireSystem = [this](SystemEventKind kind) {
        fireLaunchersWhere([kind](const TriggerType& trigger) {
            const auto* system = std::get_if<SystemTrigger>(&trigger);
            return system && system->event == kind;
        });
    };
    auto fireNetwork = [this](NetworkEventKind kind) {
        fireLaunchersWhere([kind](const TriggerType& trigger) {
            const auto* network = std::get_if<NetworkTrigger>(&trigger);
            return network && network->event == kind;
        });
    };
    switch (event) {
        case SystemEvent::willSleep:
            fireSystem(SystemEventKind::willSleep);
            break;
        case SystemEvent::didWake:
            fireSystem(SystemEventKind::didWake);
            break;
        case SystemEvent::willShutdown:
            fireSystem(SystemEventKind::willShutdown);
            break;
        case SystemEvent::willRestart:
            break;
        case SystemEvent::networkGained:
            fireNetwork(NetworkEventKind::connected);
            break;
        case SystemEvent::networkLost:
            fireNetwork(NetworkEventKind::disconnected);
            break;
    }
}

// No case of handleSystemEvent leads to atLogin, so the owner has to call this itself for login
// launchers to fire.
void LauncherRouter::fireStartupLaunchers() {
    fireLaunchersWhere([](const TriggerType& trigger) {
        const auto* system = std::get_if<SystemTrigger>(&trigger);
        return system && system->event == SystemEventKind::atLogin;
    });
}

// The predicate looks only at the kind of trigger, not at which context became active; the
// contexts listed in each shortcut then decide whether it runs.
void LauncherRouter::fireContextLaunchers() {
    fireLaunchersWhere(
        [](const TriggerType& trigger) { return std::holds_alternative<ContextTrigger>(trigger); });
}

void LauncherRouter::fireLaunchersWhere(const std::function<bool(const TriggerType&)>& matches) {
    // The identifiers are collected first: a fired shortcut may not change the document, but the
    // walk must not depend on that.
    std::vector<EntityID> fired;
    for (const Launcher& launcher : hooks_.document().launchers) {
        if (matches(launcher.trigger)) {
            fired.push_back(launcher.id);
        }
    }
    for (EntityID id : fired) {
        fireShortcutsForLauncher(id);
    }
}

bool LauncherRouter::isApplicationRunning(const std::string& name) const {
    for (const RunningApplication& application : workspace_->runningApplications()) {
        if (namesApplication(name, application.identity())) {
            return true;
        }
    }
    return false;
}

// Rebuilds the active set from the whole document on each call and compares it with the last one.
// Context launchers fire when at least one context joined the set; a context that merely left it
// fires nothing.
void LauncherRouter::updateActiveContexts() {
    // An application in front without a known place counts as none, as for its launchers.
    std::optional<ApplicationIdentity> front;
    if (frontApp_ && frontApp_->bundleURL) {
        front = frontApp_->identity();
    }

    std::set<EntityID> active;
    std::vector<Context> activeContexts;
    for (const Context& context : hooks_.document().contexts) {
        std::optional<std::string> app;
        if (!context.applicationPath.empty()) {
            app = context.applicationPath;
        }
        // Without an application, "frontmost" means that some application is in front, and
        // "not frontmost" that none is; the two conditions are each other's opposite.
        const bool appIsFrontmost = front && (!app || namesApplication(*app, *front));
        bool isActive = false;
        // Conditions 3 and above need a named application: without one, both "running" and its
        // opposite are inactive. Conditions 1 and 2 also work without a name, and with nothing in
        // front 1 is inactive and 2 active.
        switch (static_cast<int32_t>(context.condition)) {
            case 0:
                isActive = true;
                break;
            case 1:
                isActive = appIsFrontmost;
                break;
            case 2:
                isActive = !appIsFrontmost;
                break;
            case 3:
                isActive = app && isApplicationRunning(*app);
                break;
            default:
                isActive = app && !isApplicationRunning(*app);
                break;
        }
        if (isActive) {
            active.insert(context.id);
            activeContexts.push_back(context);
        }
    }

    // With {1, 2} active before, {2, 3} counts as newly active because of 3, while {2} alone does
    // not.
    bool anyNewlyActive = false;
    for (EntityID id : active) {
        anyNewlyActive = anyNewlyActive || !previouslyActiveContextIDs_.contains(id);
    }
    // Both sets are stored before any hook or launcher runs. Eligibility then reads the new
    // contexts, and a nested call to this method does not take the same contexts for new again.
    previouslyActiveContextIDs_ = active;
    activeContextIDs_ = std::move(active);
    // The new policy is in place before the hook is told, and the hook stays silent when the
    // recomputed policy equals the old one.
    if (ContextHotkeyPolicy policy = ContextHotkeyPolicy::compute(activeContexts);
        policy != hotkeyPolicy_) {
        hotkeyPolicy_ = std::move(policy);
        hooks_.hotkeyPolicyChanged();
    }

    // Unlike the policy hook, this one is called after each evaluation, even when the set is the
    // same.
    hooks_.contextsEvaluated(activeContextIDs_);

    if (anyNewlyActive) {
        fireContextLaunchers();
    }
}

// Works in two passes: eligibility is settled for all shortcuts first, then they run in document
// order. The launcher is announced as fired even when no shortcut turns out to be eligible.
void LauncherRouter::fireShortcutsForLauncher(EntityID launcherID) {
    hooks_.debug(fmt::format("fireShortcutsForLauncher: launcher={}, total shortcuts={}",
                             launcherID, hooks_.document().shortcuts.size()));
    hooks_.launcherFired(launcherID);

    // These are copies, so the list stays valid whatever a run does to the document.
    std::vector<Shortcut> eligible;
    for (const Shortcut& shortcut : hooks_.document().shortcuts) {
        if (isShortcutEligible(shortcut, launcherID)) {
            eligible.push_back(shortcut);
        }
    }
    hooks_.debug(fmt::format("eligible shortcuts: {}", eligible.size()));

    // The launcher may be gone from the document by now, for instance when an earlier launcher's
    // run removed it; the origin then carries an empty name.
    const Launcher* launcher = hooks_.document().launcher(launcherID);
    const RunOrigin origin = RunOrigin::fromLauncher(launcherID, launcher ? launcher->name : "");
    for (const Shortcut& shortcut : eligible) {
        hooks_.debug(fmt::format("  executing: '{}' (active={}, actions={})", shortcut.name,
                                 boolText(shortcut.isActive), shortcut.actions.size()));
        hooks_.log(shortcut.name, "Triggered", false);
        hooks_.run(shortcut, origin);
    }
}

// Checks run from the cheapest to the most specific. A shortcut that does not use the launcher is
// passed over without a log line, since that is no skip the user would want to hear of.
bool LauncherRouter::isShortcutEligible(const Shortcut& shortcut, EntityID launcherID) {
    const bool usesLauncher =
        std::any_of(shortcut.launchers.begin(), shortcut.launchers.end(),
                    [launcherID](const LauncherReference& reference) {
                        return reference.id == launcherID && reference.isEnabled;
                    });
    if (!usesLauncher) {
        return false;
    }
    if (!shortcut.isActive) {
        hooks_.debug("  shortcut '" + shortcut.name + "' — SKIPPED (not active)");
        hooks_.log(shortcut.name, "Skipped — shortcut is inactive", false);
        return false;
    }
    // Only an empty list means "no restriction". A shortcut whose context references are all
    // disabled still has a list, so it fails the test below and does not run.
    if (shortcut.contexts.empty()) {
        hooks_.debug("  shortcut '" + shortcut.name + "' — eligible (no context restrictions)");
        return true;
    }

    hooks_.debug(fmt::format("  activeContextIDs: [{}]", fmt::join(activeContextIDs_, ", ")));
    // One enabled and active context is enough. With references 4 (enabled) and 7 (disabled), the
    // active set {4} lets the shortcut run and {7} does not.
    const bool eligible =
        std::any_of(shortcut.contexts.begin(), shortcut.contexts.end(),
                    [this](const ContextReference& reference) {
                        return reference.isEnabled && activeContextIDs_.contains(reference.id);
                    });
    if (!eligible) {
        for (const ContextReference& reference : shortcut.contexts) {
            hooks_.debug(fmt::format("  context {}: reference enabled={}, exists={}, active={}",
                                     reference.id, boolText(reference.isEnabled),
                                     boolText(hooks_.document().context(reference.id) != nullptr),
                                     boolText(activeContextIDs_.contains(reference.id))));
        }
    }
    hooks_.debug(fmt::format("  context check result: {}", boolText(eligible)));
    if (!eligible) {
        hooks_.log(shortcut.name, "Skipped — required context is not active", false);
    }
    return eligible;
}

namespace {

// What a hotkey needs beyond the press of its first stroke; nothing for a plain one.
std::optional<std::string> beyondThePress(const TriggerType& trigger) {
    const auto* hotkey = std::get_if<HotkeyTrigger>(&trigger);
    if (hotkey == nullptr) {
        return std::nullopt;
    }
    // The first need found is the one reported, so a sequence that also asks for a held key is
    // described as a sequence.
    if (hotkey->allStrokes().size() > 1) {
        return "it is a key sequence";
    }
    // A hold duration of zero counts as a plain press.
    if (hotkey->holdDuration && *hotkey->holdDuration > 0) {
        return "it fires on a held key";
    }
    if (hotkey->releaseOnly) {
        return "it fires on the key's release";
    }
    return std::nullopt;
}

}  // namespace

// Can be called repeatedly, for example after the document changed: a launcher already reported is
// not reported again.
void LauncherRouter::reportLaunchersThatNeverFire() {
    const std::optional<std::string> pressOnly =
        hooks_.hotkeysPressOnly ? hooks_.hotkeysPressOnly() : std::nullopt;
    for (const Launcher& launcher : hooks_.document().launchers) {
        auto reason = TriggerRuntime::unavailableReason(launcher.trigger);
        // When hotkeys deliver presses only, this reason replaces the one from TriggerRuntime for
        // a hotkey that needs more.
        if (const auto needs = pressOnly ? beyondThePress(launcher.trigger) : std::nullopt) {
            reason = *needs + ", and " + *pressOnly;
        }
        // The insertion happens only when there is a reason, so a launcher that works now can
        // still be reported later if it stops being able to fire.
        if (reason && launchersReportedNeverFiring_.insert(launcher.id).second) {
            hooks_.reportError("The launcher “" + launcher.name +
                               "” can never fire on this system: " + *reason);
        }
    }
}

// Applications without an identifier and the host itself are left out, so bringing the host to the
// front does not push another application down the list.
void LauncherRouter::noteRecentApp(const std::optional<std::string>& bundleID) {
    if (!bundleID || bundleID->empty() || *bundleID == hostBundleIdentifier_) {
        return;
    }
    // The list changes later, on the loop, and not during this call. The task holds it weakly, so
    // one that runs after the list is gone does nothing.
    loop_.post(
        [weak = std::weak_ptr<std::vector<std::string>>(recentAppBundleIDs_), id = *bundleID] {
            auto recent = weak.lock();
            if (!recent) {
                return;
            }
            // Erasing first keeps each identifier in the list once: [A, B, C] becomes [B, A, C]
            // when B comes to the front. The resize below then drops the oldest entry if the list
            // grew past its limit.
            std::erase(*recent, id);
            recent->insert(recent->begin(), id);
            if (recent->size() > maxRecentApps) {
                recent->resize(maxRecentApps);
            }
        });
}

}  // namespace orvex
