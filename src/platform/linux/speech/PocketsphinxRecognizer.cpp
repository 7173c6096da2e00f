/*
 * Turns recorded or stored speech into text with PocketSphinx. recognize queues a listen that
 * records from the default input, decodes the samples with transcribe and posts the result to the
 * main loop; transcribeFile reads a WAV file and decodes it on the caller's thread. Each
 * transcription loads a decoder of its own and frees it, so no decoder state is shared. The queued
 * work holds the recogniser only weakly while recording, and a stop token from stopping_ lets the
 * destructor end that recording.
 */
#include "platform/linux/speech/PocketsphinxRecognizer.h"

#include <pocketsphinx/pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sphinxbase/fsg_model.h>
#include <sphinxbase/jsgf.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/AtomicFile.h"
#include "platform/SoundOutput.h"
#include "platform/SpeechSynthesizer.h"
#include "platform/linux/LinuxPermissions.h"
#include "platform/linux/sound/PulseConnection.h"
#include "platform/linux/sound/PulseInputDevices.h"
#include "platform/linux/sound/PulseRecording.h"

namespace orvex {
namespace {

// transcribe takes bare samples without a rate, so the recording and the WAV reader must both keep
// to this one.
constexpr int kSampleRate = 16000;

// Reads a number stored low byte first: 80 3E 00 00 gives 0x3E80, 16000. The cast to uint8_t keeps
// bytes above 0x7F from being sign-extended. The caller must make sure that at + width lies within
// the bytes.
uint32_t little(const std::string& bytes, size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    }
    return value;
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> found;
    for (std::string word; in >> word;) {
        found.push_back(word);
    }
    return found;
}

// Records from the sound server's default input for `length` at most, noting in `result` what
// came in (or that there is no input): the samples heard.
std::vector<int16_t> recordFromDefaultInput(Duration length, std::stop_token stop,
                                            RecognitionResult& result) {
    // Only a sound server failure is turned into a result error; it leaves the samples empty, so
    // recognize skips the decoding.
    try {
        PulseConnection connection(std::nullopt, "Listening");
        RecordedAudio audio = recordDefaultInput(connection, kSampleRate, length, std::move(stop));
        int16_t peak = 0;
        for (int16_t sample : audio.samples) {
            // The magnitude of INT16_MIN, 32768, does not fit in 16 bits and is counted as 32767.
            // The level therefore stays between 0 and 1, and a peak of 16384 gives about 0.5.
            peak = std::max<int16_t>(peak,
                                     sample == INT16_MIN ? INT16_MAX : int16_t(std::abs(sample)));
        }
        result.peakAudioLevel = double(peak) / INT16_MAX;
        result.bufferCount = audio.bufferCount;
        return std::move(audio.samples);
    } catch (const SoundOutputError&) {
        result.error = PocketsphinxRecognizer::kNoInputDevice;
        return {};
    }
}

}  // namespace

// Walks the chunks after the 12-byte RIFF header, skipping those it does not know, until it
// reaches the data. Whatever the reason for refusing a readable file, the error is the same
// SpeechError.
std::vector<int16_t> readSpeechWav(const std::filesystem::path& wav) {
    std::string bytes;
    try {
        bytes = readFile(wav);
    } catch (const FileError& error) {
        throw SpeechError(error.what());
    }
    const auto refuse = [&wav] {
        return SpeechError(wav.string() + " is not a 16 kHz, mono, 16-bit PCM WAV file");
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        throw refuse();
    }
    bool formatFits = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const size_t size = little(bytes, at + 4, 4);
        const size_t body = at + 8;
        // Another chunk that claims more than the file holds ends the search, but a data chunk may
        // do so and is cut to the bytes present.
        if (body + size > bytes.size() && id != "data") {
            break;
        }
        if (id == "fmt " && size >= 16) {
            // The fields are the format tag (1 is PCM), the channels, the rate and the bits per
            // sample. The flag starts false, so data that comes before any format chunk is
            // refused.
            formatFits = little(bytes, body, 2) == 1 && little(bytes, body + 2, 2) == 1 &&
                         little(bytes, body + 4, 4) == kSampleRate &&
                         little(bytes, body + 14, 2) == 16;
        } else if (id == "data") {
            if (!formatFits) {
                break;
            }
            // Half a sample at the end is left out: 7 bytes give 3 samples.
            const size_t length = std::min(size, bytes.size() - body) / 2;
            std::vector<int16_t> samples(length);
            std::memcpy(samples.data(), bytes.data() + body, length * 2);
            return samples;
        }
        // Chunks start at even offsets, so a chunk of 5 bytes is followed by one byte of padding.
        // A 16-byte format chunk at 12 puts the next chunk at 36.
        at = body + size + (size % 2);
    }
    throw refuse();
}

