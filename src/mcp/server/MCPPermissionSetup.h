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

// This system's answers while it has no speech recogniser: recognition cannot be authorised
// (its status is unknown). The microphone needs no per-application grant here; what decides is
// whether this user may open a sound capture device ("pcmC*D*c" in the sound device folder).
class MCPDefaultPermissionRequester final : public MCPPermissionRequester {
  public:
    explicit MCPDefaultPermissionRequester(std::filesystem::path soundDevices = "/dev/snd")
        : soundDevices_(std::move(soundDevices)) {}

    void requestSpeechRecognition(std::function<void(SpeechAuthorization)> done) override {
        done(SpeechAuthorization::unknown);
    }
    void requestMicrophone(std::function<void(bool granted)> done) override;

  private:
    std::filesystem::path soundDevices_;
};

// Setup mode: prints what it asks for, asks for speech recognition and the microphone at the
// same time, prints each answer and, once both are in, says goodbye and finishes three seconds
// later. Owned by the main thread, which runs `loop`; the answers may arrive on any thread and
// hop to the loop.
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
    std::mutex outputMutex_;
};

}  // namespace orvex::mcp
