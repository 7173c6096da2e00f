#include "support/XvfbServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvex::testing {
namespace {

// Xvfb normally answers within a few hundred milliseconds; the bound only stops a broken
// installation from hanging the test.
constexpr int kStartBoundMs = 20000;

}  // namespace

int XvfbServer::unusedDisplayNumber() {
    const int first = 300 + static_cast<int>(::getpid() % 500);
    for (int number = first; number < first + 500; ++number) {
        const std::string suffix = std::to_string(number);
        std::error_code ignored;
        if (!std::filesystem::exists("/tmp/.X" + suffix + "-lock", ignored) &&
            !std::filesystem::exists("/tmp/.X11-unix/X" + suffix, ignored)) {
            return number;
        }
    }
    throw std::runtime_error("no free display number above 300");
}

bool XvfbServer::isInstalled() {
    return std::system("command -v Xvfb >/dev/null 2>&1") == 0;
}

XvfbServer::XvfbServer(int displayNumber, const std::string& screen) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot create the -displayfd pipe");
    }
    // Everything the child needs is made before the fork: another thread may hold the allocator's
    // lock at that moment, and the child would then wait on it for ever.
    std::vector<std::string> args{"Xvfb"};
    if (displayNumber >= 0) {
        args.push_back(":" + std::to_string(displayNumber));
    }
    const std::string writeEnd = std::to_string(fds[1]);
    for (const std::string& arg : {std::string("-displayfd"), writeEnd, std::string("-screen"),
                                   std::string("0"), screen, std::string("-nolisten"),
                                   std::string("tcp"), std::string("-noreset")}) {
        args.push_back(arg);
    }
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_ = ::fork();
    if (pid_ < 0) {
        throw std::runtime_error("cannot fork Xvfb");
    }
    if (pid_ == 0) {
        // The write end must survive exec, and Xvfb must not read the test's input.
        ::fcntl(fds[1], F_SETFD, 0);
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        ::execvp("Xvfb", argv.data());
        ::_exit(127);
    }
    if (devNull >= 0) {
        ::close(devNull);
    }
    ::close(fds[1]);
    std::string answer;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartBoundMs);
    while (answer.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd pfd{fds[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char buffer[32];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    if (answer.find('\n') == std::string::npos) {
        kill();
        throw std::runtime_error("Xvfb did not report its display");
    }
    number_ = std::stoi(answer);
    display_ = ":" + std::to_string(number_);
}

XvfbServer::~XvfbServer() {
    kill();
}

void XvfbServer::kill() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // Xvfb killed outright leaves its lock and socket behind; a server started later on the same
    // display would refuse to come up over them.
    if (number_ >= 0) {
        const std::string n = std::to_string(number_);
        ::unlink(("/tmp/.X" + n + "-lock").c_str());
        ::unlink(("/tmp/.X11-unix/X" + n).c_str());
    }
}

}  // namespace orvex::testing
