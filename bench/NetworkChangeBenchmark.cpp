// A network change in a namespace of the benchmark's own, from the kernel's rtnetlink message to
// the start of the reachability check it causes: NetlinkNetworkEvents gathers the burst until the
// socket has been quiet for 300 ms, then SystemEventMonitor starts its probe on the probe queue.
// The figure is the delay beyond that quiet window: the time from the last message that matters
// (as a reader of its own socket sees it arrive) plus the window, to the probe's start. Both
// readers wake on the same messages, so on a busy machine the reference itself can be late and a
// delay comes out below zero; the median is the figure to hold against the target.
#include <benchmark/benchmark.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/RunLoop.h"
#include "base/ThreadQueue.h"
#include "platform/NetworkNamespace.h"
#include "platform/PowerEvents.h"
#include "platform/linux/netlink/NetlinkChangeFilter.h"
#include "platform/linux/netlink/NetlinkNetworkEvents.h"
#include "triggers/SystemEventMonitor.h"

namespace orvex {
namespace {

using Steady = std::chrono::steady_clock;
constexpr auto kQuietPeriod = std::chrono::milliseconds(300);

// A second rtnetlink socket in the namespace, read by a thread of its own: when the last message
// that can change reachability arrived.
class Witness {
  public:
    // Opens the socket in the calling thread's namespace.
    Witness() {
        socket_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
        sockaddr_nl local{};
        local.nl_family = AF_NETLINK;
        local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR |
                          RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;
        ::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        wake_ = ::eventfd(0, EFD_CLOEXEC);
        reader_ = std::thread([this] { read(); });
    }
    ~Witness() {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
        reader_.join();
        ::close(socket_);
        ::close(wake_);
    }

    Steady::time_point lastChange() const { return Steady::time_point(Steady::duration(last_)); }

  private:
    void read() {
        alignas(nlmsghdr) char buffer[32 * 1024];
        for (;;) {
            pollfd fds[2] = {{socket_, POLLIN, 0}, {wake_, POLLIN, 0}};
            ::poll(fds, 2, -1);
            if (fds[1].revents != 0) {
                return;
            }
            const ssize_t length = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
            const auto now = Steady::now();
            if (length > 0 && filter_.containsReachabilityChange(buffer, size_t(length))) {
                last_ = now.time_since_epoch().count();
            }
        }
    }

    int socket_ = -1;
    int wake_ = -1;
    NetlinkChangeFilter filter_;
    std::atomic<Steady::rep> last_{0};
    std::thread reader_;
};

// The probe stands in for the HTTP request: it notes when it was started and answers at once.
struct ProbeStarts {
    std::mutex mutex;
    std::condition_variable started;
    int count = 0;
    Steady::time_point last;

    bool note() {
        std::lock_guard lock(mutex);
        last = Steady::now();
        ++count;
        started.notify_all();
        return true;
    }
    // The start of probe number `number`, once it has started.
    std::optional<Steady::time_point> waitFor(int number) {
        std::unique_lock lock(mutex);
        if (!started.wait_for(lock, std::chrono::seconds(5), [&] { return count >= number; })) {
            return std::nullopt;
        }
        return last;
    }
};

void NetworkChangeToReachabilityCheck(benchmark::State& state) {
    testing::NetworkNamespace space;
    if (space.unavailableReason()) {
        state.SkipWithError(space.unavailableReason()->c_str());
        return;
    }
    if (!space.shell("ip link add veth0 type veth peer name veth1 && ip link set veth0 up && "
                     "ip link set veth1 up")) {
        state.SkipWithError("cannot make a veth pair with ip (package iproute2)");
        return;
    }
    // The carrier comes after the links are up; the service starts once it has, so that the
    // first check it causes is the first change's.
    for (int poll = 0; !space.shell("ip link show veth0 | grep -q LOWER_UP"); ++poll) {
        if (poll == 100) {
            state.SkipWithError("the veth pair never got its carrier");
            return;
        }
    }
    RunLoop loop;
    SerialQueue probeQueue("bench.reachability");
    std::shared_ptr<NetlinkNetworkEvents> events;
    std::unique_ptr<Witness> witness;
    space.run([&] {
        events = NetlinkNetworkEvents::create(loop, {.quietPeriod = kQuietPeriod});
        witness = std::make_unique<Witness>();
    });
    auto monitor =
        SystemEventMonitor::create(loop, std::make_shared<PowerEvents>(), events, probeQueue);
    ProbeStarts probes;
    monitor->setProbe([&probes](const std::string&, Duration) { return probes.note(); });
    monitor->start();
    std::thread mainThread([&loop] { loop.run(); });

    std::vector<double> samples;
    for (auto _ : state) {
        const bool adding = samples.size() % 2 == 0;
        space.shell(std::string("ip addr ") + (adding ? "add" : "del") + " 10.77.0.1/24 dev veth0");
        const auto started = probes.waitFor(int(samples.size()) + 1);
        if (!started) {
            state.SkipWithError("no reachability check started");
            break;
        }
        const auto delay = *started - (witness->lastChange() + kQuietPeriod);
        const double seconds = std::chrono::duration<double>(delay).count();
        samples.push_back(seconds * 1000);
        state.SetIterationTime(std::max(seconds, 0.0));
    }
    loop.stop();
    mainThread.join();
    monitor.reset();
    events.reset();
    witness.reset();

    std::sort(samples.begin(), samples.end());
    if (!samples.empty()) {
        state.counters["median_ms"] = samples[samples.size() / 2];
        state.counters["p90_ms"] = samples[samples.size() * 9 / 10];
        state.counters["p99_ms"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
        state.counters["max_ms"] = samples.back();
        state.counters["min_ms"] = samples.front();
    }
}
BENCHMARK(NetworkChangeToReachabilityCheck)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(100);

}  // namespace
}  // namespace orvex
