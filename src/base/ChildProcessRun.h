#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Clock.h"
#include "base/ProcessSpawn.h"
#include "base/RunLoop.h"

namespace orvex {

// How a child process run by ChildProcessRun ended.
struct ChildProcessOutcome {
    enum class End {
        // The program exited by itself (or was killed by someone else); see exitCode.
        exited,
        // The time limit passed and the process group was ended.
        timedOut,
        // cancel() ended the process group.
        cancelled,
        // Standard output and standard error together passed the output limit; the group was
        // ended.
        outputTooLarge,
    };
    End end = End::exited;
    // The code a shell would report: the exit status, or 128 + the signal that ended it.
    int exitCode = 0;
    std::string output;
    std::string errors;
};

// Runs one program to its end without holding any thread: its input is written, its output read
// and its exit noticed through descriptors the main loop watches, and its time limit is a timer
// of the loop's clock. Ending the program (time-out, cancel, too much output) ends its whole
// process group: first politely, then, after a grace period, by force.
//
// Threads: start() and cancel() may be called from any thread; everything else happens on the
// loop, where the end is reported exactly once.
class ChildProcessRun : public std::enable_shared_from_this<ChildProcessRun> {
  public:
    struct Options {
        // The descriptors of the request are ignored; the run makes its own pipes.
        SpawnRequest request;
        // Written to the program's standard input, which is then closed; a program that does
        // not read it all is not an error.
        std::string input;
        // Zero or less means no time limit.
        Duration timeout{};
        size_t maxOutputBytes = 1 << 20;
        // How long the group has between the request to end and the forced end.
        Duration terminateGrace = std::chrono::seconds(2);
        // After the program exits, how long output from processes it left behind holding its
        // pipes is still awaited.
        Duration drainAfterExit = std::chrono::milliseconds(50);
    };
    using EndHandler = std::function<void(ChildProcessOutcome)>;

    // Starts the program; `onEnd` is called on the loop once it has ended. Throws
    // std::system_error when it cannot be started (nothing is reported then).
    static std::shared_ptr<ChildProcessRun> start(RunLoop& loop, Options options, EndHandler onEnd);

    ~ChildProcessRun();
    ChildProcessRun(const ChildProcessRun&) = delete;
    ChildProcessRun& operator=(const ChildProcessRun&) = delete;

    // Ends the program's process group; the end is reported as cancelled unless it had already
    // ended. Safe from any thread, idempotent.
    void cancel();

    pid_t pid() const { return pid_; }

  private:
    ChildProcessRun(RunLoop& loop, Options options, EndHandler onEnd);
    void launch();
    void begin();
    void writeInput();
    void readFrom(int& fd, WatchHandle& watch, std::string& into);
    void drain();
    void noticeExit();
    void endGroup(ChildProcessOutcome::End why);
    void finishIfDone();
    void finish();
    void closeDescriptor(int& fd, WatchHandle& watch);

    RunLoop& loop_;
    Options options_;
    EndHandler onEnd_;
    // Keeps the run alive while the loop works for it; dropped when it has reported.
    std::shared_ptr<ChildProcessRun> self_;

    pid_t pid_ = -1;
    int exitDescriptor_ = -1;
    int inputFd_ = -1;
    int outputFd_ = -1;
    int errorFd_ = -1;
    size_t inputWritten_ = 0;
    WatchHandle exitWatch_;
    WatchHandle inputWatch_;
    WatchHandle outputWatch_;
    WatchHandle errorWatch_;
    TimerHandle timeoutTimer_;
    TimerHandle graceTimer_;
    TimerHandle drainTimer_;

    bool exited_ = false;
    bool reported_ = false;
    std::optional<ChildProcessOutcome::End> endRequested_;
    ChildProcessOutcome outcome_;
};

}  // namespace orvex
