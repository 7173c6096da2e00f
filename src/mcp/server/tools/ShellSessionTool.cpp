#include "mcp/server/tools/ShellSessionTool.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>
#include <variant>

#include "base/ChildEnvironment.h"
#include "base/ProcessSupport.h"
#include "base/Utf8.h"
#include "mcp/protocol/MCPToolArguments.h"
#include "mcp/server/MCPToolResult.h"

namespace orvex::mcp {

namespace {

constexpr auto kPollSlice = std::chrono::milliseconds(100);
constexpr size_t kMaxNameLength = 64;
constexpr const char* kStartNote =
    "Session persists across tool calls. Use action='send' to type into it, action='read' to "
    "fetch output (pass the returned cursor as since_cursor next time), action='kill' when "
    "done.";

nlohmann::json invalid(const std::string& message) {
    return MCPToolResult::failure("INVALID_ARGS", message);
}

nlohmann::json failed(const std::string& message) {
    return MCPToolResult::failure("TOOL_FAILED", message);
}

bool isValidName(const std::string& name) {
    return !name.empty() && name.size() <= kMaxNameLength &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) {
               return std::isalnum(c) != 0 || c == '-' || c == '_';
           });
}

bool isListedShell(const std::string& shell) {
    if (shell.empty() || shell.front() != '/') {
        return false;
    }
    std::ifstream shells("/etc/shells");
    std::string line;
    while (std::getline(shells, line)) {
        if (line == shell) {
            return true;
        }
    }
    return false;
}

// How much of `bytes` holds whole characters: a sequence that the end cuts short is held back
// until the rest of it arrives.
size_t wholeCharacterLength(std::string_view bytes) {
    size_t lead = bytes.size();
    size_t continuation = 0;
    while (lead > 0 && continuation < 3 &&
           (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80) {
        --lead;
        ++continuation;
    }
    if (lead == 0) {
        return bytes.size();
    }
    const auto first = static_cast<unsigned char>(bytes[lead - 1]);
    const size_t expected = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return expected > continuation + 1 ? lead - 1 : bytes.size();
}

}  // namespace

struct ShellSessionTool::Session {
    std::string name;
    std::string shell;
    pid_t pid = -1;
    int masterFd = -1;
    MonotonicTime startedAt{};
    std::optional<int> exitCode;
    std::optional<MonotonicTime> exitedAt;
    bool outputReadAfterExit = false;
    std::string buffer;
    uint64_t bufferStartCursor = 0;
    std::atomic<bool> stopping{false};
    std::thread reader;

    uint64_t endCursor() const { return bufferStartCursor + buffer.size(); }
};

ShellSessionTool::ShellSessionTool(const Clock& clock, std::string defaultShell)
    : clock_(clock), defaultShell_(std::move(defaultShell)) {}

ShellSessionTool::~ShellSessionTool() {
    terminateAll();
}

void ShellSessionTool::terminateAll() {
    std::map<std::string, std::shared_ptr<Session>> all;
    {
        std::lock_guard lock(mutex_);
        all.swap(sessions_);
    }
    for (auto& [name, session] : all) {
        finish(session);
    }
}

void ShellSessionTool::finish(const std::shared_ptr<Session>& session) {
    session->stopping = true;
    if (session->reader.joinable()) {
        session->reader.join();
    }
    // The reader has stopped, so nothing else touches the session now.
    if (!session->exitCode) {
        ProcessSupport::signalSession(session->pid, SIGKILL);
        int status = 0;
        ::waitpid(session->pid, &status, 0);
    } else {
        // Jobs the shell left running on its terminal end with it.
        ProcessSupport::signalSession(session->pid, SIGKILL);
    }
    if (session->masterFd >= 0) {
        ::close(session->masterFd);
        session->masterFd = -1;
    }
}

std::vector<std::shared_ptr<ShellSessionTool::Session>> ShellSessionTool::reapLocked() {
    std::vector<std::shared_ptr<Session>> reaped;
    const MonotonicTime now = clock_.now();
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        const Session& session = *it->second;
        if (session.exitedAt &&
            (session.outputReadAfterExit || now - *session.exitedAt > kExitedLifetime)) {
            reaped.push_back(it->second);
            it = sessions_.erase(it);
        } else {
            ++it;
        }
    }
    return reaped;
}

