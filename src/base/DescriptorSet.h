#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "base/DescriptorWatch.h"

namespace orvex {

// The descriptors a RunLoop waits on, in one epoll set, with the eventfd that wakes the wait
// when another thread hands the loop work. Watches are level-triggered: a descriptor left
// readable is reported again on the next wait.
//
// Threads: wait() on the loop's thread only; watch(), wake() and the handles' calls from any.
class DescriptorSet : public std::enable_shared_from_this<DescriptorSet> {
  public:
    using Ready = std::pair<std::shared_ptr<WatchHandle::State>, FdEvents>;

    // Throws std::system_error when the kernel refuses the epoll set or the eventfd.
    static std::shared_ptr<DescriptorSet> create();
    ~DescriptorSet();
    DescriptorSet(const DescriptorSet&) = delete;
    DescriptorSet& operator=(const DescriptorSet&) = delete;

    // Throws std::system_error when the kernel refuses the descriptor (a regular file, say).
    WatchHandle watch(int fd, FdEvents events, WatchCallback callback);
    // Makes the current or next wait() return at once.
    void wake();
    // Waits until a watched descriptor is ready, wake() is called, or `timeout` passes (without
    // one, for as long as it takes), and returns the live watches found ready.
    std::vector<Ready> wait(std::optional<std::chrono::milliseconds> timeout);

    void remove(const WatchHandle::State& state);
    void modify(const WatchHandle::State& state, FdEvents events);

  private:
    DescriptorSet(int epollFd, int wakeFd);

    int epollFd_;
    int wakeFd_;
    std::mutex mutex_;
    std::map<std::uint64_t, std::shared_ptr<WatchHandle::State>> watches_;
    std::uint64_t nextID_ = 1;  // 0 is the wake-up descriptor
};

}  // namespace orvex
