#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

struct nlmsghdr;

namespace orvex {

// Decides which rtnetlink messages can change whether the internet is reachable: an interface
// added or removed, or one whose up, running or carrier state changed; an address that is not
// link- or host-local added or removed; a default route of the main table added or removed.
// The kernel repeats link messages for changes that do not matter here (statistics, names,
// queues), so it remembers each interface's last state and reports only real transitions.
// Loopback interfaces never count.
//
// A plain object with no threads: the socket's reader owns it.
class NetlinkChangeFilter {
  public:
    // Learns the state a link message tells without reporting it (the answers to the dump that
    // seeds the filter at start).
    void learn(const nlmsghdr& message);
    // True when `message` is a change of the kind above; learns it as well.
    bool isReachabilityChange(const nlmsghdr& message);
    // True when any message of a buffer the kernel filled is a change.
    bool containsReachabilityChange(const void* buffer, size_t length);

  private:
    bool linkChanged(const nlmsghdr& message);

    // Interface index to its flags that matter.
    std::map<int, uint32_t> links_;
};

}  // namespace orvex
