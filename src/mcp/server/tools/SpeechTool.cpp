#include "mcp/server/tools/SpeechTool.h"

#include <fmt/format.h>

#include <algorithm>
#include <future>
#include <sstream>

#include "mcp/protocol/MCPToolArguments.h"
#include "mcp/server/MCPLog.h"
#include "mcp/server/MCPText.h"
#include "mcp/server/MCPToolResult.h"
#include "platform/SpeechRecognizer.h"
#include "platform/SpeechSynthesizer.h"

namespace orvex::mcp {

namespace {

// A speech that never reports its end must not hold a tool thread for ever.
constexpr auto kLongestSpeech = std::chrono::minutes(30);

std::string normalisedLanguage(std::string language) {
    std::transform(language.begin(), language.end(), language.begin(), [](unsigned char c) {
        return c == '_' ? '-' : static_cast<char>(std::tolower(c));
    });
    return language;
}

size_t wordCount(const std::string& text) {
    std::istringstream words(text);
    size_t count = 0;
    for (std::string word; words >> word;) {
        ++count;
    }
    return count;
}

}  // namespace

SpeechTool::SpeechTool(std::shared_ptr<SpeechSynthesizer> synthesizer,
                       std::shared_ptr<SpeechRecognizer> recognizer)
    : synthesizer_(std::move(synthesizer)), recognizer_(std::move(recognizer)) {}

nlohmann::json SpeechTool::speak(const nlohmann::json& arguments) const {
    const auto text = MCPToolArguments::string(arguments, "text");
    if (!text || text->empty()) {
        return MCPToolResult::failure("TOOL_FAILED", "Required parameter: text (non-empty string)");
    }
    SpeechRequest request;
    request.text = *text;
    request.voice = MCPToolArguments::string(arguments, "voice");
    if (const auto rate = MCPToolArguments::integer(arguments, "rate")) {
        request.wordsPerMinute =
            static_cast<int>(std::clamp<int64_t>(*rate, kMinWordsPerMinute, kMaxWordsPerMinute));
    }
    const bool wait = MCPToolArguments::boolean(arguments, "wait").value_or(true);
    const size_t characters = codePointCount(*text);

    auto finished = std::make_shared<std::promise<bool>>();
    std::future<bool> done = finished->get_future();
    try {
        synthesizer_->speak(request,
                            [finished](bool spokenToEnd) { finished->set_value(spokenToEnd); });
    } catch (const SpeechError& error) {
        return MCPToolResult::failure("TOOL_FAILED",
                                      std::string("Failed to start speech: ") + error.what());
    }
    if (!wait) {
        return MCPToolResult::text("Speaking " + std::to_string(characters) +
                                   " characters in background. Use stop_speaking to interrupt.");
    }
    done.wait_for(kLongestSpeech);
    return MCPToolResult::text("Spoke " + std::to_string(wordCount(*text)) + " words (" +
                               std::to_string(characters) + " characters)");
}

nlohmann::json SpeechTool::stopSpeaking(const nlohmann::json&) const {
    return MCPToolResult::text(synthesizer_->stopSpeaking() ? "Stopped speaking."
                                                            : "No speech in progress.");
}

nlohmann::json SpeechTool::listVoices(const nlohmann::json& arguments) const {
    const std::string filter =
        normalisedLanguage(MCPToolArguments::string(arguments, "language").value_or(""));
    nlohmann::json rows = nlohmann::json::array();
    for (const Voice& voice : synthesizer_->voices()) {
        if (normalisedLanguage(voice.language).starts_with(filter)) {
            rows.push_back({{"name", voice.name},
                            {"identifier", voice.identifier},
                            {"language", voice.language}});
        }
    }
    return MCPToolResult::jsonText({{"voices", rows}, {"count", rows.size()}},
                                   "Failed to serialize result");
}

nlohmann::json SpeechTool::listInputDevices(const nlohmann::json&) const {
    nlohmann::json rows = nlohmann::json::array();
    nlohmann::json defaultId;
    for (const AudioInputDevice& device : recognizer_->audioInputDevices()) {
        rows.push_back(
            {{"id", device.identifier}, {"name", device.name}, {"is_default", device.isDefault}});
        if (device.isDefault) {
            defaultId = device.identifier;
        }
    }
    return MCPToolResult::jsonText(
        {{"devices", rows}, {"count", rows.size()}, {"default_device_id", defaultId}},
        "Failed to serialize result");
}

nlohmann::json SpeechTool::listen(const nlohmann::json& arguments) const {
    const double duration =
        std::clamp(MCPToolArguments::number(arguments, "duration").value_or(kDefaultListenSeconds),
                   kMinListenSeconds, kMaxListenSeconds);
    const std::string language = MCPToolArguments::string(arguments, "language").value_or("en-US");
    MCPLog::write(fmt::format("listen: duration={}, language={}", duration, language));

    switch (recognizer_->availability(language)) {
        case RecognitionAvailability::available:
            break;
        case RecognitionAvailability::temporarilyUnavailable:
            return MCPToolResult::failure(
                "TOOL_FAILED", "Speech recognizer is temporarily unavailable. Try again shortly.");
        case RecognitionAvailability::notAuthorized:
            return MCPToolResult::failure(
                "TOOL_FAILED",
                "Speech Recognition permission is not granted. Use check_permissions to see how "
                "to grant it.");
        case RecognitionAvailability::unsupportedLanguage:
        case RecognitionAvailability::unavailable:
            return MCPToolResult::failure(
                "TOOL_FAILED", "Speech recognizer not available for language: " + language);
    }
    // The recogniser of this system works offline.
    MCPLog::write("On-device recognition: yes");
    MCPLog::write("Setting up audio engine...");
    if (recognizer_->audioInputDevices().empty()) {
        return MCPToolResult::failure(
            "TOOL_FAILED",
            "No audio input device found. Connect a microphone and make sure this user may use "
            "it (an input of the sound server, or the audio group).");
    }
    MCPLog::write(fmt::format("Audio engine started. Listening for {}s", duration));

    auto delivered = std::make_shared<std::promise<RecognitionResult>>();
    std::future<RecognitionResult> answer = delivered->get_future();
    recognizer_->recognize(
        {language, durationFromSeconds(duration)},
        [delivered](const RecognitionResult& result) { delivered->set_value(result); });
    RecognitionResult result;
    if (answer.wait_for(durationFromSeconds(duration) + kRecognitionGrace) ==
        std::future_status::ready) {
        result = answer.get();
        MCPLog::write(fmt::format("Duration elapsed. Buffers captured: {}", result.bufferCount));
    } else {
        MCPLog::write("Recognition timed out. Buffers: 0");
    }
    if (result.error && result.transcription.empty()) {
        MCPLog::write("Recognition error: " + *result.error);
        return MCPToolResult::failure(
            "TOOL_FAILED", "Listen result: no speech recognized. Error: " + *result.error);
    }
    if (result.transcription.empty()) {
        return MCPToolResult::text(
            fmt::format("No speech detected during {}s of listening., peak_audio_level: {}",
                        duration, result.peakAudioLevel));
    }
    MCPLog::write("Recognition done: text='" + result.transcription + "'");
    return MCPToolResult::jsonText({{"text", result.transcription},
                                    {"duration_seconds", duration},
                                    {"peak_audio_level", result.peakAudioLevel}},
                                   "Failed to serialize result");
}

}  // namespace orvex::mcp
