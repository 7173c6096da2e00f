#include "mcp/server/MCPLog.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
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

// "[HH:mm:ss." of the local time, formatted once per second and per thread: localtime_r and a
// formatter for every line cost more than the rest of a request.
std::string_view secondsStamp(std::time_t seconds) {
    thread_local std::time_t stampedSecond = -1;
    thread_local char stamp[16];
    if (seconds != stampedSecond) {
        std::tm local{};
        localtime_r(&seconds, &local);
        std::snprintf(stamp, sizeof stamp, "[%02d:%02d:%02d.", local.tm_hour % 100,
                      local.tm_min % 100, local.tm_sec % 100);
        stampedSecond = seconds;
    }
    return {stamp, 10};
}

// The lines of this thread that wait for one write, while `held` is set.
struct ThreadLines {
    bool held = false;
    std::string lines;
};

ThreadLines& threadLines() {
    thread_local ThreadLines lines;
    return lines;
}

// Stamps `text` and writes it, or adds it to the lines this thread holds.
void emit(std::string_view text) {
    {
        std::lock_guard lock(sinkMutex());
        if (currentSink()) {
            currentSink()(text);
            return;
        }
    }
    ThreadLines& own = threadLines();
    std::string line;
    std::string& target = own.held ? own.lines : line;
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds).count();
    target.reserve(target.size() + text.size() + 16);
    target.append(secondsStamp(static_cast<std::time_t>(seconds.count())));
    target.push_back(static_cast<char>('0' + millis / 100));
    target.push_back(static_cast<char>('0' + millis / 10 % 10));
    target.push_back(static_cast<char>('0' + millis % 10));
    target.append("] ");
    target.append(text);
    target.push_back('\n');
    if (!own.held) {
        writeAll(STDERR_FILENO, line);
    }
}

}  // namespace

void MCPLog::write(std::string_view message) {
    // Client names and tool names come from outside: the line is redacted, escaped and capped
    // the way every log line of the system is.
    emit(LogText::forLine(message));
}

void MCPLog::writeOwn(std::string_view message) {
    emit(message);
}

MCPLog::HeldLines::HeldLines() {
    threadLines().held = true;
}

MCPLog::HeldLines::~HeldLines() {
    flushHeld();
    threadLines().held = false;
}

void MCPLog::flushHeld() {
    ThreadLines& own = threadLines();
    if (!own.lines.empty()) {
        writeAll(STDERR_FILENO, own.lines);
        // The buffer keeps the room it has grown to for the next read's lines.
        own.lines.clear();
    }
}

void MCPLog::setSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    currentSink() = std::move(sink);
}

}  // namespace orvex::mcp
