#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "base/Executor.h"
#include "base/ThreadQueue.h"
#include "platform/SpeechSynthesizer.h"

namespace orvex {

// Text to speech with espeak-ng, played on the session's sound server (PulseAudio or PipeWire)
// or written to a WAV file. espeak-ng keeps one synthesiser per process, so every synthesis runs
// on the service's own queue, one at a time; a speech that is stopped or replaced is cut off at
// its next block of samples.
//
// espeak-ng's state is the process's, so a process makes one of these at a time.
//
// Threads: create and destroy it on the main loop, which must outlive it and is where
// onFinished arrives; the other members are safe from any thread. speakToFile blocks its caller.
class EspeakSpeechSynthesizer final : public SpeechSynthesizer,
                                      public std::enable_shared_from_this<EspeakSpeechSynthesizer> {
  public:
    static std::shared_ptr<EspeakSpeechSynthesizer> create(Executor& mainLoop);
    ~EspeakSpeechSynthesizer() override;

    // Why nothing can be spoken (espeak-ng's data is missing), when it cannot.
    const std::optional<std::string>& unavailableReason() const { return unavailable_; }

    std::vector<Voice> voices() const override;
    // Throws SpeechError when there is no sound server to play on or the voice is unknown.
    void speak(const SpeechRequest& request,
               std::function<void(bool finished)> onFinished) override;
    bool stopSpeaking() override;
    bool isSpeaking() const override;

    // Writes the speech as a mono 16-bit PCM WAV file at `sampleRate` (16 kHz suits speech
    // recognition). Throws SpeechError when it cannot.
    void speakToFile(const SpeechRequest& request, const std::filesystem::path& file,
                     int sampleRate = 16000);

    // One speech under way; espeak-ng's callback reaches it through the synthesis's user data.
    struct Job;

  private:
    explicit EspeakSpeechSynthesizer(Executor& mainLoop);
    // Runs on the queue: synthesises the request, handing each block of samples to the job.
    void synthesize(Job& job);

    Executor& mainLoop_;
    SerialQueue queue_{"orvex.speech"};
    std::optional<std::string> unavailable_;
    int sampleRate_ = 0;
    mutable std::mutex mutex_;
    std::shared_ptr<Job> current_;
};

}  // namespace orvex
