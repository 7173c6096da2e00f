/*
 * Keeps a status icon's menu in step with the engine and turns a chosen entry back into an engine
 * or host call. Engine events lead to refresh(), which replaces the menu and its command map
 * together, so choose() looks an identifier up in the map of the menu last shown. create() wires
 * the callbacks only once a shared_ptr owns the controller, because they hold it weakly. The
 * engine is held weakly too, and without it refresh() and choose() do nothing.
 */
#include "engine/TrayController.h"

#include "engine/OXEngine.h"
#include "platform/UserDefaults.h"

namespace orvex {

std::shared_ptr<TrayController> TrayController::create(const std::shared_ptr<OXEngine>& engine,
                                                       std::shared_ptr<StatusIcon> icon,
                                                       std::shared_ptr<UserDefaults> defaults,
                                                       HostActions actions) {
    std::shared_ptr<TrayController> tray(
        new TrayController(engine, std::move(icon), std::move(defaults), std::move(actions)));
    // The controller owns the icon and the icon owns this closure, so a strong pointer here would
    // be a cycle that keeps both alive.
    tray->icon_->onEntryChosen = [weak = std::weak_ptr<TrayController>(tray)](int32_t id) {
        if (const auto alive = weak.lock()) {
            alive->choose(id);
        }
    };
    // Not done in the constructor, where weak_from_this() would still be empty and the observers
    // could never reach the controller.
    tray->subscribe(*engine);
    tray->refresh();
    return tray;
}

TrayController::TrayController(std::weak_ptr<OXEngine> engine, std::shared_ptr<StatusIcon> icon,
                               std::shared_ptr<UserDefaults> defaults, HostActions actions)
    : engine_(std::move(engine)),
      icon_(std::move(icon)),
      defaults_(std::move(defaults)),
      actions_(std::move(actions)) {}

TrayController::~TrayController() {
    // The icon is shared and may outlive the controller, so its handler is taken off here.
    icon_->onEntryChosen = nullptr;
}

void TrayController::subscribe(OXEngine& engine) {
    const std::weak_ptr<TrayController> weak = weak_from_this();
    documents_ = engine.observeDataStore([weak](const DataStore&) {
        if (const auto alive = weak.lock()) {
            alive->refresh();
        }
    });
    failures_ = engine.observeShortcutErrors(
        [weak](EntityID, const std::string& name, const std::string& message) {
            if (const auto alive = weak.lock()) {
                alive->shortcutFailed(name, message);
            }
        });
    logEntries_ = engine.observeLogEntries([weak](const OXEngine::LogEntry&) {
        if (const auto alive = weak.lock()) {
            alive->refresh();
        }
    });
}

void TrayController::refresh() {
    const auto engine = engine_.lock();
    if (!engine) {
        return;
    }
    state_.isRunning = engine->isRunning();
    // A stopped engine has no trouble to report, which also clears a reason left from the last
    // run. The failure fields of state_ stay as they are, so the last failure remains in the menu.
    state_.trouble = state_.isRunning ? engine->hotkeysOffReason() : std::nullopt;
    shown_ = buildTrayMenu(engine->dataStore(), state_, entryIDs_);
    icon_->show(shown_.content);
}

void TrayController::shortcutFailed(const std::string& name, const std::string& message) {
    // Stored before refresh(), which builds the "Last failure" entry from these fields.
    state_.lastFailedShortcut = name;
    state_.lastFailureReason = message;
    refresh();
    if (actions_.notify && defaults_ && defaults_->boolValue(kNotifyFailuresKey).value_or(false)) {
        actions_.notify({.title = "Shortcut failed: " + name, .body = message});
    }
}

void TrayController::choose(int32_t entryID) {
    const auto engine = engine_.lock();
    const auto found = shown_.commands.find(entryID);
    if (!engine || found == shown_.commands.end()) {
        return;
    }
    // Copied, since a refresh() set off by the command replaces shown_ and with it the map that
    // found points into.
    const TrayCommand command = found->second;
    switch (command.kind) {
        case TrayCommand::Kind::runShortcut:
            engine->runShortcut(command.target);
            break;
        case TrayCommand::Kind::runAction:
            engine->runAction(command.target);
            break;
        case TrayCommand::Kind::startEngine:
            // The menu may be older than the engine's present state, so the state is asked again
            // before starting or stopping.
            if (!engine->isRunning()) {
                engine->start();
            }
            break;
        case TrayCommand::Kind::stopEngine:
            if (engine->isRunning()) {
                engine->stop();
            }
            break;
        case TrayCommand::Kind::openLog:
            if (actions_.openLog) {
                actions_.openLog();
            }
            break;
        case TrayCommand::Kind::editShortcuts:
            if (actions_.editShortcuts) {
                actions_.editShortcuts();
            }
            break;
    }
    refresh();
}

}  // namespace orvex
