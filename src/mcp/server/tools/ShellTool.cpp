#include "mcp/server/tools/ShellTool.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "base/ChildEnvironment.h"
#include "base/ProcessSpawn.h"
#include "base/ProcessSupport.h"
#include "base/Utf8.h"
#include "mcp/protocol/MCPToolArguments.h"
#include "mcp/server/MCPToolResult.h"
#include "platform/Workspace.h"

namespace orvex::mcp {

namespace {

using Steady = std::chrono::steady_clock;

constexpr int64_t kDefaultTimeoutSeconds = 30;
// How long a command's process group has to end after SIGTERM before it is killed.
constexpr auto kTerminateGrace = std::chrono::seconds(2);
// After the command exits, output still in flight is read until the pipes stay quiet this long;
// a background job that keeps them open does not hold the answer back.
constexpr auto kDrainQuiet = std::chrono::milliseconds(50);

// One output pipe of the command, kept up to the byte limit.
struct Stream {
    explicit Stream(int descriptor) : fd(descriptor) {}
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    int fd = -1;
    std::string bytes{};
    size_t dropped = 0;

    // Reads what is ready; false at end of output.
    bool readReady() {
        std::array<char, 65536> chunk{};
        const ssize_t count = ::read(fd, chunk.data(), chunk.size());
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            return true;
        }
        if (count <= 0) {
            ::close(fd);
            fd = -1;
            return false;
        }
        const std::string_view arrived(chunk.data(), static_cast<size_t>(count));
        // Once anything was dropped nothing more is kept, so the kept text ends where the limit
        // cut it, never with a character that lost its first bytes.
        const size_t room = dropped > 0 ? 0 : ShellTool::kMaxStreamBytes - bytes.size();
        const size_t kept = utf8PrefixOfBytes(arrived, room).size();
        bytes.append(arrived.substr(0, kept));
        dropped += arrived.size() - kept;
        return true;
    }

    // Output that is not UTF-8 at all is given as empty text.
    std::string text() const { return isValidUtf8(bytes) ? bytes : std::string(); }

    ~Stream() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Reads every open stream until `until` or until they are all closed; with `quietStop`, also
// stops once nothing arrived for kDrainQuiet.
void pump(Stream& out, Stream& err, Steady::time_point until, bool quietStop) {
    while (out.fd >= 0 || err.fd >= 0) {
        const auto now = Steady::now();
        if (now >= until) {
            return;
        }
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        wait = std::min<std::chrono::milliseconds>(
            wait + std::chrono::milliseconds(1),
            quietStop ? kDrainQuiet : std::chrono::milliseconds(100));
        std::array<pollfd, 2> fds{pollfd{out.fd, POLLIN, 0}, pollfd{err.fd, POLLIN, 0}};
        const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
        if (ready < 0 && errno != EINTR) {
            return;
        }
        if (ready == 0) {
            if (quietStop) {
                return;
            }
            continue;
        }
        if (out.fd >= 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            out.readReady();
        }
        if (err.fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            err.readReady();
        }
        if (!quietStop) {
            return;
        }
    }
}

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A URL in the sense that matters here: a scheme, a colon and something after it, with no
// white space or control characters anywhere.
std::optional<std::string> urlScheme(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == url.size() ||
        std::isalpha(static_cast<unsigned char>(url[0])) == 0) {
        return std::nullopt;
    }
    for (size_t index = 0; index < colon; ++index) {
        const unsigned char c = static_cast<unsigned char>(url[index]);
        if (std::isalnum(c) == 0 && c != '+' && c != '-' && c != '.') {
            return std::nullopt;
        }
    }
    if (std::any_of(url.begin(), url.end(),
                    [](unsigned char c) { return c <= 0x20 || c == 0x7F; })) {
        return std::nullopt;
    }
    return lowercased(url.substr(0, colon));
}

}  // namespace

ShellTool::ShellTool(std::string shell, std::shared_ptr<Workspace> workspace)
    : shell_(shell.empty() ? defaultShell() : std::move(shell)), workspace_(std::move(workspace)) {}

std::string ShellTool::defaultShell() {
    return ProcessSupport::userShell();
}

