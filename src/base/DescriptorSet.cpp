/*
 * Waits on many descriptors through one epoll set and hands back the watches found ready, without
 * running their callbacks itself. Each watch gets a number that epoll returns with its events, and
 * a map under a mutex turns that number back into shared state. Handles point back to the set only
 * weakly, so they may outlive it, and cancelling through one takes the watch out of both the map
 * and epoll.
 */
#include "base/DescriptorSet.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace orvex {
namespace {

// Watch numbers start at 1, so this one can never belong to a watch.
constexpr std::uint64_t kWakeID = 0;

// `closed` adds no bit, since epoll reports hang-ups and errors unasked; a mask of 0 still
// receives those.
std::uint32_t epollMask(FdEvents events) {
    std::uint32_t mask = 0;
    if (any(events & FdEvents::readable)) {
        mask |= EPOLLIN;
    }
    if (any(events & FdEvents::writable)) {
        mask |= EPOLLOUT;
    }
    return mask;
}

// One report can carry several events: EPOLLIN with EPOLLHUP gives readable and closed together,
// so data left before a hang-up can still be read.
FdEvents readyEvents(std::uint32_t mask) {
    FdEvents events = FdEvents::none;
    if ((mask & (EPOLLIN | EPOLLPRI)) != 0) {
        events = events | FdEvents::readable;
    }
    if ((mask & EPOLLOUT) != 0) {
        events = events | FdEvents::writable;
    }
    if ((mask & (EPOLLHUP | EPOLLERR | EPOLLRDHUP)) != 0) {
        events = events | FdEvents::closed;
    }
    return events;
}

}  // namespace

void WatchHandle::cancel() {
    // The atomic exchange lets exactly one caller go on to remove the watch, even when several
    // threads cancel at once.
    if (!state_ || state_->cancelled.exchange(true)) {
        return;
    }
    if (const auto set = state_->set.lock()) {
        set->remove(*state_);
    }
}

bool WatchHandle::isActive() const {
    return state_ && !state_->cancelled;
}

void WatchHandle::setEvents(FdEvents events) {
    if (!state_ || state_->cancelled) {
        return;
    }
    if (const auto set = state_->set.lock()) {
        // A cancel may slip in after the check above; modify() looks the watch up again under the
        // lock and then does nothing.
        set->modify(*state_, events);
    }
}

std::shared_ptr<DescriptorSet> DescriptorSet::create() {
    const int epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    if (epollFd < 0) {
        throw std::system_error(errno, std::generic_category(), "epoll_create1");
    }
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        // Kept before close(), which may overwrite errno.
        const int error = errno;
        ::close(epollFd);
        throw std::system_error(error, std::generic_category(), "eventfd");
    }
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kWakeID;
    if (::epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &event) != 0) {
        const int error = errno;
        ::close(wakeFd);
        ::close(epollFd);
        throw std::system_error(error, std::generic_category(), "epoll_ctl");
    }
    return std::shared_ptr<DescriptorSet>(new DescriptorSet(epollFd, wakeFd));
}

DescriptorSet::DescriptorSet(int epollFd, int wakeFd) : epollFd_(epollFd), wakeFd_(wakeFd) {}

// Closes only the set's own two descriptors; the watched ones stay with their owners.
DescriptorSet::~DescriptorSet() {
    ::close(wakeFd_);
    ::close(epollFd_);
}

WatchHandle DescriptorSet::watch(int fd, FdEvents events, WatchCallback callback) {
    auto state = std::make_shared<WatchHandle::State>();
    state->fd = fd;
    state->callback = std::move(callback);
    state->set = weak_from_this();
    // Held until the watch is in the map: epoll may report the descriptor as soon as it is added,
    // and wait() must then find its number. If epoll refuses, the map is left untouched.
    std::lock_guard lock(mutex_);
    state->id = nextID_++;
    epoll_event event{};
    event.events = epollMask(events);
    event.data.u64 = state->id;
    if (::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event) != 0) {
        throw std::system_error(errno, std::generic_category(), "cannot watch a descriptor");
    }
    watches_.emplace(state->id, state);
    return WatchHandle(std::move(state));
}

void DescriptorSet::remove(const WatchHandle::State& state) {
    std::lock_guard lock(mutex_);
    if (watches_.erase(state.id) != 0) {
        // Fails harmlessly when the owner already closed the descriptor, which ended it too.
        ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, state.fd, nullptr);
    }
}

void DescriptorSet::modify(const WatchHandle::State& state, FdEvents events) {
    std::lock_guard lock(mutex_);
    if (watches_.contains(state.id)) {
        epoll_event event{};
        event.events = epollMask(events);
        // EPOLL_CTL_MOD replaces the stored data as well as the mask, so the number has to be
        // given again.
        event.data.u64 = state.id;
        ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, state.fd, &event);
    }
}

// Adds one to the eventfd's counter, which stays readable until wait() reads it. A wake sent
// before the wait begins is therefore not lost, and several in a row merge into one.
void DescriptorSet::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof(one));
}

std::vector<DescriptorSet::Ready> DescriptorSet::wait(
    std::optional<std::chrono::milliseconds> timeout) {
    epoll_event events[64];
    // A negative timeout becomes 0, a mere poll, and one of two hours is cut to 3,600,000 ms, so
    // an empty result can come before the requested time has passed. No timeout becomes -1, which
    // waits without limit.
    const int milliseconds =
        timeout ? static_cast<int>(std::clamp<std::int64_t>(timeout->count(), 0, 3'600'000)) : -1;
    const int count = ::epoll_wait(epollFd_, events, 64, milliseconds);
    std::vector<Ready> ready;
    if (count <= 0) {
        return ready;  // timed out, or interrupted by a signal: the caller simply turns again
    }
    // Taken only after epoll_wait() returns, so other threads can add or cancel watches while this
    // one sleeps.
    std::lock_guard lock(mutex_);
    for (int index = 0; index < count; ++index) {
        if (events[index].data.u64 == kWakeID) {
            std::uint64_t drained = 0;
            // Reading resets the counter to zero; left unread, it would make every later wait
            // return at once.
            [[maybe_unused]] const auto read = ::read(wakeFd_, &drained, sizeof(drained));
            continue;
        }
        // A watch cancelled since the kernel reported it is no longer in the map.
        const auto found = watches_.find(events[index].data.u64);
        if (found != watches_.end()) {
            // The copied shared pointer keeps the state and its callback alive for the caller,
            // even if the watch is cancelled once the lock is released.
            ready.emplace_back(found->second, readyEvents(events[index].events));
        }
    }
    return ready;
}

}  // namespace orvex
