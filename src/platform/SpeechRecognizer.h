#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Clock.h"

namespace orvex {

enum class RecognitionAvailability {
    available,
    unsupportedLanguage,     // no recogniser for the language
    temporarilyUnavailable,  // exists, but cannot run now
    notAuthorized,           // the user has not allowed speech recognition
    unavailable,             // this system has no speech recognition at all
};

struct AudioInputDevice {
    std::string identifier{};
    std::string name{};
    bool isDefault = false;
    bool operator==(const AudioInputDevice&) const = default;
};

struct RecognitionRequest {
    std::string language = "en-US";
    Duration duration{};
};

struct RecognitionResult {
    std::string transcription{};
    bool isFinal = false;
    std::optional<std::string> error{};
    // 0 to 1; how loud the loudest captured moment was.
    double peakAudioLevel = 0;
    int bufferCount = 0;
    bool operator==(const RecognitionResult&) const = default;
};

// Speech to text from the default microphone, and the microphones there are. Many systems have
// no recogniser; they say so through availability() rather than failing later. Safe from any
// thread; the result arrives on the main loop.
class SpeechRecognizer {
  public:
    virtual ~SpeechRecognizer() = default;

    virtual RecognitionAvailability availability(const std::string& language) const = 0;
    virtual bool isMicrophonePermitted() const = 0;
    virtual std::vector<AudioInputDevice> audioInputDevices() const = 0;

    // Listens for the request's duration, then delivers what was understood. A recogniser that is
    // not available delivers a result with an error instead.
    virtual void recognize(const RecognitionRequest& request,
                           std::function<void(const RecognitionResult&)> onFinished) = 0;
};

}  // namespace orvex
