#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace orvex {

// What a watched descriptor is waited for, and what it was found ready for. `closed` (hang-up or
// error) is always reported, whether asked for or not, as the kernel does.
enum class FdEvents : std::uint32_t {
    none = 0,
    readable = 1,
    writable = 2,
    closed = 4,
};

constexpr FdEvents operator|(FdEvents a, FdEvents b) {
    return static_cast<FdEvents>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr FdEvents operator&(FdEvents a, FdEvents b) {
    return static_cast<FdEvents>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
constexpr bool any(FdEvents events) {
    return events != FdEvents::none;
}

using WatchCallback = std::function<void(FdEvents ready)>;

class DescriptorSet;

// A handle on a descriptor watched by a RunLoop. Copies share the watch; dropping every handle
// does not end it (owners cancel their watches before closing the descriptor).
class WatchHandle {
  public:
    WatchHandle() = default;

    // Ends the watch; a callback already started finishes, no other one starts. Call it before
    // closing the descriptor. Safe from any thread, idempotent.
    void cancel();
    // True until the watch is cancelled.
    bool isActive() const;
    // Changes what the descriptor is waited for (a connection that has read its request waits
    // to write its answer). Safe from any thread; does nothing once cancelled.
    void setEvents(FdEvents events);

  private:
    friend class DescriptorSet;
    struct State {
        int fd = -1;
        std::uint64_t id = 0;
        WatchCallback callback;
        std::atomic<bool> cancelled{false};
        std::weak_ptr<DescriptorSet> set;
    };
    explicit WatchHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace orvex
