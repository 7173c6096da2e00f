/*
 * Turns kernel network notifications into one signal per burst. A reader thread blocks on the
 * socket, runs each buffer through the filter and posts a task to the main loop for those that
 * matter; there a timer is pushed back until the burst ends. After the thread starts, the filter
 * belongs to it and the burst state to the main loop, so neither needs a lock.
 */
#include "platform/linux/netlink/NetlinkNetworkEvents.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvex {
namespace {

constexpr uint32_t kGroups =
    RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE;

}  // namespace

std::shared_ptr<NetlinkNetworkEvents> NetlinkNetworkEvents::create(RunLoop& mainLoop,
                                                                   Timing timing) {
    std::shared_ptr<NetlinkNetworkEvents> events(new NetlinkNetworkEvents(mainLoop, timing));
    // Opening waits until a shared_ptr owns the object, because the reader thread started there
    // calls weak_from_this().
    events->open();
    return events;
}

NetlinkNetworkEvents::NetlinkNetworkEvents(RunLoop& mainLoop, Timing timing)
    : mainLoop_(mainLoop), timing_(timing) {}

NetlinkNetworkEvents::~NetlinkNetworkEvents() {
    burstTimer_.cancel();
    // The thread is joined before the descriptors are closed, since it polls both of them. It was
    // never started when the socket was refused.
    if (reader_.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
        reader_.join();
    }
    for (int fd : {socket_, wakeFd_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void NetlinkNetworkEvents::open() {
    socket_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    // Joining the groups before asking for the dump means that a change made meanwhile is queued
    // rather than missed.
    local.nl_groups = kGroups;
    if (socket_ < 0 ||
        ::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        unavailable_ = std::string(
                           "network changes go unnoticed: the kernel refused the "
                           "rtnetlink socket (") +
                       std::strerror(errno) + ")";
        return;
    }
    socklen_t size = sizeof local;
    ::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &size);
    // The kernel picked the port during bind, as nl_pid was zero; read() needs it to recognise the
    // dump's answers.
    portID_ = local.nl_pid;
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    // The links' present states seed the filter, so that the first message about a link that
    // was already up is not taken for a change.
    struct {
        nlmsghdr header;
        rtgenmsg body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = dumpSequence_ = 1;
    request.body.rtgen_family = AF_UNSPEC;
    [[maybe_unused]] const ssize_t sent = ::send(socket_, &request, sizeof request, 0);

    // Started last, so that the thread sees the port, the sequence number and the wake descriptor
    // already set.
    reader_ = std::thread([this] { read(); });
}

void NetlinkNetworkEvents::read() {
    alignas(nlmsghdr) char buffer[32 * 1024];
    for (;;) {
        pollfd fds[2] = {{socket_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        // The wake descriptor is checked first, so that destruction does not wait for queued
        // messages to be handled.
        if (fds[1].revents != 0) {
            return;
        }
        if (fds[0].revents == 0) {
            continue;
        }
        // Should the socket have nothing to read after all, this returns at once with an error
        // that counts as no change, and the loop polls again.
        const ssize_t length = ::recv(socket_, buffer, sizeof buffer, MSG_DONTWAIT);
        bool changed = false;
        if (length < 0) {
            // The kernel dropped messages it could not queue: something changed unseen.
            changed = errno == ENOBUFS;
        } else {
            const auto* first = reinterpret_cast<const nlmsghdr*>(buffer);
            if (length > 0 && first->nlmsg_seq == dumpSequence_ && first->nlmsg_pid == portID_) {
                auto remaining = static_cast<unsigned int>(length);
                for (auto* message = first; NLMSG_OK(message, remaining);
                     message = NLMSG_NEXT(message, remaining)) {
                    filter_.learn(*message);
                }
            } else {
                changed = filter_.containsReachabilityChange(buffer, static_cast<size_t>(length));
            }
        }
        if (changed) {
            // The weak pointer lets a task that is still queued when the object goes away do
            // nothing.
            mainLoop_.post([weak = weak_from_this()] {
                if (auto self = weak.lock()) {
                    self->changed();
                }
            });
        }
    }
}

void NetlinkNetworkEvents::changed() {
    ++changesHeard_;
    const MonotonicTime now = mainLoop_.clock().now();
    if (!burstStart_) {
        burstStart_ = now;
    }
    // Each message puts the end of the burst off by the quiet period, but never beyond its limit.
    const MonotonicTime end =
        std::min(now + timing_.quietPeriod, *burstStart_ + timing_.longestBurst);
    burstTimer_.cancel();
    burstTimer_ = mainLoop_.asyncAfter(end - now, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->burstEnded();
        }
    });
}

void NetlinkNetworkEvents::burstEnded() {
    // Cleared before the signal, so that the next message opens a new burst with a full limit of
    // its own.
    burstStart_.reset();
    onNetworkConfigurationChanged.emit();
}

}  // namespace orvex