// Counts the fewest words to insert, delete or replace, divided by the expected words. "open the
// door" heard as "open door" gives 1/3. Extra words can take it above 1: "stop" heard as "please
// stop now" gives 2. Words are compared exactly, case included.
double wordErrorRate(const std::string& expected, const std::string& heard) {
    const auto want = words(expected);
    const auto got = words(heard);
    // Two rows of the edit-distance table are enough, as a cell needs only the row above and the
    // cell to its left. The first row says that reaching j heard words from nothing takes j
    // insertions.
    std::vector<size_t> previous(got.size() + 1), current(got.size() + 1);
    for (size_t j = 0; j <= got.size(); ++j) {
        previous[j] = j;
    }
    for (size_t i = 1; i <= want.size(); ++i) {
        current[0] = i;
        for (size_t j = 1; j <= got.size(); ++j) {
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                                   previous[j - 1] + (want[i - 1] == got[j - 1] ? 0 : 1)});
        }
        std::swap(previous, current);
    }
    // The last swap left the finished row in `previous`. With nothing expected there is no count
    // to divide by, so the rate is 0 if nothing was heard and 1 otherwise.
    return want.empty() ? (got.empty() ? 0.0 : 1.0) : double(previous[got.size()]) / want.size();
}

std::shared_ptr<PocketsphinxRecognizer> PocketsphinxRecognizer::create(
    Executor& mainLoop, std::filesystem::path model, std::filesystem::path soundDevices) {
    return std::shared_ptr<PocketsphinxRecognizer>(
        new PocketsphinxRecognizer(mainLoop, std::move(model), std::move(soundDevices)));
}

PocketsphinxRecognizer::PocketsphinxRecognizer(Executor& mainLoop, std::filesystem::path model,
                                               std::filesystem::path soundDevices)
    : mainLoop_(mainLoop), model_(std::move(model)), soundDevices_(std::move(soundDevices)) {
    // The decoder's progress lines would flood the daemon's standard error.
    err_set_logfp(nullptr);
}

bool PocketsphinxRecognizer::modelInstalled() const {
    // The error_code overloads make a folder that cannot be examined count as not installed
    // instead of throwing.
    std::error_code error;
    return std::filesystem::is_directory(model_ / "en-us", error) &&
           std::filesystem::exists(model_ / "cmudict-en-us.dict", error);
}

RecognitionAvailability PocketsphinxRecognizer::availability(const std::string& language) const {
    if (!modelInstalled()) {
        return RecognitionAvailability::unavailable;
    }
    // "en_US" becomes "en-us" and is accepted, as is "EN", while "en-GB" is an unsupported
    // language. A missing model is reported first, whatever the language.
    std::string lower = language;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    std::replace(lower.begin(), lower.end(), '_', '-');
    return lower == "en-us" || lower == "en" ? RecognitionAvailability::available
                                             : RecognitionAvailability::unsupportedLanguage;
}

bool PocketsphinxRecognizer::isMicrophonePermitted() const {
    return hasUsableMicrophone(soundDevices_);
}

std::vector<AudioInputDevice> PocketsphinxRecognizer::audioInputDevices() const {
    // Listening records through the sound server, so its inputs are the ones that count; the
    // sound cards themselves are all there is to show when no server runs.
    if (auto served = pulseInputDevices()) {
        return std::move(*served);
    }
    // "00-00: ALC3246 Analog : ALC3246 Analog : playback 1 : capture 1"
    std::vector<AudioInputDevice> devices;
    std::ifstream in("/proc/asound/pcm");
    for (std::string line; std::getline(in, line);) {
        // Keeps capture devices whose line starts with a two-digit card, a dash and a device; the
        // length check comes before the indexing that relies on it.
        if (line.find("capture") == std::string::npos || line.size() < 7 || line[2] != '-') {
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(line[0])) ||
            !std::isdigit(static_cast<unsigned char>(line[3]))) {
            continue;
        }
        // Going through a number drops the leading zero, since the device name wants "hw:0,0"
        // rather than "hw:00-00".
        const std::string card = std::to_string(std::stoi(line.substr(0, 2)));
        const std::string device = std::to_string(std::stoi(line.substr(3, 2)));
        // In the example above the name starts at index 7 and ends before the next " : ", giving
        // "ALC3246 Analog". The first device found is flagged as the default.
        const size_t nameStart = line.find(": ") + 2;
        const std::string name = line.substr(nameStart, line.find(" : ", nameStart) - nameStart);
        devices.push_back({"hw:" + card + "," + device, name, devices.empty()});
    }
    return devices;
}

