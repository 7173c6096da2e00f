/*
 * Turns text into samples with espeak-ng and either plays them or gathers them for a WAV file.
 * Both speak and speakToFile make a Job and run synthesize on the queue; espeak-ng calls receive
 * from inside espeak_Synth, and receive sends each block to the job's playback stream or, without
 * one, to its memory. The mutex guards current_, the latest speech, while a job's atomic flag
 * carries cancellation into the callback. A speech's outcome is posted to the main loop, whereas
 * speakToFile waits and throws.
 */
#include "platform/linux/speech/EspeakSpeechSynthesizer.h"

#include <espeak-ng/speak_lib.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <future>

#include "base/AtomicFile.h"

namespace orvex {

// A speech's job is shared by current_, the queued task and the main loop's callback, and its
// playback stream is freed when the last of them lets go.
struct EspeakSpeechSynthesizer::Job {
    SpeechRequest request;
    // Set by other threads under the service's mutex but read on the queue without it, hence
    // atomic.
    std::atomic<bool> cancelled{false};
    // Where the samples go: the sound server, or memory for a file.
    pa_simple* playback = nullptr;
    std::vector<int16_t> samples;
    std::function<void(bool finished)> onFinished;
    std::string error;

    ~Job() {
        if (playback != nullptr) {
            pa_simple_free(playback);
        }
    }
};

namespace {

// Returning 1 tells espeak-ng to abandon the synthesis and 0 to go on. The call that ends a
// synthesis brings null samples, which are skipped.
int receive(short* samples, int count, espeak_EVENT* events) {
    auto* job = static_cast<EspeakSpeechSynthesizer::Job*>(events->user_data);
    if (job == nullptr) {
        return 0;
    }
    if (job->cancelled) {
        return 1;
    }
    if (samples != nullptr && count > 0) {
        if (job->playback != nullptr) {
            int error = 0;
            pa_simple_write(job->playback, samples, size_t(count) * sizeof(short), &error);
        } else {
            job->samples.insert(job->samples.end(), samples, samples + count);
        }
    }
    // Writing to the server can block while its buffer is full, so a cancellation that came
    // meanwhile is caught here rather than a block later.
    return job->cancelled ? 1 : 0;
}

// "en-us" as a language tag: "en-US".
std::string languageTag(std::string code) {
    const size_t dash = code.find('-');
    // Only a two-letter rest is taken for a region: "en-us" becomes "en-US", but "en-gb-scotland"
    // has eleven characters after the first dash and stays as it is.
    if (dash != std::string::npos && code.size() - dash - 1 == 2) {
        std::transform(code.begin() + long(dash), code.end(), code.begin() + long(dash),
                       [](unsigned char c) { return char(std::toupper(c)); });
    }
    return code;
}

// Linear interpolation is enough for speech, whose energy lies well below either rate's limit.
std::vector<int16_t> resample(const std::vector<int16_t>& in, int from, int to) {
    if (from == to || in.empty()) {
        return in;
    }
    // One second at 22050 Hz, 22050 samples, becomes 16000 samples at 16000 Hz. Output 1 then lies
    // at position 1.378, so it mixes 0.622 of input 1 with 0.378 of input 2.
    const size_t count = size_t(double(in.size()) * to / from);
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        const double position = double(i) * from / to;
        // Both neighbours are held to the last sample, so the end of the output does not read past
        // the input.
        const size_t left = std::min(size_t(position), in.size() - 1);
        const size_t right = std::min(left + 1, in.size() - 1);
        const double fraction = position - double(left);
        out[i] = int16_t(in[left] * (1 - fraction) + in[right] * fraction);
    }
    return out;
}

// Writes the 44-byte header and the samples byte by byte, low byte first, whatever the host's byte
// order. For 16000 samples the data size is 32000 and the RIFF size 32036, which counts what
// follows its own field.
std::string wavFile(const std::vector<int16_t>& samples, int sampleRate) {
    std::string bytes;
    auto put32 = [&bytes](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char((value >> (8 * i)) & 0xFF));
    };
    auto put16 = [&bytes](uint16_t value) {
        bytes.push_back(char(value & 0xFF));
        bytes.push_back(char(value >> 8));
    };
    const auto dataSize = uint32_t(samples.size() * 2);
    bytes += "RIFF";
    put32(36 + dataSize);
    bytes += "WAVEfmt ";
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(uint32_t(sampleRate));
    put32(uint32_t(sampleRate) * 2);
    put16(2);
    put16(16);
    bytes += "data";
    put32(dataSize);
    for (int16_t sample : samples) {
        put16(uint16_t(sample));
    }
    return bytes;
}

}  // namespace

std::shared_ptr<EspeakSpeechSynthesizer> EspeakSpeechSynthesizer::create(Executor& mainLoop) {
    return std::shared_ptr<EspeakSpeechSynthesizer>(new EspeakSpeechSynthesizer(mainLoop));
}

EspeakSpeechSynthesizer::EspeakSpeechSynthesizer(Executor& mainLoop) : mainLoop_(mainLoop) {
    // Initialisation runs on the queue like the other espeak-ng calls, so the library is touched
    // from one place only. A failure gives a rate that is not positive, and unavailable_ then
    // makes the other members refuse or return nothing.
    sampleRate_ = queue_.sync([] {
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 100, nullptr, 0);
        if (rate > 0) {
            espeak_SetSynthCallback(&receive);
        }
        return rate;
    });
    if (sampleRate_ <= 0) {
        unavailable_ = "speech is not available: espeak-ng's data cannot be loaded";
    }
}

