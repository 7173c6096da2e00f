#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvex {

class SpeechError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Voice {
    std::string identifier{};
    std::string name{};
    std::string language{};  // "en-US"
    bool operator==(const Voice&) const = default;
};

struct SpeechRequest {
    std::string text{};
    std::optional<std::string> voice{};  // a voice name; the system default when absent
    std::optional<int> wordsPerMinute{};
    bool operator==(const SpeechRequest&) const = default;
};

// Text to speech. Speaking is asynchronous: speak() returns at once and onFinished arrives on the
// main loop when the speech ends, with true when it was spoken to the end and false when it was
// stopped or replaced. Safe from any thread.
class SpeechSynthesizer {
  public:
    virtual ~SpeechSynthesizer() = default;

    virtual std::vector<Voice> voices() const = 0;
    // Stops whatever is being spoken, then speaks. Throws SpeechError when speech cannot start.
    virtual void speak(const SpeechRequest& request,
                       std::function<void(bool finished)> onFinished) = 0;
    // Returns whether anything was being spoken.
    virtual bool stopSpeaking() = 0;
    virtual bool isSpeaking() const = 0;
};

}  // namespace orvex
