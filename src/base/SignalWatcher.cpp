/*
 * Blocks the chosen signals at construction, then opens a signalfd for the same set and passes
 * every record read from it to the callback.
 */
#include "base/SignalWatcher.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace orvex {

SignalWatcher::SignalWatcher(std::initializer_list<int> signals) {
    sigemptyset(&signals_);
    for (int signal : signals) {
        sigaddset(&signals_, signal);
    }
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
}

SignalWatcher::~SignalWatcher() {
    // The watch ends before the close, so the loop never holds a closed descriptor number.
    watch_.cancel();
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void SignalWatcher::start(RunLoop& loop, std::function<void(int)> onSignal) {
    // SFD_NONBLOCK ends the read loop below: with no record left, read fails instead of stalling
    // the loop.
    fd_ = ::signalfd(-1, &signals_, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) {
        throw std::system_error(errno, std::generic_category(), "signalfd");
    }
    watch_ =
        loop.watch(fd_, FdEvents::readable, [fd = fd_, onSignal = std::move(onSignal)](FdEvents) {
            signalfd_siginfo info{};
            // Several signals may be pending at once; each is one record.
            while (::read(fd, &info, sizeof(info)) == static_cast<ssize_t>(sizeof(info))) {
                onSignal(static_cast<int>(info.ssi_signo));
            }
        });
}

}  // namespace orvex