EspeakSpeechSynthesizer::~EspeakSpeechSynthesizer() {
    stopSpeaking();
}

std::vector<Voice> EspeakSpeechSynthesizer::voices() const {
    if (unavailable_) {
        return {};
    }
    // sync is not const while this method is, hence the cast. The list belongs to espeak-ng, so
    // its strings are copied while still on the queue.
    return const_cast<SerialQueue&>(queue_).sync([] {
        std::vector<Voice> found;
        for (const espeak_VOICE** voice = espeak_ListVoices(nullptr); voice && *voice; ++voice) {
            // The languages are a priority byte and a name, repeated; the first is the voice's own.
            const char* languages = (*voice)->languages;
            const std::string language =
                languages != nullptr && languages[0] != 0 ? languageTag(languages + 1) : "";
            found.push_back({(*voice)->identifier ? (*voice)->identifier : "",
                             (*voice)->name ? (*voice)->name : "", language});
        }
        return found;
    });
}

void EspeakSpeechSynthesizer::synthesize(Job& job) {
    const SpeechRequest& request = job.request;
    if (request.voice && espeak_SetVoiceByName(request.voice->c_str()) != EE_OK) {
        job.error = "no voice named \"" + *request.voice + "\"";
        return;
    }
    if (!request.voice) {
        // espeak-ng keeps the voice from the synthesis before, so a request that names none must
        // set the default again.
        espeak_SetVoiceByName("en-us");
    }
    // A missing rate becomes 175 words a minute, and a request for 600 is lowered to 450.
    espeak_SetParameter(espeakRATE, std::clamp(request.wordsPerMinute.value_or(175), 80, 450), 0);
    // The size includes the terminating zero. The job's address comes back in the events as
    // user_data, and the call returns only when the synthesis is over, so the reference stays
    // valid throughout.
    espeak_Synth(request.text.c_str(), request.text.size() + 1, 0, POS_CHARACTER, 0,
                 espeakCHARS_UTF8, nullptr, &job);
    if (job.playback != nullptr) {
        // A speech that was stopped goes quiet at once instead of playing what the server holds.
        int error = 0;
        if (job.cancelled) {
            pa_simple_flush(job.playback, &error);
        } else {
            pa_simple_drain(job.playback, &error);
        }
    }
}

void EspeakSpeechSynthesizer::speak(const SpeechRequest& request,
                                    std::function<void(bool finished)> onFinished) {
    if (unavailable_) {
        throw SpeechError(*unavailable_);
    }
    auto job = std::make_shared<Job>();
    job->request = request;
    job->onFinished = std::move(onFinished);
    const pa_sample_spec format{PA_SAMPLE_S16LE, uint32_t(sampleRate_), 1};
    int error = 0;
    // The stream is opened on the calling thread before anything is queued, so without a sound
    // server the caller gets the exception and a speech under way is left alone.
    job->playback = pa_simple_new(nullptr, "Orvex", PA_STREAM_PLAYBACK, nullptr, "speech", &format,
                                  nullptr, nullptr, &error);
    if (job->playback == nullptr) {
        throw SpeechError(std::string("no sound server to speak on (") + pa_strerror(error) + ")");
    }
    {
        std::lock_guard lock(mutex_);
        // The old speech is cancelled so that its synthesis soon frees the queue for this one.
        // Setting current_ before posting lets stopSpeaking cancel a speech that is still waiting
        // its turn.
        if (current_) {
            current_->cancelled = true;
        }
        current_ = job;
    }
    queue_.post([weak = weak_from_this(), job] {
        auto self = weak.lock();
        // When the service is gone the job is dropped and onFinished is not called.
        if (!self) {
            return;
        }
        self->synthesize(*job);
        const bool finished = !job->cancelled && job->error.empty();
        {
            std::lock_guard lock(self->mutex_);
            // A newer speech may have taken current_ meanwhile, and it must not be cleared by the
            // end of this one.
            if (self->current_ == job) {
                self->current_.reset();
            }
        }
        if (job->onFinished) {
            self->mainLoop_.post([job, finished] { job->onFinished(finished); });
        }
    });
}

bool EspeakSpeechSynthesizer::stopSpeaking() {
    std::lock_guard lock(mutex_);
    if (!current_) {
        return false;
    }
    current_->cancelled = true;
    // Cleared at once, so isSpeaking is false even while the cancelled synthesis is still winding
    // down.
    current_.reset();
    return true;
}

bool EspeakSpeechSynthesizer::isSpeaking() const {
    std::lock_guard lock(mutex_);
    return current_ != nullptr;
}

void EspeakSpeechSynthesizer::speakToFile(const SpeechRequest& request,
                                          const std::filesystem::path& file, int sampleRate) {
    if (unavailable_) {
        throw SpeechError(*unavailable_);
    }
    // The job can live on the stack because sync waits for the synthesis. It has no playback
    // stream, so receive gathers the samples, and it never enters current_, so stopSpeaking does
    // not affect it.
    Job job;
    job.request = request;
    queue_.sync([this, &job] { synthesize(job); });
    if (!job.error.empty()) {
        throw SpeechError(job.error);
    }
    try {
        writeFileAtomically(file,
                            wavFile(resample(job.samples, sampleRate_, sampleRate), sampleRate),
                            kPublicReadable);
    } catch (const FileError& error) {
        throw SpeechError(error.what());
    }
}

}  // namespace orvex
