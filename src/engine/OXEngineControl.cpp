// The engine's control commands, and the questions that links ask the user.
#include "engine/OXEngine.h"
#include "platform/AlertPresenter.h"

namespace orvex {

// Puts a question to the user before a link may act, and carries out control commands given as
// strings. The question is posted to the loop and answered through a callback, so
// confirmExternalRun returns before the user has been asked. handleOrvexControl works through its
// command during the call, handing replays and name lookups to runs_ and the rest to the engine's
// own run and stop methods. Its result is false only when a name was given and nothing matched it.
bool OXEngine::canConfirmExternalRun() const {
    return platform_.alertPresenter->canAsk();
}

void OXEngine::confirmExternalRun(const std::string& description, std::function<void(bool)> reply) {
    // The engine is locked only once the task runs: if it has gone by then, no question is shown
    // and reply is not called.
    loop_.post([weak = weak_from_this(), description, reply = std::move(reply)] {
        auto engine = weak.lock();
        if (!engine) {
            return;
        }
        AlertRequest request{
            .messageText = "Allow external link to control Orvex?",
            .informativeText =
                "An external app or page asked Orvex to " + description + ". Allow this?",
            .buttonTitles = {"Allow", "Deny"},
            .style = AlertStyle::warning,
        };
        // The answer is the user's decision about what other programs may do: both are kept in
        // the activity log, so that a link refused is seen as well as one allowed.
        engine->platform_.alertPresenter->present(
            request, [weak, description, reply](const AlertResponse& answer) {
                // Index 0 is "Allow" in the titles above; every other index counts as a refusal.
                const bool allowed = answer.buttonIndex == 0;
                if (auto engine = weak.lock()) {
                    engine->appendLog(kLinkLogName,
                                      std::string(allowed ? "Allowed" : "Denied") +
                                          " a link's request to " + description,
                                      false);
                }
                // This stands outside the engine check, so the asker still gets the answer if the
                // engine went away while the alert was open.
                if (reply) {
                    reply(allowed);
                }
            });
    });
}

// Control commands

bool OXEngine::handleOrvexControl(const std::string& command,
                                  const std::optional<std::string>& shortcutName,
                                  std::optional<ShortcutRunHistory::Item> requester) {
    if (command == "toggleEngine") {
        if (isRunning()) {
            stop();
        } else {
            start();
        }
    } else if (command == "lastAction" || command == "previousAction") {
        const std::ptrdiff_t index = command == "lastAction" ? 0 : 1;
        runs_->queueReplay(index, requester);
    } else if (command == "testEdited") {
        if (editedShortcutID_ && dataStore().shortcut(*editedShortcutID_)) {
            runShortcut(*editedShortcutID_);
        } else {
            appendLog(kControlLogName, "Select a shortcut in the editor first.", true);
        }
    } else if (command == "runByName") {
        // A missing or empty name is passed over without a log line and counts as handled.
        if (!shortcutName || shortcutName->empty()) {
            return true;
        }
        if (!runs_->shortcutNamed(*shortcutName)) {
            appendLog(kControlLogName, "No shortcut named “" + *shortcutName + "”.", true);
            return false;
        }
        runShortcut(*shortcutName);
    } else if (command == "stopAll") {
        stopAllRuns();
    } else if (command == "stopByName") {
        if (!shortcutName || shortcutName->empty()) {
            return true;
        }
        if (!stopShortcutRuns(*shortcutName)) {
            appendLog(kControlLogName, "No shortcut named “" + *shortcutName + "”.", true);
            return false;
        }
    }
    // A command that matches none of the strings also ends here, with nothing done.
    return true;
}

}  // namespace orvex
