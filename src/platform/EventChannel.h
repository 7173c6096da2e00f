#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace orvex {

// Keeps one callback of an EventChannel alive; destroying or cancelling it removes the callback.
// Owners keep their subscriptions as members, so a monitor that stops, or is destroyed, hears
// nothing more. Move-only.
class Subscription {
  public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        if (auto cancel = std::exchange(cancel_, {})) {
            cancel();
        }
    }
    bool isActive() const { return static_cast<bool>(cancel_); }

  private:
    std::function<void()> cancel_;
};

// The callbacks interested in one kind of platform event (an application launched, the machine
// will sleep). Backends call emit() on the main loop; any number of consumers subscribe. A callback
// removed while an emission is under way is not called by it, so a consumer that stops inside a
// callback is never called again. Subscribing and cancelling are safe from any thread.
template <typename... Args>
class EventChannel {
  public:
    using Callback = std::function<void(const Args&...)>;

    EventChannel() = default;
    EventChannel(const EventChannel&) = delete;
    EventChannel& operator=(const EventChannel&) = delete;

    [[nodiscard]] Subscription subscribe(Callback callback) {
        std::lock_guard lock(state_->mutex);
        const uint64_t id = state_->nextId++;
        state_->entries.push_back({id, std::make_shared<Callback>(std::move(callback))});
        return Subscription([weak = std::weak_ptr<State>(state_), id] {
            if (auto state = weak.lock()) {
                std::lock_guard lock(state->mutex);
                std::erase_if(state->entries, [id](const Entry& entry) { return entry.id == id; });
            }
        });
    }

    // Calls every callback in subscription order.
    void emit(const Args&... args) const {
        std::vector<Entry> entries;
        {
            std::lock_guard lock(state_->mutex);
            entries = state_->entries;
        }
        for (const Entry& entry : entries) {
            if (isSubscribed(entry.id) && *entry.callback) {
                (*entry.callback)(args...);
            }
        }
    }

    size_t subscriberCount() const {
        std::lock_guard lock(state_->mutex);
        return state_->entries.size();
    }

  private:
    struct Entry {
        uint64_t id;
        std::shared_ptr<Callback> callback;
    };
    struct State {
        std::mutex mutex;
        uint64_t nextId = 0;
        std::vector<Entry> entries;
    };

    bool isSubscribed(uint64_t id) const {
        std::lock_guard lock(state_->mutex);
        for (const Entry& entry : state_->entries) {
            if (entry.id == id) {
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace orvex
