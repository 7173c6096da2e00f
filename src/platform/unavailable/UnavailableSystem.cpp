// Power, network, clock, speech, log, script and preference services of a machine that lacks
// the mechanism behind them.
#include <nlohmann/json.hpp>

#include "platform/ClockEvents.h"
#include "platform/LogStore.h"
#include "platform/NetworkEvents.h"
#include "platform/PowerEvents.h"
#include "platform/ScriptRunner.h"
#include "platform/SpeechRecognizer.h"
#include "platform/SpeechSynthesizer.h"
#include "platform/UserDefaults.h"
#include "platform/unavailable/UnavailableServices.h"

namespace orvex {
namespace {

// Event sources that never fire: without them the monitors simply see nothing happen.
class SilentPowerEvents final : public PowerEvents {};
// Overrides nothing, so its behaviour is entirely that of the base class; a pure virtual method
// added to the base would stop the factory below from compiling.
class SilentNetworkEvents final : public NetworkEvents {};
class SilentClockEvents final : public ClockEvents {};

class UnavailableSpeechSynthesizer final : public SpeechSynthesizer {
  public:
    explicit UnavailableSpeechSynthesizer(std::string reason) : reason_(std::move(reason)) {}
    std::vector<Voice> voices() const override { return {}; }
    // The completion callback is dropped without being called, so the exception is the only report
    // of failure; a caller that waits for the callback must handle the throw as well.
    void speak(const SpeechRequest&, std::function<void(bool)>) override {
        throw SpeechError(reason_);
    }
    // False because there is never speech to stop, in step with isSpeaking().
    bool stopSpeaking() override { return false; }
    bool isSpeaking() const override { return false; }

  private:
    std::string reason_;
};

class UnavailableSpeechRecognizer final : public SpeechRecognizer {
  public:
    // The loop is held by reference and must outlive the recognizer.
    UnavailableSpeechRecognizer(std::string reason, Executor& mainLoop)
        : reason_(std::move(reason)), mainLoop_(mainLoop) {}
    RecognitionAvailability availability(const std::string&) const override {
        return RecognitionAvailability::unavailable;
    }
    bool isMicrophonePermitted() const override { return false; }
    std::vector<AudioInputDevice> audioInputDevices() const override { return {}; }
    // Unlike speak() above, failure arrives through the callback and not as an exception, so
    // callers handle it where they handle results.
    void recognize(const RecognitionRequest&,
                   std::function<void(const RecognitionResult&)> onFinished) override {
        RecognitionResult result;
        // Marked final because no further result follows; without it a caller could go on waiting
        // for one.
        result.isFinal = true;
        result.error = reason_;
        // The task carries its own copy of the result and the callback, and nothing of the
        // recognizer, which may be gone by the time it runs.
        mainLoop_.post([onFinished = std::move(onFinished), result] { onFinished(result); });
    }

  private:
    std::string reason_;
    Executor& mainLoop_;
};

class UnavailableLogStore final : public LogStore {
  public:
    explicit UnavailableLogStore(std::string reason) : reason_(std::move(reason)) {}
    // Throws instead of returning an empty list, which would read as a log with no matching
    // entries.
    std::vector<LogEntry> query(const LogQuery&) override {
        throw LogStoreError(LogStoreError::Kind::unavailable, reason_);
    }

  private:
    std::string reason_;
};

class UnavailableScriptRunner final : public ScriptRunner {
  public:
    explicit UnavailableScriptRunner(std::string reason) : reason_(std::move(reason)) {}
    bool supportsLanguage(const std::string&) const override { return false; }
    // Throws whatever the language, so a caller that skips supportsLanguage() still learns that
    // the script did not run.
    std::string run(const ScriptRequest&) override { throw ScriptError(reason_, -1); }

  private:
    std::string reason_;
};

// Nothing is stored, so a write throws rather than seem to keep a value it drops.
class UnavailableUserDefaults final : public UserDefaults {
  public:
    explicit UnavailableUserDefaults(std::string reason) : reason_(std::move(reason)) {}
    std::optional<nlohmann::json> value(const std::string&) const override { return std::nullopt; }
    void setValue(const std::string&, const nlohmann::json&) override {
        throw UserDefaultsError(reason_);
    }
    // Does nothing and does not throw, unlike setValue(): no key ever has a value here, so the
    // state the caller asks for already holds.
    void removeValue(const std::string&) override {}

  private:
    std::string reason_;
};

}  // namespace

// The three event factories take no reason because their objects have no call that would report
// one.
std::shared_ptr<PowerEvents> unavailablePowerEvents() {
    return std::make_shared<SilentPowerEvents>();
}

std::shared_ptr<NetworkEvents> unavailableNetworkEvents() {
    return std::make_shared<SilentNetworkEvents>();
}

std::shared_ptr<ClockEvents> unavailableClockEvents() {
    return std::make_shared<SilentClockEvents>();
}

std::shared_ptr<SpeechSynthesizer> unavailableSpeechSynthesizer(std::string reason) {
    return std::make_shared<UnavailableSpeechSynthesizer>(std::move(reason));
}

std::shared_ptr<SpeechRecognizer> unavailableSpeechRecognizer(std::string reason,
                                                              Executor& mainLoop) {
    return std::make_shared<UnavailableSpeechRecognizer>(std::move(reason), mainLoop);
}

std::shared_ptr<LogStore> unavailableLogStore(std::string reason) {
    return std::make_shared<UnavailableLogStore>(std::move(reason));
}

std::shared_ptr<ScriptRunner> unavailableScriptRunner(std::string reason) {
    return std::make_shared<UnavailableScriptRunner>(std::move(reason));
}

std::shared_ptr<UserDefaults> unavailableUserDefaults(std::string reason) {
    return std::make_shared<UnavailableUserDefaults>(std::move(reason));
}

}  // namespace orvex