nlohmann::json ShellTool::runShell(const nlohmann::json& arguments) const {
    const auto command = MCPToolArguments::string(arguments, "command");
    if (!command) {
        return MCPToolResult::failure("TOOL_FAILED", "Required parameter: command");
    }
    const int64_t timeout = std::max<int64_t>(
        0, MCPToolArguments::integer(arguments, "timeout").value_or(kDefaultTimeoutSeconds));
    const std::string directory = MCPToolArguments::string(arguments, "working_directory")
                                      .value_or(ProcessSupport::homeDirectory());

    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
        const std::string reason = std::strerror(errno);
        for (int fd : {outPipe[0], outPipe[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        return MCPToolResult::failure("TOOL_FAILED", "Failed to start process: " + reason);
    }

    SpawnRequest request;
    request.arguments = {shell_, "-c", *command};
    request.environment = ChildEnvironment::current();
    request.directory = directory;
    // The command never reads the protocol stream this server is served on: its input is
    // /dev/null.
    request.standardOutput = outPipe[1];
    request.standardError = errPipe[1];
    pid_t pid = -1;
    int spawnError = 0;
    try {
        pid = spawnInOwnGroup(request);
    } catch (const std::system_error& error) {
        spawnError = error.code().value();
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    Stream out(outPipe[0]);
    Stream err(errPipe[0]);
    if (spawnError != 0) {
        return MCPToolResult::failure(
            "TOOL_FAILED", "Failed to start process: " + std::string(std::strerror(spawnError)));
    }

    const auto deadline =
        Steady::now() + std::chrono::seconds(std::min<int64_t>(timeout, 100LL * 365 * 86400));
    // A descriptor that becomes readable when the command exits (-1 on kernels without it).
    const int exitSignal = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    const std::unique_ptr<const int, void (*)(const int*)> closeExitSignal(&exitSignal,
                                                                           [](const int* fd) {
                                                                               if (*fd >= 0) {
                                                                                   ::close(*fd);
                                                                               }
                                                                           });
    int status = 0;
    bool exited = false;
    while (!exited) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        if (Steady::now() >= deadline) {
            break;
        }
        if (out.fd < 0 && err.fd < 0) {
            // The output has ended; the exit follows at once, and the process descriptor
            // tells of it without a sleep.
            if (exitSignal >= 0) {
                pollfd descriptor{exitSignal, POLLIN, 0};
                ::poll(&descriptor, 1, 100);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        } else {
            pump(out, err, deadline, false);
        }
    }
    if (!exited) {
        ::kill(-pid, SIGTERM);
        const auto graceEnd = Steady::now() + kTerminateGrace;
        while (::waitpid(pid, &status, WNOHANG) != pid && Steady::now() < graceEnd) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Whatever of the group survived the request to end goes now, leader included.
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return MCPToolResult::failure(
            "TOOL_FAILED", "Command timed out after " + std::to_string(timeout) + "s: " + *command);
    }
    pump(out, err, Steady::now() + std::chrono::seconds(5), true);

    nlohmann::json result = {{"stdout", out.text()},
                             {"stderr", err.text()},
                             {"exit_code", ProcessSupport::exitCodeFromStatus(status)}};
    if (out.dropped > 0) {
        result["stdout_dropped_bytes"] = out.dropped;
    }
    if (err.dropped > 0) {
        result["stderr_dropped_bytes"] = err.dropped;
    }
    return MCPToolResult::jsonText(result, "{}");
}

nlohmann::json ShellTool::openURL(const nlohmann::json& arguments) const {
    const auto url = MCPToolArguments::string(arguments, "url");
    const auto scheme = url ? urlScheme(*url) : std::nullopt;
    if (!scheme) {
        return MCPToolResult::failure("TOOL_FAILED", "Required parameter: url (valid URL string)");
    }
    if (*scheme != "http" && *scheme != "https") {
        return MCPToolResult::failure("TOOL_FAILED",
                                      "Only http and https URLs are allowed by default");
    }
    if (!workspace_) {
        return MCPToolResult::failure("TOOL_FAILED",
                                      "No default handler for web addresses on this system");
    }
    try {
        workspace_->openURL(*url);
    } catch (const WorkspaceError& error) {
        return MCPToolResult::failure("TOOL_FAILED", error.what());
    }
    return MCPToolResult::text("Opened URL: " + *url);
}

}  // namespace orvex::mcp
