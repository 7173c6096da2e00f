#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>

#include "base/RunLoop.h"

namespace orvex::mcp {

// The answers the system gives to the permission requests of setup mode.
enum class SpeechAuthorization { authorized, denied, restricted, notDetermined, unknown };

// Asks the system for the permissions the listen tool needs. Each request answers through its
// callback, on any thread, exactly once.
class MCPPermissionRequester {
  public:
    virtual ~MCPPermissionRequester() = default;
    virtual void requestSpeechRecognition(std::function<void(SpeechAuthorization)> done) = 0;
    virtual void requestMicrophone(std::function<void(bool granted)> done) = 0;
};

// This system's answers. Neither needs a per-application grant here: recognition is there when
// the offline recogniser's model folder is installed, and the microphone when this user may open
// a sound capture device ("pcmC*D*c" in the sound device folder).
class MCPDefaultPermissionRequester final : public MCPPermissionRequester {
  public:
    explicit MCPDefaultPermissionRequester(
        std::filesystem::path soundDevices = "/dev/snd",
        std::filesystem::path speechModel = "/usr/share/pocketsphinx/model/en-us")
        : soundDevices_(std::move(soundDevices)), speechModel_(std::move(speechModel)) {}

    void requestSpeechRecognition(std::function<void(SpeechAuthorization)> done) override;
    void requestMicrophone(std::function<void(bool granted)> done) override;

  private:
    std::filesystem::path soundDevices_;
    std::filesystem::path speechModel_;
};

// Setup mode: prints what it checks, asks for speech recognition and the microphone at the
// same time, prints each answer and, once both are in, says whether the listen tool can work and
// finishes three seconds later. Owned by the main thread, which runs `loop`; the answers may arrive
// on any thread and hop to the loop.
class MCPPermissionSetup {
  public:
    MCPPermissionSetup(RunLoop& loop, std::ostream& out, MCPPermissionRequester& requester,
                       std::function<void()> onFinished)
        : loop_(loop), out_(out), requester_(requester), onFinished_(std::move(onFinished)) {}

    void start();

  private:
    void checkCompletion();

    RunLoop& loop_;
    std::ostream& out_;
    MCPPermissionRequester& requester_;
    std::function<void()> onFinished_;
    bool speechDone_ = false;
    bool micDone_ = false;
    bool allGranted_ = true;
    std::mutex outputMutex_;
};

}  // namespace orvex::mcp
