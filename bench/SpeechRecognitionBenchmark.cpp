// Offline recognition of a spoken phrase of about three seconds from a WAV file, as the listen
// tool decodes it: the real-time factor (decoding time over the recording's length, the model's
// loading included) with a grammar of command phrases and with free dictation, and the word error
// rate of free dictation on espeak-ng's voice.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "base/RunLoop.h"
#include "platform/linux/speech/EspeakSpeechSynthesizer.h"
#include "platform/linux/speech/PocketsphinxRecognizer.h"

namespace orvex {
namespace {

const char* const kPhrase = "please stop the music and open the mail in the evening";
const std::vector<std::string> kCommands{kPhrase, "play the music", "close the window",
                                         "next track"};

struct Fixture {
    RunLoop loop;
    std::shared_ptr<EspeakSpeechSynthesizer> speech = EspeakSpeechSynthesizer::create(loop);
    std::shared_ptr<PocketsphinxRecognizer> recognizer = PocketsphinxRecognizer::create(loop);
    std::filesystem::path wav = std::filesystem::temp_directory_path() / "orvex-bench-phrase.wav";
    double seconds = 0;

    Fixture() {
        speech->speakToFile({kPhrase, std::nullopt, 150}, wav);
        seconds = double(readSpeechWav(wav).size()) / 16000;
    }
    ~Fixture() { std::filesystem::remove(wav); }
};

void recognize(benchmark::State& state, bool withGrammar) {
    Fixture fixture;
    std::string heard;
    double decoding = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        heard = fixture.recognizer->transcribeFile(
            fixture.wav, withGrammar ? std::optional(kCommands) : std::nullopt);
        decoding += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["audio_s"] = fixture.seconds;
    state.counters["real_time_factor"] = decoding / double(state.iterations()) / fixture.seconds;
    state.counters["word_error_rate"] = wordErrorRate(kPhrase, heard);
    state.SetLabel(heard);
}

void BM_RecognizePhraseWithGrammar(benchmark::State& state) {
    recognize(state, true);
}
void BM_RecognizePhraseFreeDictation(benchmark::State& state) {
    recognize(state, false);
}
BENCHMARK(BM_RecognizePhraseWithGrammar)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RecognizePhraseFreeDictation)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace orvex
