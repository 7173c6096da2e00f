#pragma once

// An engine for the key-to-run benchmarks: one shortcut, launched by F5, whose one action notes
// when each of its runs starts, on a loop that runs on a thread of its own.
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "engine/OXEngine.h"
#include "platform/KeyEvent.h"
#include "support/TemporaryHome.h"

namespace orvex::bench {

// Notes when each run starts, for the key sender to wait on.
class StartPlugin final : public InstantActionPlugin {
  public:
    using Clock = std::chrono::steady_clock;

    PluginResult execute(const Parameters&) override {
        std::lock_guard lock(mutex_);
        started_.push_back(Clock::now());
        changed_.notify_all();
        return PluginResult::success("");
    }

    // When the run after the last one handed out started; nothing when none started in 10 s.
    std::optional<Clock::time_point> nextStart() {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(10),
                               [this] { return started_.size() > handedOut_; })) {
            return std::nullopt;
        }
        return started_[handedOut_++];
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Clock::time_point> started_;
    size_t handedOut_ = 0;
};

// Runs `task` on `loop` and waits for its result.
template <typename F>
auto onLoop(RunLoop& loop, F task) {
    std::packaged_task<decltype(task())()> packaged(std::move(task));
    auto result = packaged.get_future();
    loop.post([&packaged] { packaged(); });
    return result.get();
}

// The engine over `platform`, made on its loop's thread; it starts itself on the loop's next turn.
inline std::shared_ptr<OXEngine> createF5ShortcutEngine(RunLoop& loop, Platform platform,
                                                        const testing::TemporaryHome& home,
                                                        std::shared_ptr<StartPlugin> plugin) {
    DataStore store;
    const EntityID launcher = store.takeNextID(EntityKind::launcher);
    store.launchers.push_back(
        Launcher{.id = launcher, .name = "F5", .trigger = HotkeyTrigger{.keycode = KeyCodes::f5}});
    const EntityID action = store.takeNextID(EntityKind::action);
    store.actions.push_back(Action{.id = action, .name = "start", .pluginClass = "Start"});
    store.shortcuts.push_back(Shortcut{.id = store.takeNextID(EntityKind::shortcut),
                                       .name = "start",
                                       .actions = {ActionReference{.id = action}},
                                       .launchers = {{launcher, true}}});
    OXEngineConfiguration config;
    config.worker = &loop;
    config.storage.loadAtStart = [store] { return store; };
    config.storage.save = [](const DataStore&) {};
    auto engine = OXEngine::create(loop, std::move(platform), home.paths(), config);
    engine->pluginRunner()->registerPlugin(std::move(plugin), "Start");
    return engine;
}

// Ends the engine, then its keyboard tap, on the loop's thread, where both live.
template <typename Tap>
void destroyOnLoop(RunLoop& loop, std::shared_ptr<OXEngine>& engine, std::shared_ptr<Tap>& tap) {
    onLoop(loop, [&] {
        engine.reset();
        OXEngine::resetShared();
        tap.reset();
        return 0;
    });
}

}  // namespace orvex::bench
