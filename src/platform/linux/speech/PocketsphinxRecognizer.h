#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/Executor.h"
#include "base/ThreadQueue.h"
#include "platform/SpeechRecognizer.h"

namespace orvex {

// Offline speech recognition with pocketsphinx and its packaged US-English model, from the
// session's default input (through the sound server) or from a WAV file. Free dictation uses the
// model's language model; a grammar of the phrases expected (command words) is far more reliable
// where one is known.
//
// Threads: create and destroy it on the main loop, which must outlive it and is where
// recognize() delivers; listening and decoding run on the service's own queue. A listen ends at
// its duration whatever the input delivers, and at once when the recogniser goes (it then
// delivers nothing). transcribeFile blocks its caller and is safe from any thread.
class PocketsphinxRecognizer final : public SpeechRecognizer,
                                     public std::enable_shared_from_this<PocketsphinxRecognizer> {
  public:
    static constexpr const char* kDefaultModel = "/usr/share/pocketsphinx/model/en-us";
    // What a machine with nothing to listen with is told.
    static constexpr const char* kNoInputDevice =
        "No audio input device found. Connect a microphone and make sure this user may use it (an "
        "input of the sound server, or the audio group).";

    static std::shared_ptr<PocketsphinxRecognizer> create(
        Executor& mainLoop, std::filesystem::path model = kDefaultModel,
        std::filesystem::path soundDevices = "/dev/snd");
    ~PocketsphinxRecognizer() override;

    RecognitionAvailability availability(const std::string& language) const override;
    bool isMicrophonePermitted() const override;
    std::vector<AudioInputDevice> audioInputDevices() const override;
    void recognize(const RecognitionRequest& request,
                   std::function<void(const RecognitionResult&)> onFinished) override;

    // The words in a 16 kHz, mono, 16-bit PCM WAV file; with `grammar`, only those phrases are
    // heard. Throws SpeechError for another kind of file or a missing model.
    std::string transcribeFile(
        const std::filesystem::path& wav,
        const std::optional<std::vector<std::string>>& grammar = std::nullopt);
    std::string transcribe(const std::vector<int16_t>& samples,
                           const std::optional<std::vector<std::string>>& grammar);

  private:
    PocketsphinxRecognizer(Executor& mainLoop, std::filesystem::path model,
                           std::filesystem::path soundDevices);
    bool modelInstalled() const;

    Executor& mainLoop_;
    std::filesystem::path model_;
    std::filesystem::path soundDevices_;
    std::stop_source stopping_;
    SerialQueue queue_{"orvex.listen"};
};

// 16 kHz mono 16-bit samples from a WAV file; throws SpeechError for anything else.
std::vector<int16_t> readSpeechWav(const std::filesystem::path& wav);

// The word error rate of `heard` against `expected`: word edits over the expected words.
double wordErrorRate(const std::string& expected, const std::string& heard);

}  // namespace orvex