nlohmann::json ShellSessionTool::handle(const nlohmann::json& arguments) {
    std::vector<std::shared_ptr<Session>> reaped;
    nlohmann::json result;
    {
        std::unique_lock lock(mutex_);
        reaped = reapLocked();
        const std::string action = MCPToolArguments::string(arguments, "action").value_or("list");
        if (action == "start") {
            lock.unlock();
            for (auto& session : reaped) {
                finish(session);
            }
            return start(arguments);
        }
        if (action == "list") {
            result = list();
        } else if (action == "send" || action == "read" || action == "kill") {
            auto resolved = resolveLocked(arguments);
            if (auto* failure = std::get_if<nlohmann::json>(&resolved)) {
                result = std::move(*failure);
            } else {
                auto session = std::get<std::shared_ptr<Session>>(std::move(resolved));
                if (action == "send") {
                    result = send(*session, arguments);
                } else if (action == "read") {
                    result = read(lock, session, arguments);
                } else {
                    result = kill(*session, arguments);
                }
            }
        } else {
            result = invalid("action must be one of: start, send, read, kill, list");
        }
    }
    for (auto& session : reaped) {
        finish(session);
    }
    return result;
}

std::variant<std::shared_ptr<ShellSessionTool::Session>, nlohmann::json>
ShellSessionTool::resolveLocked(const nlohmann::json& arguments) {
    const auto name = MCPToolArguments::string(arguments, "session");
    if (!name) {
        if (sessions_.size() != 1) {
            return invalid(
                "Pass 'session' explicitly (required when 0 or 2+ sessions exist), or start one "
                "with action='start'.");
        }
        return sessions_.begin()->second;
    }
    const auto found = sessions_.find(*name);
    if (found == sessions_.end()) {
        std::string names;
        for (const auto& [known, session] : sessions_) {
            names += (names.empty() ? "" : ", ") + known;
        }
        return invalid("Session not found or exited. Known sessions: [" + names + "]");
    }
    return found->second;
}

