#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvex::testing {

// A real child process with pipes on its standard input, output and error, for tests that
// drive the built binaries. Reads take a generous safety limit so that a broken binary fails
// the test instead of hanging it; no test relies on that limit for its result.
class ChildProcess {
public:
    ChildProcess(const std::string& executable, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& extraEnvironment = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    void writeToStdin(const std::string& bytes);
    void closeStdin();

    // The next line of standard error (without its newline), or nothing at end of output.
    std::optional<std::string> readStderrLine(
        std::chrono::milliseconds safetyLimit = std::chrono::seconds(30));
    // Reads standard error lines until one contains `text`; returns it, or nothing.
    std::optional<std::string> waitForStderrContaining(
        const std::string& text, std::chrono::milliseconds safetyLimit = std::chrono::seconds(30));
    // The next line of standard output, or nothing at end of output.
    std::optional<std::string> readStdoutLine(
        std::chrono::milliseconds safetyLimit = std::chrono::seconds(30));

    void sendSignal(int signal);
    // Waits for the process to end and returns its exit status, or -signal when a signal
    // ended it.
    int wait();

private:
    std::optional<std::string> readLine(int fd, std::string& buffer,
                                        std::chrono::milliseconds safetyLimit);

    pid_t pid_ = -1;
    int stdin_ = -1;
    int stdout_ = -1;
    int stderr_ = -1;
    std::string stdoutBuffer_;
    std::string stderrBuffer_;
    std::optional<int> status_;
};

}  // namespace orvex::testing
