#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/Clock.h"
#include "base/RunLoop.h"
#include "platform/NetworkEvents.h"
#include "platform/linux/netlink/NetlinkChangeFilter.h"

namespace orvex {

// The machine's network changes from the kernel's rtnetlink socket: links, addresses and default
// routes, with no polling. One change on a real machine is a burst of messages (carrier, then
// addresses, then routes, over a few hundred milliseconds), so the messages that matter are
// gathered until the socket has been quiet for quietPeriod, or for at most longestBurst, and each
// burst gives one onNetworkConfigurationChanged, which starts one reachability check.
//
// Threads: create and destroy it on the main loop, which must outlive it. The socket is read by a
// thread of its own until the main loop can watch descriptors; the socket is opened by create(),
// in the network namespace of the calling thread. Bursts are timed on the main loop's clock.
class NetlinkNetworkEvents final : public NetworkEvents,
                                   public std::enable_shared_from_this<NetlinkNetworkEvents> {
  public:
    struct Timing {
        Duration quietPeriod = std::chrono::milliseconds(300);
        Duration longestBurst = std::chrono::seconds(3);
    };

    static std::shared_ptr<NetlinkNetworkEvents> create(RunLoop& mainLoop, Timing timing);
    static std::shared_ptr<NetlinkNetworkEvents> create(RunLoop& mainLoop) {
        return create(mainLoop, Timing{});
    }
    ~NetlinkNetworkEvents() override;
    NetlinkNetworkEvents(const NetlinkNetworkEvents&) = delete;
    NetlinkNetworkEvents& operator=(const NetlinkNetworkEvents&) = delete;

    // Why changes go unnoticed, when the kernel refused the socket.
    const std::optional<std::string>& unavailableReason() const { return unavailable_; }
    // How many messages that matter have reached the main loop; tests wait on it.
    size_t changesHeard() const { return changesHeard_; }

  private:
    NetlinkNetworkEvents(RunLoop& mainLoop, Timing timing);
    void open();
    // The reader thread's work.
    void read();
    // Main loop: one message that matters, as part of the burst under way or a new one.
    void changed();
    void burstEnded();

    RunLoop& mainLoop_;
    Timing timing_;
    int socket_ = -1;
    int wakeFd_ = -1;
    // The dump's answers are told apart from notifications by our port and its sequence number.
    uint32_t portID_ = 0;
    uint32_t dumpSequence_ = 0;
    NetlinkChangeFilter filter_;
    std::thread reader_;
    std::optional<std::string> unavailable_;
    std::optional<MonotonicTime> burstStart_;
    TimerHandle burstTimer_;
    size_t changesHeard_ = 0;
};

}  // namespace orvex
