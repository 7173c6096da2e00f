// Typing on a private headless sway, every character checked by a foot terminal that writes
// what it receives to a file: characters per second through the engine's virtual keyboard, and
// through wtype (started once per text, as a user's script would) beside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/linux/sway/SwayTree.h"
#include "platform/linux/sway/WlrVirtualInput.h"
#include "support/SwaySession.h"

namespace {

using namespace orvex;
using orvex::testing::PipedProcess;
using orvex::testing::SwaySession;

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Waits until `file` holds `expected`, looking every millisecond (a file that grows byte by byte
// is not read whole each time); false after 60 s.
bool waitForContents(const std::filesystem::path& file, const std::string& expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        if (std::filesystem::file_size(file, error) >= expected.size() && !error) {
            return contents(file) == expected;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// About 1000 characters in lines, plain or with characters no layout has a key for.
std::string textToType(bool unicode) {
    const std::string line =
        unicode ? "The quick brown fox jumps; é ☃ Ω\n" : "The quick brown fox jumps over 13 dogs\n";
    std::string text;
    while (text.size() < 1000) {
        text += line;
    }
    return text;
}

// Types the text of `state`'s argument with `type` into a foot terminal that has the focus; the
// characters per second that reached it.
void timeTyping(benchmark::State& state,
                const std::function<void(const SwaySession&, const std::string&)>& type) {
    if (const auto missing = SwaySession::missingTool({"foot"})) {
        state.SkipWithError((*missing + " is not installed").c_str());
        return;
    }
    SwaySession sway("default_border none");
    // The terminal hands cat each character as it comes, echoes nothing, and says when it has
    // switched, so that no key typed before is lost.
    const auto file = sway.runtimeFolder() / "typed.txt";
    const auto ready = sway.runtimeFolder() / "ready";
    const auto terminal = sway.startClient(
        {"foot", "--app-id", "recorder", "sh", "-c",
         "stty -echo -icanon; : > " + ready.string() + "; exec cat > " + file.string()});
    const bool focused = testing::pollUntil([&] {
        for (const sway::SwayView& view :
             sway::parseSwayViews(sway.swaymsg({"-t", "get_tree", "-r"}))) {
            if (view.focused && view.pid == terminal->pid() && std::filesystem::exists(ready)) {
                return true;
            }
        }
        return false;
    });
    if (!focused) {
        state.SkipWithError("the terminal did not get the focus");
        return;
    }
    const std::string text = textToType(state.range(0) != 0);
    std::string received;
    int64_t characters = 0;
    for (auto _ : state) {
        type(sway, text);
        received += text;
        if (!waitForContents(file, received)) {
            // A client that cannot keep up with the keys can be dropped by the compositor.
            state.SkipWithError(sway::parseSwayViews(sway.swaymsg({"-t", "get_tree", "-r"})).empty()
                                    ? "the terminal's window went away while it was typed at"
                                    : "the terminal did not receive the text typed");
            return;
        }
        for (const char c : text) {
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        }
    }
    state.counters["characters_per_second"] =
        benchmark::Counter(static_cast<double>(characters), benchmark::Counter::kIsRate);
}

void TypeText(benchmark::State& state) {
    std::shared_ptr<sway::WlrVirtualInput> input;
    timeTyping(state, [&](const SwaySession& sway, const std::string& text) {
        if (!input) {
            // Made once, before the clock matters: the engine keeps its keyboard.
            std::string why;
            input = sway::WlrVirtualInput::connect(
                (sway.runtimeFolder() / sway.waylandDisplay()).string(), sway.ipcSocket(), why);
            if (!input) {
                throw std::runtime_error("no virtual keyboard: " + why);
            }
        }
        input->typeText(text);
    });
}
BENCHMARK(TypeText)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"unicode"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void TypeTextWithWtype(benchmark::State& state) {
    timeTyping(state, [](const SwaySession& sway, const std::string& text) {
        if (sway.runClient({"wtype", text}) != 0) {
            throw std::runtime_error("wtype failed");
        }
    });
}
BENCHMARK(TypeTextWithWtype)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"unicode"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