std::string PocketsphinxRecognizer::transcribe(
    const std::vector<int16_t>& samples, const std::optional<std::vector<std::string>>& grammar) {
    if (!modelInstalled()) {
        throw SpeechError("the speech model (pocketsphinx-en-us) is not installed");
    }
    const std::string hmm = (model_ / "en-us").string();
    const std::string dict = (model_ / "cmudict-en-us.dict").string();
    const std::string lm = (model_ / "en-us.lm.bin").string();
    // The decoder holds its own reference to the configuration, so both are released on the ways
    // out below.
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-dict",
                                   dict.c_str(), "-lm", lm.c_str(), nullptr);
    ps_decoder_t* decoder = config != nullptr ? ps_init(config) : nullptr;
    if (decoder == nullptr) {
        cmd_ln_free_r(config);
        throw SpeechError("the speech model cannot be loaded from " + model_.string());
    }
    if (grammar) {
        // The phrases "yes" and "no" become "public <phrase> = yes | no;", so the decoder can only
        // answer with one of them.
        std::string jsgf = "#JSGF V1.0;\ngrammar phrases;\npublic <phrase> = ";
        for (size_t i = 0; i < grammar->size(); ++i) {
            jsgf += (i ? " | " : "") + (*grammar)[i];
        }
        jsgf += ";\n";
        // The grammar is built here rather than by ps_set_jsgf_string, which never frees its
        // parse of the text.
        jsgf_t* parsed = jsgf_parse_string(jsgf.c_str(), nullptr);
        jsgf_rule_t* rule = parsed != nullptr ? jsgf_get_public_rule(parsed) : nullptr;
        fsg_model_t* phrases =
            rule != nullptr ? jsgf_build_fsg(parsed, rule, ps_get_logmath(decoder), 6.5) : nullptr;
        // The decoder keeps its own reference to the phrases once it has accepted them, so the one
        // held here is dropped whether or not this succeeds.
        const bool usable = phrases != nullptr && ps_set_fsg(decoder, "phrases", phrases) >= 0 &&
                            ps_set_search(decoder, "phrases") >= 0;
        if (phrases != nullptr) {
            fsg_model_free(phrases);
        }
        if (parsed != nullptr) {
            jsgf_grammar_free(parsed);
        }
        if (!usable) {
            ps_free(decoder);
            cmd_ln_free_r(config);
            throw SpeechError("the grammar holds a word the speech model does not know");
        }
    }
    ps_start_utt(decoder);
    // The last argument says that this is the whole utterance, which lets the decoder normalise
    // over all of it instead of adapting as it goes.
    ps_process_raw(decoder, samples.data(), samples.size(), FALSE, TRUE);
    ps_end_utt(decoder);
    int32 score = 0;
    const char* hypothesis = ps_get_hyp(decoder, &score);
    // The text belongs to the decoder and is copied before that is freed. Null means that no words
    // were found and gives an empty string.
    std::string heard = hypothesis != nullptr ? hypothesis : "";
    ps_free(decoder);
    cmd_ln_free_r(config);
    return heard;
}

std::string PocketsphinxRecognizer::transcribeFile(
    const std::filesystem::path& wav, const std::optional<std::vector<std::string>>& grammar) {
    return transcribe(readSpeechWav(wav), grammar);
}

PocketsphinxRecognizer::~PocketsphinxRecognizer() {
    // A listen under way ends at its next poll rather than at its duration, so that the queue's
    // worker can be joined.
    stopping_.request_stop();
}

// The token is copied into the task, so a recording can still see the stop request after the
// recogniser has gone. In that case onFinished is not called.
void PocketsphinxRecognizer::recognize(const RecognitionRequest& request,
                                       std::function<void(const RecognitionResult&)> onFinished) {
    queue_.post([weak = weak_from_this(), stop = stopping_.get_token(), request,
                 onFinished = std::move(onFinished)] {
        RecognitionResult result;
        std::vector<int16_t> samples;
        // The strong reference lives only inside this lambda, so it is gone before the recording
        // starts.
        const bool usable = [&] {
            const auto self = weak.lock();
            return self &&
                   self->availability(request.language) == RecognitionAvailability::available;
        }();
        if (!usable) {
            result.error = "Speech recognition is not available for " + request.language;
        } else {
            // The recogniser is not held while it records, so that it can go meanwhile and stop
            // the recording on its way.
            samples = recordFromDefaultInput(request.duration, stop, result);
        }
        const auto self = weak.lock();
        // Locked again because the recogniser may have been destroyed during the recording.
        if (!self || stop.stop_requested()) {
            return;
        }
        // Nothing heard needs no decoding: nothing was said.
        if (!result.error && !samples.empty()) {
            try {
                result.transcription = self->transcribe(samples, std::nullopt);
            } catch (const SpeechError& failure) {
                result.error = failure.what();
            }
        }
        // Silence is a final result too, with no error and no transcription set here; the peak
        // level and buffer count tell the caller what came in.
        result.isFinal = !result.error;
        self->mainLoop_.post([onFinished, result] { onFinished(result); });
    });
}

}  // namespace orvex
