// The keyboard tap on a private Xvfb: how long a key sent through XTest takes to start its
// launcher's run (median and 99th percentile over 1000 presses), and how long installing the
// grabs of 10000 hotkey launchers takes, from scratch and when every one of them changes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "F5ShortcutEngine.h"
#include "engine/OXEngine.h"
#include "platform/KeyEvent.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/linux/x11/X11GrabPlan.h"
#include "platform/linux/x11/X11InputSynthesizer.h"
#include "platform/linux/x11/X11KeyMap.h"
#include "platform/linux/x11/X11KeyboardTap.h"
#include "support/LoopThread.h"
#include "support/TemporaryHome.h"
#include "support/XvfbServer.h"
// Xlib last: its Success and None macros would break the engine's headers.
// clang-format off
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
// clang-format on

namespace {

using namespace orvex;
using Clock = std::chrono::steady_clock;
using orvex::testing::LoopThread;
using orvex::testing::XvfbServer;

void PressToRunStart(benchmark::State& state) {
    if (!XvfbServer::isInstalled()) {
        state.SkipWithError("Xvfb is not installed");
        return;
    }
    XvfbServer server;
    orvex::testing::TemporaryHome home;
    LoopThread thread;
    RunLoop& loop = thread.loop();
    auto plugin = std::make_shared<bench::StartPlugin>();
    auto sentKeys = std::make_shared<x11::X11SentKeys>();
    std::shared_ptr<x11::X11KeyboardTap> tap;
    std::shared_ptr<OXEngine> engine;
    bench::onLoop(loop, [&] {
        std::shared_ptr<fake::FakeDesktop> desktop;
        Platform platform = fake::makeFakePlatform(loop, &desktop);
        tap = x11::X11KeyboardTap::connect(loop, server.display(), sentKeys);
        platform.keyboardTap = tap;
        platform.inputSynthesizer =
            x11::X11InputSynthesizer::connect(server.display().c_str(), sentKeys);
        engine = bench::createF5ShortcutEngine(loop, platform, home, plugin);
        return 0;
    });
    // The engine starts itself on the loop's next turn; then its grabs go to the server.
    bench::onLoop(loop, [] { return 0; });
    tap->sync();

    Display* user = XOpenDisplay(server.display().c_str());
    const unsigned f5 = *x11::xKeycodeOf(KeyCodes::f5);
    std::vector<double> micros;
    for (auto _ : state) {
        micros.clear();
        for (int press = 0; press < 1000; ++press) {
            const auto sent = Clock::now();
            XTestFakeKeyEvent(user, f5, True, CurrentTime);
            XFlush(user);
            const auto started = plugin->nextStart();
            if (!started) {
                state.SkipWithError("a press started no run");
                break;
            }
            micros.push_back(std::chrono::duration<double, std::micro>(*started - sent).count());
            XTestFakeKeyEvent(user, f5, False, CurrentTime);
            XSync(user, False);
        }
    }
    std::sort(micros.begin(), micros.end());
    if (!micros.empty()) {
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    }
    XCloseDisplay(user);
    bench::destroyOnLoop(loop, engine, tap);
}
BENCHMARK(PressToRunStart)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first strokes of `count` launchers: the keys of a PC keyboard with one of eight sets of
// modifiers, the first eight sets for `half` 0 and the other eight for 1, so that the two halves
// share no stroke. A keyboard has far fewer combinations than 10000, so launchers share strokes
// as they would in a large document.
std::shared_ptr<const std::vector<KeyStroke>> strokes(size_t count, uint64_t half) {
    std::vector<int64_t> keys;
    for (int64_t code = 0; code <= 0x7F; ++code) {
        if (x11::xKeycodeOf(code) && modifierFlagOfKey(code) == 0) {
            keys.push_back(code);
        }
    }
    const uint64_t bits[] = {KeyFlags::shift, KeyFlags::control, KeyFlags::option,
                             KeyFlags::command};
    std::vector<KeyStroke> all;
    for (size_t i = 0; all.size() < count; ++i) {
        const uint64_t set = half * 8 + (i / keys.size()) % 8;
        uint64_t modifiers = 0;
        for (int bit = 0; bit < 4; ++bit) {
            modifiers |= (set & (1u << bit)) != 0 ? bits[bit] : 0;
        }
        all.push_back({keys[i % keys.size()], modifiers});
    }
    return std::make_shared<const std::vector<KeyStroke>>(std::move(all));
}

void InstallGrabs(benchmark::State& state) {
    if (!XvfbServer::isInstalled()) {
        state.SkipWithError("Xvfb is not installed");
        return;
    }
    XvfbServer server;
    RunLoop loop;
    auto tap = x11::X11KeyboardTap::connect(loop, server.display(), nullptr);
    tap->install({});
    const bool changeAll = state.range(0) != 0;
    const auto first = strokes(10000, 0);
    const auto second = strokes(10000, 1);
    for (auto _ : state) {
        state.PauseTiming();
        tap->publishSwallowableStrokes({.firstStrokes = changeAll ? first : strokes(0, 0)});
        tap->sync();
        state.ResumeTiming();
        tap->publishSwallowableStrokes({.firstStrokes = changeAll ? second : first});
        tap->sync();
    }
    state.counters["launchers"] = 10000;
    state.counters["grabs"] = static_cast<double>(x11::X11GrabPlan(*first).grabs().size());
}
BENCHMARK(InstallGrabs)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"replace_all"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
