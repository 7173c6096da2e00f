#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace orvex::testing {

ChildProcess::ChildProcess(const std::string& executable,
                           const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& extraEnvironment) {
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const auto name = text.substr(0, text.find('='));
        if (!extraEnvironment.count(name)) {
            environment.push_back(text);
        }
    }
    for (const auto& [name, value] : extraEnvironment) {
        environment.push_back(name + "=" + value);
    }
    std::vector<char*> argv{const_cast<char*>(executable.c_str())};
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // The test runner may block signals; the daemon must start with the default mask.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(executable.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    stderr_ = err[0];
}

ChildProcess::~ChildProcess() {
    if (!status_) {
        ::kill(pid_, SIGKILL);
        wait();
    }
    for (int fd : {stdin_, stdout_, stderr_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void ChildProcess::writeToStdin(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(stdin_, bytes.data() + done, bytes.size() - done);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("write to child failed: ") + strerror(errno));
        }
        done += static_cast<size_t>(count);
    }
}

void ChildProcess::closeStdin() {
    if (stdin_ >= 0) {
        ::close(stdin_);
        stdin_ = -1;
    }
}

std::optional<std::string> ChildProcess::readLine(int fd, std::string& buffer,
                                                  std::chrono::milliseconds safetyLimit) {
    while (true) {
        if (const auto newline = buffer.find('\n'); newline != std::string::npos) {
            std::string line = buffer.substr(0, newline);
            buffer.erase(0, newline + 1);
            return line;
        }
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(safetyLimit.count()));
        if (ready == 0) {
            return std::nullopt;  // the safety limit: the child said nothing more
        }
        if (ready < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        char chunk[4096];
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count <= 0) {
            if (buffer.empty()) {
                return std::nullopt;
            }
            std::string rest = std::move(buffer);
            buffer.clear();
            return rest;
        }
        buffer.append(chunk, static_cast<size_t>(count));
    }
}

std::optional<std::string> ChildProcess::readStderrLine(std::chrono::milliseconds safetyLimit) {
    return readLine(stderr_, stderrBuffer_, safetyLimit);
}

std::optional<std::string> ChildProcess::readStdoutLine(std::chrono::milliseconds safetyLimit) {
    return readLine(stdout_, stdoutBuffer_, safetyLimit);
}

std::optional<std::string> ChildProcess::waitForStderrContaining(
    const std::string& text, std::chrono::milliseconds safetyLimit) {
    while (auto line = readStderrLine(safetyLimit)) {
        if (line->find(text) != std::string::npos) {
            return line;
        }
    }
    return std::nullopt;
}

void ChildProcess::sendSignal(int signal) {
    ::kill(pid_, signal);
}

int ChildProcess::wait() {
    if (status_) {
        return *status_;
    }
    int raw = 0;
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
    return *status_;
}

}  // namespace orvex::testing
