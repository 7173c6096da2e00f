#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvex::testing {

// A child process whose standard input, output and error are pipes held by the test. Reads
// stop after a generous safety limit so that a broken binary fails its test instead of hanging
// it; no result depends on that limit.
class PipedProcess {
  public:
    // Starts `executable` with `arguments`, in this process's environment with `environment`
    // added (or replacing variables of the same name). Without `captureStderr` the child's
    // standard error goes to /dev/null, for runs too long to keep its log.
    PipedProcess(const std::string& executable, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, bool captureStderr = true);
    ~PipedProcess();
    PipedProcess(const PipedProcess&) = delete;
    PipedProcess& operator=(const PipedProcess&) = delete;

    void writeToStdin(const std::string& bytes);
    void closeStdin();

    // The next line of output (without its LF), or nothing once the output has ended.
    std::optional<std::string> readStdoutLine(
        std::chrono::milliseconds safetyLimit = std::chrono::seconds(60));
    std::optional<std::string> readStderrLine(
        std::chrono::milliseconds safetyLimit = std::chrono::seconds(60));

    // Reads standard error until a line contains `text` and returns that line; nothing when the
    // output ends first.
    std::optional<std::string> waitForStderrContaining(
        const std::string& text, std::chrono::milliseconds safetyLimit = std::chrono::seconds(60));

    void sendSignal(int signal);

    // Waits for the process to end: its exit status, or minus the signal that ended it.
    int wait();

    pid_t pid() const { return pid_; }

  private:
    std::optional<std::string> readLine(int fd, std::string& pending,
                                        std::chrono::milliseconds safetyLimit);

    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    int stderr_ = -1;
    std::string stdoutPending_;
    std::string stderrPending_;
    std::optional<int> status_;
};

}  // namespace orvex::testing
