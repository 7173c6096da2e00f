/*
 * Sorts rtnetlink messages into those that may change reachability and those that do not. Link
 * messages are compared with the flags remembered per interface index, while addresses and routes
 * are judged from the message alone. Seeding through learn() comes first; otherwise the first
 * message about a known link counts as a change.
 */
#include "platform/linux/netlink/NetlinkChangeFilter.h"

#include <linux/if.h>
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

namespace orvex {
namespace {

// A link with flags 0x11043 is stored as 0x10041; turning on promiscuous mode (0x100) leaves that
// value alone, while losing the carrier alters it.
constexpr uint32_t kLinkFlagsThatMatter = IFF_UP | IFF_RUNNING | IFF_LOWER_UP;

template <typename Payload>
const Payload* payload(const nlmsghdr& message) {
    // A message too short for its payload type gives null, so callers never read past its end.
    if (message.nlmsg_len < NLMSG_LENGTH(sizeof(Payload))) {
        return nullptr;
    }
    return static_cast<const Payload*>(NLMSG_DATA(&message));
}

}  // namespace

void NetlinkChangeFilter::learn(const nlmsghdr& message) {
    if (message.nlmsg_type == RTM_NEWLINK) {
        if (const auto* link = payload<ifinfomsg>(message)) {
            links_[link->ifi_index] = link->ifi_flags & kLinkFlagsThatMatter;
        }
    }
}

bool NetlinkChangeFilter::linkChanged(const nlmsghdr& message) {
    const auto* link = payload<ifinfomsg>(message);
    if (link == nullptr || (link->ifi_flags & IFF_LOOPBACK) != 0) {
        return false;
    }
    if (message.nlmsg_type == RTM_DELLINK) {
        // Forgetting the index makes a later link that reuses it count as new.
        links_.erase(link->ifi_index);
        return true;
    }
    const uint32_t flags = link->ifi_flags & kLinkFlagsThatMatter;
    const auto known = links_.find(link->ifi_index);
    const bool changed = known == links_.end() || known->second != flags;
    links_[link->ifi_index] = flags;
    return changed;
}

bool NetlinkChangeFilter::isReachabilityChange(const nlmsghdr& message) {
    switch (message.nlmsg_type) {
        case RTM_NEWLINK:
        case RTM_DELLINK:
            return linkChanged(message);
        case RTM_NEWADDR:
        case RTM_DELADDR: {
            const auto* address = payload<ifaddrmsg>(message);
            // An fe80:: address has link scope and is passed over; a global one counts.
            return address != nullptr && address->ifa_scope != RT_SCOPE_LINK &&
                   address->ifa_scope != RT_SCOPE_HOST;
        }
        case RTM_NEWROUTE:
        case RTM_DELROUTE: {
            const auto* route = payload<rtmsg>(message);
            return route != nullptr && route->rtm_dst_len == 0 &&
                   route->rtm_table == RT_TABLE_MAIN && route->rtm_type == RTN_UNICAST;
        }
        default:
            return false;
    }
}

bool NetlinkChangeFilter::containsReachabilityChange(const void* buffer, size_t length) {
    bool changed = false;
    auto remaining = static_cast<unsigned int>(length);
    for (auto* message = static_cast<const nlmsghdr*>(buffer); NLMSG_OK(message, remaining);
         message = NLMSG_NEXT(message, remaining)) {
        // Every message is read, so that each interface's state stays current.
        changed = isReachabilityChange(*message) || changed;
    }
    return changed;
}

}  // namespace orvex
