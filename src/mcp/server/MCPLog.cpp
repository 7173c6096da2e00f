#include "mcp/server/MCPLog.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>
#include <string>

#include "base/LogText.h"

namespace orvex::mcp {

namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

MCPLog::Sink& currentSink() {
    static MCPLog::Sink sink;
    return sink;
}

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

}  // namespace

void MCPLog::write(std::string_view message) {
    // Client names and tool names come from outside: the line is redacted, escaped and capped
    // the way every log line of the system is.
    const std::string text = LogText::forLine(message);
    {
        std::lock_guard lock(sinkMutex());
        if (currentSink()) {
            currentSink()(text);
            return;
        }
    }
    const auto now = std::chrono::system_clock::now();
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const std::string line = fmt::format("[{:02d}:{:02d}:{:02d}.{:03d}] {}\n", local.tm_hour,
                                         local.tm_min, local.tm_sec, millis, text);
    writeAll(STDERR_FILENO, line);
}

void MCPLog::setSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    currentSink() = std::move(sink);
}

}  // namespace orvex::mcp
