#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Executor.h"
#include "platform/Platform.h"

namespace orvex {

// The stand-ins for desktop services a machine cannot provide (no display, no session bus, a
// mechanism not built in). Each behaves as a desktop that refuses: permission queries answer
// no, actions throw the service's own error with `reason` as its message, event sources stay
// silent, and alerts are answered on the main loop as closed without a button. Callers therefore
// take the failure paths they already have for a refused permission, with the texts those paths
// give, and nothing pretends to have done what it did not.
std::shared_ptr<KeyboardTap> unavailableKeyboardTap(std::string reason);
std::shared_ptr<InputSynthesizer> unavailableInputSynthesizer(std::string reason);
std::shared_ptr<Pasteboard> unavailablePasteboard(std::string reason);
std::shared_ptr<Workspace> unavailableWorkspace(std::string reason);
std::shared_ptr<WindowServer> unavailableWindowServer(std::string reason);
std::shared_ptr<ScreenCapture> unavailableScreenCapture(std::string reason);
std::shared_ptr<Accessibility> unavailableAccessibility(std::string reason);
std::shared_ptr<AlertPresenter> unavailableAlertPresenter(std::string reason, Executor& mainLoop);
std::shared_ptr<PanelHost> unavailablePanelHost(std::string reason);
std::shared_ptr<PowerEvents> unavailablePowerEvents();
std::shared_ptr<NetworkEvents> unavailableNetworkEvents();
std::shared_ptr<ClockEvents> unavailableClockEvents();
std::shared_ptr<SpeechSynthesizer> unavailableSpeechSynthesizer(std::string reason);
std::shared_ptr<SpeechRecognizer> unavailableSpeechRecognizer(std::string reason,
                                                              Executor& mainLoop);
std::shared_ptr<LogStore> unavailableLogStore(std::string reason);
std::shared_ptr<ScriptRunner> unavailableScriptRunner(std::string reason);
std::shared_ptr<UserDefaults> unavailableUserDefaults(std::string reason);
std::shared_ptr<Notifier> unavailableNotifier(std::string reason);
std::shared_ptr<SoundPlayer> unavailableSoundPlayer(std::string reason);
std::shared_ptr<SessionControl> unavailableSessionControl(std::string reason);
// A session without a file manager service: every request is declined, so that folders go to the
// default handler.
std::shared_ptr<FileManager> absentFileManager();
std::shared_ptr<SoundOutput> unavailableSoundOutput(std::string reason);
std::shared_ptr<PrintService> unavailablePrintService(std::string reason);
std::shared_ptr<NetworkControl> unavailableNetworkControl(std::string reason);

}  // namespace orvex