nlohmann::json ShellSessionTool::start(const nlohmann::json& arguments) {
    const auto requestedName = MCPToolArguments::string(arguments, "session");
    if (requestedName && !isValidName(*requestedName)) {
        return invalid("session must be 1 to 64 letters, digits, dashes or underscores");
    }
    const std::string shell = MCPToolArguments::string(arguments, "shell").value_or(defaultShell_);
    if (!isListedShell(shell)) {
        return invalid(
            "shell must be an absolute path to an interpreter listed in /etc/shells (e.g. "
            "/bin/zsh, /bin/bash, /bin/sh); got '" +
            shell + "'");
    }
    const std::string directory = ProcessSupport::expandTilde(
        MCPToolArguments::string(arguments, "cwd").value_or(ProcessSupport::homeDirectory()));
    const std::string term = MCPToolArguments::string(arguments, "term").value_or("dumb");
    winsize size{};
    size.ws_row = static_cast<unsigned short>(
        std::clamp<int64_t>(MCPToolArguments::integer(arguments, "rows").value_or(24), 1, 1000));
    size.ws_col = static_cast<unsigned short>(
        std::clamp<int64_t>(MCPToolArguments::integer(arguments, "cols").value_or(80), 1, 1000));

    std::unique_lock lock(mutex_);
    std::string name;
    if (requestedName) {
        name = *requestedName;
    } else {
        do {
            name = "session-" + std::to_string(++generatedNames_);
        } while (sessions_.contains(name));
    }
    const size_t live = static_cast<size_t>(
        std::count_if(sessions_.begin(), sessions_.end(),
                      [](const auto& entry) { return !entry.second->exitCode; }));
    if (live >= kMaxLiveSessions) {
        return failed("Too many live sessions (max 8). Kill one first (action='kill').");
    }
    std::shared_ptr<Session> replaced;
    if (const auto existing = sessions_.find(name); existing != sessions_.end()) {
        if (!existing->second->exitCode) {
            return failed("Session '" + name + "' already running (pid " +
                          std::to_string(existing->second->pid) +
                          "). Use send/read, or kill it first.");
        }
        replaced = existing->second;
        sessions_.erase(existing);
    }

    // Everything the child needs is prepared before the fork: between fork and exec only
    // async-signal-safe calls are allowed in a process with threads.
    std::vector<std::string> environment = ChildEnvironment::current({"TERM=" + term});
    std::vector<char*> environmentPointers = ChildEnvironment::pointers(environment);
    std::string program = shell;
    std::array<char*, 2> argv{program.data(), nullptr};
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return failed(std::string("Failed to start shell: ") + std::strerror(errno));
    }
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        const int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        return failed(std::string("openpty failed: ") + std::strerror(error));
    }
    if (pid == 0) {
        ::close(report[0]);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        if (::chdir(directory.c_str()) == 0) {
            ::execve(program.c_str(), argv.data(), environmentPointers.data());
        }
        const int error = errno;
        [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int childError = 0;
    ssize_t got = 0;
    do {
        got = ::read(report[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    if (got == static_cast<ssize_t>(sizeof childError)) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(master);
        return failed(std::string("Failed to start shell: ") + std::strerror(childError));
    }

    auto session = std::make_shared<Session>();
    session->name = name;
    session->shell = shell;
    session->pid = pid;
    session->masterFd = master;
    session->startedAt = clock_.now();
    if (const auto command = MCPToolArguments::string(arguments, "command")) {
        const std::string line = *command + "\n";
        [[maybe_unused]] const ssize_t written = ::write(master, line.data(), line.size());
    }
    session->reader = std::thread([this, session] { readOutput(session); });
    sessions_[name] = session;
    lock.unlock();
    if (replaced) {
        finish(replaced);
    }
    return MCPToolResult::jsonText(
        {{"session", name}, {"pid", pid}, {"shell", shell}, {"cursor", 0}, {"note", kStartNote}},
        "Failed to serialize result");
}

void ShellSessionTool::readOutput(std::shared_ptr<Session> session) {
    bool terminalOpen = true;
    std::array<char, 16384> chunk{};
    while (!session->stopping) {
        int status = 0;
        const bool exited = ::waitpid(session->pid, &status, WNOHANG) == session->pid;
        // After the shell exits, what it printed last is still read before the exit is told.
        while (terminalOpen) {
            pollfd descriptor{session->masterFd, POLLIN, 0};
            const int ready =
                ::poll(&descriptor, 1, exited ? 0 : static_cast<int>(kPollSlice.count()));
            if (ready <= 0) {
                break;
            }
            const ssize_t count = ::read(session->masterFd, chunk.data(), chunk.size());
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                // EIO: every process holding the terminal's other side has closed it.
                terminalOpen = false;
                break;
            }
            std::lock_guard lock(mutex_);
            session->buffer.append(chunk.data(), static_cast<size_t>(count));
            if (session->buffer.size() > kMaxBufferBytes) {
                const size_t excess = session->buffer.size() - kMaxBufferBytes;
                session->buffer.erase(0, excess);
                session->bufferStartCursor += excess;
            }
            changed_.notify_all();
            if (!exited) {
                break;
            }
        }
        if (exited) {
            std::lock_guard lock(mutex_);
            session->exitCode = ProcessSupport::exitCodeFromStatus(status);
            session->exitedAt = clock_.now();
            changed_.notify_all();
            return;
        }
        if (!terminalOpen) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

nlohmann::json ShellSessionTool::send(Session& session, const nlohmann::json& arguments) {
    const auto input = MCPToolArguments::string(arguments, "input");
    if (!input) {
        return invalid("Required: input (text to send to the session)");
    }
    std::string bytes = *input;
    if (MCPToolArguments::boolean(arguments, "append_newline").value_or(true)) {
        bytes += "\n";
    }
    if (session.exitCode) {
        return failed("Session '" + session.name + "' has exited (exit code " +
                      std::to_string(*session.exitCode) + "); read its output or start another.");
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = ::write(session.masterFd, bytes.data() + sent, bytes.size() - sent);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return failed("Failed to write to session '" + session.name +
                          "': " + std::strerror(errno));
        }
        sent += static_cast<size_t>(count);
    }
    return MCPToolResult::jsonText(
        {{"session", session.name}, {"sent_bytes", sent}, {"cursor", session.endCursor()}},
        "Failed to serialize result");
}

nlohmann::json ShellSessionTool::read(std::unique_lock<std::mutex>& lock,
                                      const std::shared_ptr<Session>& session,
                                      const nlohmann::json& arguments) {
    const uint64_t since = static_cast<uint64_t>(
        std::max<int64_t>(0, MCPToolArguments::integer(arguments, "since_cursor").value_or(0)));
    const double wait = std::clamp(MCPToolArguments::number(arguments, "timeout_s").value_or(0),
                                   0.0, kMaxReadWaitSeconds);
    const MonotonicTime deadline = clock_.now() + durationFromSeconds(wait);
    while (session->endCursor() <= since && !session->exitCode) {
        const MonotonicTime now = clock_.now();
        if (now >= deadline) {
            break;
        }
        changed_.wait_for(lock, std::min<Duration>(kPollSlice, deadline - now));
    }

    const uint64_t end = session->endCursor();
    const uint64_t from = std::clamp(since, session->bufferStartCursor, end);
    const std::string_view available =
        std::string_view(session->buffer)
            .substr(static_cast<size_t>(from - session->bufferStartCursor));
    std::string_view chunk = utf8PrefixOfBytes(available, kMaxReadBytes);
    if (chunk.size() == available.size() && !session->exitCode) {
        chunk = chunk.substr(0, wholeCharacterLength(chunk));
    }
    const uint64_t cursor = from + chunk.size();
    nlohmann::json result = {{"session", session->name},
                             {"output", sanitizedUtf8(chunk)},
                             {"cursor", cursor},
                             {"more", cursor < end},
                             {"running", !session->exitCode}};
    if (since < session->bufferStartCursor) {
        result["dropped_bytes"] = session->bufferStartCursor - since;
    }
    if (session->exitCode) {
        result["exit_code"] = *session->exitCode;
        // The session goes at the next call only once everything it printed was handed out.
        if (cursor >= end) {
            session->outputReadAfterExit = true;
        }
    }
    return MCPToolResult::jsonText(result, "Failed to serialize result");
}

nlohmann::json ShellSessionTool::kill(Session& session, const nlohmann::json& arguments) {
    const bool force = MCPToolArguments::string(arguments, "signal").value_or("TERM") == "KILL";
    nlohmann::json result = {
        {"session", session.name}, {"pid", session.pid}, {"signal", force ? "KILL" : "TERM"}};
    if (session.exitCode) {
        result["exit_code"] = *session.exitCode;
        result["sent"] = false;
    } else {
        // Every process of the session gets the signal, jobs in their own groups included. An
        // interactive shell ignores SIGTERM, so it is also hung up on, as closing its terminal
        // would: it exits and hangs up its jobs in turn.
        const int signalled = ProcessSupport::signalSession(session.pid, force ? SIGKILL : SIGTERM);
        if (!force) {
            ::kill(session.pid, SIGHUP);
        }
        result["sent"] = signalled > 0;
    }
    return MCPToolResult::jsonText(result, "Failed to serialize result");
}

nlohmann::json ShellSessionTool::list() {
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& [name, session] : sessions_) {
        nlohmann::json row = {{"name", name},
                              {"pid", session->pid},
                              {"shell", session->shell},
                              {"running", !session->exitCode},
                              {"buffered_bytes", session->buffer.size()},
                              {"cursor", session->endCursor()}};
        if (session->exitCode) {
            row["exit_code"] = *session->exitCode;
        }
        rows.push_back(std::move(row));
    }
    return MCPToolResult::jsonText({{"sessions", rows}, {"count", rows.size()}},
                                   "Failed to serialize result");
}

}  // namespace orvex::mcp
