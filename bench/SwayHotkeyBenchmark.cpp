// The sway keyboard tap on a private headless sway: how long F5 sent through the virtual keyboard
// takes to start its launcher's run in the engine (median and 99th percentile over 200 presses),
// beside sway's own `bindsym F5 exec`, timed to the moment its command writes to a pipe.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "F5ShortcutEngine.h"
#include "engine/OXEngine.h"
#include "platform/KeyEvent.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/linux/sway/SwayKeyboardTap.h"
#include "platform/linux/sway/WlrVirtualInput.h"
#include "support/LoopThread.h"
#include "support/SwaySession.h"
#include "support/TemporaryHome.h"

namespace {

using namespace orvex;
using Clock = std::chrono::steady_clock;
using orvex::testing::LoopThread;
using orvex::testing::SwaySession;

constexpr int kPresses = 200;

bool swayIsMissing(benchmark::State& state) {
    const auto missing = SwaySession::missingTool();
    if (missing) {
        state.SkipWithError((*missing + " is not installed").c_str());
    }
    return missing.has_value();
}

std::shared_ptr<sway::WlrVirtualInput> connectKeyboard(const SwaySession& sway,
                                                       benchmark::State& state) {
    std::string why;
    auto input = sway::WlrVirtualInput::connect(
        (sway.runtimeFolder() / sway.waylandDisplay()).string(), sway.ipcSocket(), why);
    if (!input) {
        state.SkipWithError(("no virtual keyboard: " + why).c_str());
    }
    return input;
}

// Presses and releases F5 `kPresses` times, each once `started` (which waits at most 10 s for
// the press's effect and gives the time it came about) has returned; the median and 99th
// percentile of press-to-effect times.
void timePresses(benchmark::State& state, sway::WlrVirtualInput& keyboard,
                 const std::function<std::optional<Clock::time_point>()>& started) {
    std::vector<double> micros;
    for (auto _ : state) {
        micros.clear();
        for (int press = 0; press < kPresses; ++press) {
            const auto sent = Clock::now();
            keyboard.postKeyEvent({KeyEventType::keyDown, KeyCodes::f5, 0, false, true});
            const auto at = started();
            if (!at) {
                state.SkipWithError("a press started nothing");
                return;
            }
            micros.push_back(std::chrono::duration<double, std::micro>(*at - sent).count());
            keyboard.postKeyEvent({KeyEventType::keyUp, KeyCodes::f5, 0, false, true});
        }
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

void PressToRunStart(benchmark::State& state) {
    if (swayIsMissing(state)) {
        return;
    }
    SwaySession sway;
    orvex::testing::TemporaryHome home;
    LoopThread thread;
    RunLoop& loop = thread.loop();
    auto plugin = std::make_shared<bench::StartPlugin>();
    std::shared_ptr<sway::SwayKeyboardTap> tap;
    std::shared_ptr<OXEngine> engine;
    const bool connected = bench::onLoop(loop, [&] {
        std::shared_ptr<fake::FakeDesktop> desktop;
        Platform platform = fake::makeFakePlatform(loop, &desktop);
        tap = sway::SwayKeyboardTap::connect(loop, sway.ipcSocket());
        if (!tap) {
            return false;
        }
        platform.keyboardTap = tap;
        engine = bench::createF5ShortcutEngine(loop, platform, home, plugin);
        return true;
    });
    const auto bound = [&] {
        return bench::onLoop(loop, [&] {
            return tap->boundStrokes().count({KeyCodes::f5, 0}) != 0;
        });
    };
    if (!connected || !testing::pollUntil(bound)) {
        state.SkipWithError("the engine's F5 was not bound in sway");
    } else if (auto keyboard = connectKeyboard(sway, state)) {
        timePresses(state, *keyboard, [&] { return plugin->nextStart(); });
    }
    bench::destroyOnLoop(loop, engine, tap);
}
BENCHMARK(PressToRunStart)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: sway runs the command of its own binding through the shell, which writes a byte to a
// pipe that the benchmark reads.
void PressToSwayExec(benchmark::State& state) {
    if (swayIsMissing(state)) {
        return;
    }
    SwaySession sway;
    const auto pipePath = sway.runtimeFolder() / "started";
    // Opened to read and write: the shell's writes never wait for a reader.
    const int pipe = ::mkfifo(pipePath.c_str(), 0666) == 0 && ::chmod(pipePath.c_str(), 0666) == 0
                         ? ::open(pipePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)
                         : -1;
    if (pipe < 0) {
        state.SkipWithError("cannot make the pipe");
        return;
    }
    sway.swaymsg({"bindsym F5 exec printf x > " + pipePath.string()});
    if (auto keyboard = connectKeyboard(sway, state)) {
        timePresses(state, *keyboard, [&]() -> std::optional<Clock::time_point> {
            pollfd readable{pipe, POLLIN, 0};
            char byte = 0;
            if (::poll(&readable, 1, 10000) != 1 || ::read(pipe, &byte, 1) != 1) {
                return std::nullopt;
            }
            return Clock::now();
        });
    }
    ::close(pipe);
}
BENCHMARK(PressToSwayExec)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
