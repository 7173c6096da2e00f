// Typing through XTest on a private Xvfb, every character checked by a client that receives it as
// a focused application would: characters per second, layout keys and spare key codes mixed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/linux/x11/X11InputSynthesizer.h"
#include "platform/x11/X11KeyRecorder.h"
#include "support/XvfbServer.h"

namespace {

using orvex::testing::X11KeyRecorder;
using orvex::testing::XvfbServer;
using orvex::x11::X11InputSynthesizer;
using orvex::x11::X11SentKeys;

// Each iteration types the whole text and ends once the recorder has received it, so the measured
// time covers delivery as well as sending. The recorder is created and destroyed with the timer
// paused, and each iteration gets a fresh one, so text from an earlier pass cannot satisfy the
// wait.
void TypeText(benchmark::State& state) {
    if (!XvfbServer::isInstalled()) {
        state.SkipWithError("Xvfb is not installed");
        return;
    }
    XvfbServer server;
    auto synthesizer =
        X11InputSynthesizer::connect(server.display().c_str(), std::make_shared<X11SentKeys>());
    const std::string line = state.range(0) != 0 ? "The quick brown fox jumps; é ☃ Ω\n"
                                                 : "The quick brown fox jumps over 13 dogs\n";
    std::string text;
    // Whole lines are added until the text holds at least 1000 bytes: the plain line has 39, so 26
    // copies give 1014.
    while (text.size() < 1000) {
        text += line;
    }
    int64_t characters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto recorder = std::make_unique<X11KeyRecorder>(server.display());
        state.ResumeTiming();
        synthesizer->typeText(text);
        if (!recorder->waitForText(text, std::chrono::seconds(60))) {
            state.SkipWithError("the client did not receive the text typed");
            return;
        }
        state.PauseTiming();
        recorder.reset();
        state.ResumeTiming();
        for (const char c : text) {
            // UTF-8 continuation bytes (binary 10xxxxxx) are skipped, so ☃, three bytes long,
            // counts as one character.
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        }
    }
    // kIsRate divides the total over all iterations by the timed seconds.
    state.counters["characters_per_second"] =
        benchmark::Counter(static_cast<double>(characters), benchmark::Counter::kIsRate);
}
BENCHMARK(TypeText)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"unicode"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
