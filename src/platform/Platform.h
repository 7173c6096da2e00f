#pragma once

#include <memory>
#include <string>

#include "platform/Accessibility.h"
#include "platform/AlertPresenter.h"
#include "platform/CloudContainer.h"
#include "platform/InputSynthesizer.h"
#include "platform/KeyboardTap.h"
#include "platform/LogStore.h"
#include "platform/NetworkEvents.h"
#include "platform/PanelHost.h"
#include "platform/Pasteboard.h"
#include "platform/PowerEvents.h"
#include "platform/Preferences.h"
#include "platform/ScreenCapture.h"
#include "platform/ScriptRunner.h"
#include "platform/SecretStore.h"
#include "platform/SpeechRecognizer.h"
#include "platform/SpeechSynthesizer.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace orvex {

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
    std::shared_ptr<Preferences> preferences;

    const std::string& name() const { return backendName; }
    // True when every service is set, as the engine expects.
    bool isComplete() const;
};

}  // namespace orvex
