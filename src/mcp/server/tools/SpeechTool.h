#pragma once

#include <memory>
#include <nlohmann/json.hpp>

#include "base/Clock.h"

namespace orvex {
class SpeechRecognizer;
class SpeechSynthesizer;
}  // namespace orvex

namespace orvex::mcp {

// speak, stop_speaking, list_voices (synthesis) and listen, list_input_devices (recognition)
// on the platform's speech services. The services answer on the host's main loop; a tool call
// blocks its own scheduler thread until they do, never the loop. Safe from any thread.
class SpeechTool {
  public:
    static constexpr double kDefaultListenSeconds = 5;
    static constexpr double kMinListenSeconds = 1;
    static constexpr double kMaxListenSeconds = 60;
    static constexpr int kMinWordsPerMinute = 50;
    static constexpr int kMaxWordsPerMinute = 500;
    // How long a finished listen waits for the recogniser's answer beyond its duration.
    static constexpr Duration kRecognitionGrace = std::chrono::seconds(10);

    // Either service may be missing; its tools are then not offered.
    SpeechTool(std::shared_ptr<SpeechSynthesizer> synthesizer,
               std::shared_ptr<SpeechRecognizer> recognizer);

    nlohmann::json speak(const nlohmann::json& arguments) const;
    nlohmann::json stopSpeaking(const nlohmann::json& arguments) const;
    nlohmann::json listVoices(const nlohmann::json& arguments) const;
    nlohmann::json listen(const nlohmann::json& arguments) const;
    nlohmann::json listInputDevices(const nlohmann::json& arguments) const;

  private:
    std::shared_ptr<SpeechSynthesizer> synthesizer_;
    std::shared_ptr<SpeechRecognizer> recognizer_;
};

}  // namespace orvex::mcp
