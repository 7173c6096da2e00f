/*
 * Runs a child program with its standard streams on pipes and lets the test write to it, read it
 * line by line and collect its exit status. The constructor builds the environment and arguments,
 * spawns the child and keeps the parent's pipe ends. Both readers share readLine, which holds
 * bytes beyond the current line in a buffer per stream. wait() reaps the child once and stores the
 * result in status_, which the destructor checks to decide whether to kill.
 */
#include "support/PipedProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace orvex::testing {

namespace {

// Close-on-exec keeps these descriptors out of other children. One that inherited a stdin write
// end would keep this child from seeing end of input.
void makePipe(int fds[2]) {
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error(std::string("pipe failed: ") + std::strerror(errno));
    }
}

}  // namespace

PipedProcess::PipedProcess(const std::string& executable, const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment,
                           bool captureStderr) {
    // Writing to a child that has already exited must fail the write, not kill the test.
    ::signal(SIGPIPE, SIG_IGN);

    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        // The name is the text before '=', so PATH=/usr/bin is dropped when `environment` has
        // PATH, and no name is passed twice.
        if (!environment.contains(text.substr(0, text.find('=')))) {
            variables.push_back(text);
        }
    }
    for (const auto& [name, value] : environment) {
        variables.push_back(name + "=" + value);
    }
    // These pointers refer into `variables`, which must not change until the spawn is done.
    std::vector<char*> envp;
    for (auto& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    std::vector<std::string> argvStrings{executable};
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : argvStrings) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    int in[2], out[2], err[2];
    makePipe(in);
    makePipe(out);
    makePipe(err);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copy, so the child keeps just descriptors 0 to 2 of these
    // pipes.
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (captureStderr) {
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    } else {
        // The stderr pipe then has no writer, and readStderrLine returns nothing at once.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    // posix_spawn takes a path without searching PATH, and returns the error number instead of
    // setting errno.
    const int spawned =
        ::posix_spawn(&pid_, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    stderr_ = err[0];
    if (spawned != 0) {
        throw std::runtime_error("cannot start " + executable + ": " + std::strerror(spawned));
    }
}

// An empty status_ means the child is not yet reaped, so pid_ still belongs to it and the kill
// cannot hit another process.
PipedProcess::~PipedProcess() {
    closeStdin();
    if (!status_) {
        ::kill(pid_, SIGKILL);
        wait();
    }
    ::close(stdout_);
    ::close(stderr_);
}

void PipedProcess::writeToStdin(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(stdin_, bytes.data() + done, bytes.size() - done);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error(std::string("write to child failed: ") + std::strerror(errno));
        }
        // A pipe may take only part: if 65536 of 100000 bytes go through, the next write starts at
        // 65536 with 34464 left.
        done += static_cast<size_t>(count);
    }
}

void PipedProcess::closeStdin() {
    if (stdin_ >= 0) {
        ::close(stdin_);
        // Makes a second call, such as the destructor's, do nothing.
        stdin_ = -1;
    }
}

std::optional<std::string> PipedProcess::readStdoutLine(std::chrono::milliseconds safetyLimit) {
    return readLine(stdout_, stdoutPending_, safetyLimit);
}

std::optional<std::string> PipedProcess::readStderrLine(std::chrono::milliseconds safetyLimit) {
    return readLine(stderr_, stderrPending_, safetyLimit);
}

std::optional<std::string> PipedProcess::readLine(int fd, std::string& pending,
                                                  std::chrono::milliseconds safetyLimit) {
    while (true) {
        // Buffered text is served before the pipe is read. With "a\nb" pending, "a" is returned
        // and "b" stays; if "c\n" arrives next, the following call returns "bc".
        if (const auto newline = pending.find('\n'); newline != std::string::npos) {
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            return line;
        }
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(safetyLimit.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // On a timeout a partial line stays in `pending` for the next call. The limit applies to
        // each poll, not to the whole line.
        if (ready <= 0) {
            return std::nullopt;
        }
        char chunk[65536];
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        // At end of file a last line without a line feed is still returned once; the call after it
        // returns nothing.
        if (count <= 0) {
            if (pending.empty()) {
                return std::nullopt;
            }
            return std::exchange(pending, std::string());
        }
        pending.append(chunk, static_cast<size_t>(count));
    }
}

int PipedProcess::wait() {
    // A child can be reaped only once, so later calls return the stored status.
    if (status_) {
        return *status_;
    }
    int raw = 0;
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
    // Exit code 3 gives 3, and death by SIGKILL gives -9, so a negative status means a signal.
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
    return *status_;
}

std::optional<std::string> PipedProcess::waitForStderrContaining(
    const std::string& text, std::chrono::milliseconds safetyLimit) {
    // Lines that do not match are consumed, and the limit starts again for each line.
    while (auto line = readStderrLine(safetyLimit)) {
        if (line->find(text) != std::string::npos) {
            return line;
        }
    }
    return std::nullopt;
}

// Meant for a child not yet waited for: once it is reaped, the system may give its pid to another
// process.
void PipedProcess::sendSignal(int signal) {
    ::kill(pid_, signal);
}

}  // namespace orvex::testing
