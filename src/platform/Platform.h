#pragma once

#include <memory>
#include <string>

namespace orvex {

// The services are only declared here, so that the many files that pass a Platform around do not
// compile every service's header; a file that calls a service includes that service's header.
class Accessibility;
class AlertPresenter;
class ClockEvents;
class CloudContainer;
class InputSynthesizer;
class KeyboardTap;
class LogStore;
class NetworkEvents;
class Notifier;
class PanelHost;
class Pasteboard;
class PowerEvents;
class ScreenCapture;
class ScriptRunner;
class SecretStore;
class SessionControl;
class SoundPlayer;
class SpeechRecognizer;
class SpeechSynthesizer;
class UserDefaults;
class WindowServer;
class Workspace;
class FileManager;
class SoundOutput;
class PrintService;
class NetworkControl;

// The desktop services of one backend, created by the host at start and handed to the engine,
// the servers and the tools. Every member is set; a service the machine lacks reports itself
// unavailable through its own answers. Backends deliver every event on the main loop of the host
// and never call engine code other than the callbacks its consumers installed.
struct Platform {
    std::string backendName;  // "fake" or "linux"

    std::shared_ptr<KeyboardTap> keyboardTap;
    std::shared_ptr<InputSynthesizer> inputSynthesizer;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<PowerEvents> powerEvents;
    std::shared_ptr<ClockEvents> clockEvents;
    std::shared_ptr<NetworkEvents> networkEvents;
    std::shared_ptr<Pasteboard> pasteboard;
    std::shared_ptr<AlertPresenter> alertPresenter;
    std::shared_ptr<PanelHost> panelHost;
    std::shared_ptr<Accessibility> accessibility;
    std::shared_ptr<ScreenCapture> screenCapture;
    std::shared_ptr<WindowServer> windowServer;
    std::shared_ptr<SpeechSynthesizer> speechSynthesizer;
    std::shared_ptr<SpeechRecognizer> speechRecognizer;
    std::shared_ptr<SecretStore> secretStore;
    std::shared_ptr<CloudContainer> cloudContainer;
    std::shared_ptr<LogStore> logStore;
    std::shared_ptr<ScriptRunner> scriptRunner;
    std::shared_ptr<UserDefaults> userDefaults;
    std::shared_ptr<Notifier> notifier;
    std::shared_ptr<SoundPlayer> soundPlayer;
    std::shared_ptr<SessionControl> sessionControl;
    std::shared_ptr<FileManager> fileManager;
    std::shared_ptr<SoundOutput> soundOutput;
    std::shared_ptr<PrintService> printService;
    std::shared_ptr<NetworkControl> networkControl;

    const std::string& name() const { return backendName; }
    // True when every service is set, as the engine expects.
    bool isComplete() const;
};

}  // namespace orvex
