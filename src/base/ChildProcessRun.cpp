/*
 * Runs a program in its own process group, feeds its input and collects its output and errors
 * through pipes, all driven by callbacks on a run loop. start() spawns on the caller's thread;
 * from begin() on, the state changes on the loop, which is why there is no lock. A run normally
 * ends when the exit has been noticed and both output pipes have closed. Timeout, cancel and too
 * much output go through endGroup() instead, and finish() reports the outcome once.
 */
#include "base/ChildProcessRun.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <system_error>

#include "base/ProcessSupport.h"

namespace orvex {

namespace {

void closeQuietly(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Writes to a pipe whose reader may have gone away without letting the kernel's SIGPIPE end this
// process: the signal is held back on this thread for the write and taken off again when the
// write raised it.
ssize_t writeWithoutSigpipe(int fd, const char* data, size_t size) {
    // SIGPIPE is blocked on this thread only, so other threads keep their own handling.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigset_t pendingBefore;
    sigpending(&pendingBefore);
    const ssize_t written = ::write(fd, data, size);
    const int writeError = errno;
    // A SIGPIPE that was already pending before the write is not ours to take, so it is left for
    // whoever expects it.
    if (written < 0 && writeError == EPIPE && sigismember(&pendingBefore, SIGPIPE) == 0) {
        // The zero timeout makes sigtimedwait a poll: it takes the signal if it is there and does
        // not wait for one.
        const timespec none{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = writeError;
    return written;
}

}  // namespace

std::shared_ptr<ChildProcessRun> ChildProcessRun::start(RunLoop& loop, Options options,
                                                        EndHandler onEnd) {
    std::shared_ptr<ChildProcessRun> run(
        new ChildProcessRun(loop, std::move(options), std::move(onEnd)));
    run->launch();
    // The run owns itself until finish() lets go, so it goes on even when the caller drops the
    // returned pointer. It is set after launch(), so a failed launch leaves no cycle behind.
    run->self_ = run;
    // Watches and timers are set up on the loop, so that no callback ever races the setup.
    loop.post([run] { run->begin(); });
    return run;
}

ChildProcessRun::ChildProcessRun(RunLoop& loop, Options options, EndHandler onEnd)
    : loop_(loop), options_(std::move(options)), onEnd_(std::move(onEnd)) {}

ChildProcessRun::~ChildProcessRun() {
    closeQuietly(inputFd_);
    closeQuietly(outputFd_);
    closeQuietly(errorFd_);
    closeQuietly(exitDescriptor_);
}

// Creates the pipes, spawns the program and opens a descriptor for its exit. Either all of it
// succeeds or it throws with the pipes closed and no program left running. With empty input there
// is no input pipe, and standardInput stays -1.
void ChildProcessRun::launch() {
    std::array<int, 2> input{-1, -1};
    std::array<int, 2> output{-1, -1};
    std::array<int, 2> errors{-1, -1};
    const auto closeAll = [&] {
        for (int* fd : {&input[0], &input[1], &output[0], &output[1], &errors[0], &errors[1]}) {
            closeQuietly(*fd);
        }
    };
    if ((!options_.input.empty() && ::pipe2(input.data(), O_CLOEXEC) != 0) ||
        ::pipe2(output.data(), O_CLOEXEC) != 0 || ::pipe2(errors.data(), O_CLOEXEC) != 0) {
        const int error = errno;
        closeAll();
        throw std::system_error(error, std::generic_category());
    }
    SpawnRequest request = options_.request;
    request.standardInput = input[0];
    request.standardOutput = output[1];
    request.standardError = errors[1];
    try {
        pid_ = spawnInOwnGroup(request);
    } catch (...) {
        closeAll();
        throw;
    }
    // The child has its own copies of these ends. If ours stayed open, the output pipes would not
    // report their end when the program closes them.
    closeQuietly(input[0]);
    closeQuietly(output[1]);
    closeQuietly(errors[1]);
    inputFd_ = input[1];
    outputFd_ = output[0];
    errorFd_ = errors[0];
    // readFrom() and writeInput() loop until the pipe has nothing more to give or take; on a
    // blocking descriptor that would stall the whole loop. Only our ends change, so the program
    // still sees ordinary blocking pipes.
    for (int fd : {inputFd_, outputFd_, errorFd_}) {
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
    }
    // The pidfd becomes readable when the process exits, so the loop can watch for the exit like
    // any other descriptor.
    exitDescriptor_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (exitDescriptor_ < 0) {
        // Without that descriptor the exit would go unnoticed, so the group is killed and the
        // child reaped here, before the error is thrown.
        const int error = errno;
        ::kill(-pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        closeQuietly(inputFd_);
        closeQuietly(outputFd_);
        closeQuietly(errorFd_);
        throw std::system_error(error, std::generic_category(), "pidfd_open");
    }
}

void ChildProcessRun::begin() {
    // Callbacks hold weak pointers, so a watch or timer does not keep a finished run alive and
    // does nothing once it is gone.
    std::weak_ptr<ChildProcessRun> weak = weak_from_this();
    exitWatch_ = loop_.watch(exitDescriptor_, FdEvents::readable, [weak](FdEvents) {
        if (auto self = weak.lock()) {
            self->noticeExit();
        }
    });
    outputWatch_ = loop_.watch(outputFd_, FdEvents::readable, [weak](FdEvents) {
        if (auto self = weak.lock()) {
            self->readFrom(self->outputFd_, self->outputWatch_, self->outcome_.output);
        }
    });
    errorWatch_ = loop_.watch(errorFd_, FdEvents::readable, [weak](FdEvents) {
        if (auto self = weak.lock()) {
            self->readFrom(self->errorFd_, self->errorWatch_, self->outcome_.errors);
        }
    });
    if (inputFd_ >= 0) {
        inputWatch_ = loop_.watch(inputFd_, FdEvents::writable, [weak](FdEvents) {
            if (auto self = weak.lock()) {
                self->writeInput();
            }
        });
    }
    if (options_.timeout > Duration::zero()) {
        timeoutTimer_ = loop_.asyncAfter(options_.timeout, [weak] {
            if (auto self = weak.lock()) {
                self->endGroup(ChildProcessOutcome::End::timedOut);
            }
        });
    }
    // A cancel that came before the loop took the run over is honoured now.
    if (endRequested_) {
        endGroup(*endRequested_);
    }
}

void ChildProcessRun::cancel() {
    // Posted to the loop, so it can be called from another thread without touching the run's state
    // there.
    loop_.post([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->endGroup(ChildProcessOutcome::End::cancelled);
        }
    });
}

void ChildProcessRun::writeInput() {
    while (inputFd_ >= 0 && inputWritten_ < options_.input.size()) {
        const ssize_t written = writeWithoutSigpipe(inputFd_, options_.input.data() + inputWritten_,
                                                    options_.input.size() - inputWritten_);
        if (written < 0 && (errno == EAGAIN || errno == EINTR)) {
            // The pipe is full for now; the watch calls again when there is room, and
            // inputWritten_ remembers where to go on.
            return;
        }
        if (written <= 0) {
            // The program stopped reading; what it did not take is not its business any more.
            break;
        }
        inputWritten_ += static_cast<size_t>(written);
    }
    // Closing the pipe is how the program learns that its input has ended.
    closeDescriptor(inputFd_, inputWatch_);
}

// Reads until the pipe is empty or closed. `fd` is a reference to the member because endGroup()
// may call finish() from inside the loop; that sets the member to -1 and so ends the loop here.
void ChildProcessRun::readFrom(int& fd, WatchHandle& watch, std::string& into) {
    std::array<char, 65536> chunk{};
    while (fd >= 0) {
        const ssize_t count = ::read(fd, chunk.data(), chunk.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 && errno == EAGAIN) {
            return;
        }
        if (count <= 0) {
            closeDescriptor(fd, watch);
            finishIfDone();
            return;
        }
        // Once an end is requested, output is still read, so the program does not block on a full
        // pipe, but it is thrown away.
        if (!endRequested_) {
            into.append(chunk.data(), static_cast<size_t>(count));
            // The limit covers both streams together and is checked after the append. With a limit
            // of 100000, a first full chunk of 65536 passes and a second brings 131072, which ends
            // the run with both chunks kept.
            if (outcome_.output.size() + outcome_.errors.size() > options_.maxOutputBytes) {
                endGroup(ChildProcessOutcome::End::outputTooLarge);
            }
        }
    }
}

void ChildProcessRun::drain() {
    readFrom(outputFd_, outputWatch_, outcome_.output);
    readFrom(errorFd_, errorWatch_, outcome_.errors);
}

void ChildProcessRun::noticeExit() {
    int status = 0;
    // WNOHANG keeps the loop from blocking should the process not have ended yet; the watch stays
    // and calls again.
    const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
    if (reaped == 0) {
        return;
    }
    closeDescriptor(exitDescriptor_, exitWatch_);
    exited_ = true;
    // -1 stands for a status that waitpid could not deliver.
    outcome_.exitCode = reaped == pid_ ? ProcessSupport::exitCodeFromStatus(status) : -1;
    timeoutTimer_.cancel();
    graceTimer_.cancel();
    // The program's own output is in its pipes by now; only processes it left behind can hold
    // them open, and they get a moment, not the run's whole time.
    drain();
    if (!reported_ && (outputFd_ >= 0 || errorFd_ >= 0)) {
        std::weak_ptr<ChildProcessRun> weak = weak_from_this();
        drainTimer_ = loop_.asyncAfter(options_.drainAfterExit, [weak] {
            if (auto self = weak.lock()) {
                self->drain();
                self->finish();
            }
        });
    }
    finishIfDone();
}

void ChildProcessRun::endGroup(ChildProcessOutcome::End why) {
    // The first reason wins: a timeout that follows a cancel does not change the reported end.
    if (reported_ || endRequested_) {
        return;
    }
    if (!exitWatch_.isActive() && !exited_) {
        // The loop has not taken the run over yet; begin() ends it.
        endRequested_ = why;
        return;
    }
    endRequested_ = why;
    timeoutTimer_.cancel();
    // The program itself is gone and only leftover processes hold the pipes, so there is nothing
    // to wait for after a polite request.
    if (exited_) {
        finish();
        return;
    }
    ::kill(-pid_, SIGTERM);
    std::weak_ptr<ChildProcessRun> weak = weak_from_this();
    // SIGTERM lets the group clean up; SIGKILL follows after the grace time unless noticeExit()
    // has cancelled this timer.
    graceTimer_ = loop_.asyncAfter(options_.terminateGrace, [weak] {
        if (auto self = weak.lock()) {
            ::kill(-self->pid_, SIGKILL);
        }
    });
}

void ChildProcessRun::finishIfDone() {
    if (exited_ && outputFd_ < 0 && errorFd_ < 0) {
        finish();
    }
}

void ChildProcessRun::finish() {
    if (reported_) {
        return;
    }
    reported_ = true;
    if (endRequested_) {
        // What of the group survived the request to end goes now. The group's number stays
        // taken while any member lives, so this reaches no stranger.
        ::kill(-pid_, SIGKILL);
        outcome_.end = *endRequested_;
    }
    timeoutTimer_.cancel();
    graceTimer_.cancel();
    drainTimer_.cancel();
    closeDescriptor(inputFd_, inputWatch_);
    closeDescriptor(outputFd_, outputWatch_);
    closeDescriptor(errorFd_, errorWatch_);
    // Takes over the run's reference to itself, so the object lives until the handler has returned
    // and may then be destroyed.
    auto keepAlive = std::move(self_);
    if (auto handler = std::exchange(onEnd_, nullptr)) {
        handler(std::move(outcome_));
    }
}

void ChildProcessRun::closeDescriptor(int& fd, WatchHandle& watch) {
    // The watch goes before the descriptor, since the kernel may give the closed number to another
    // file at once.
    watch.cancel();
    closeQuietly(fd);
}

}  // namespace orvex
