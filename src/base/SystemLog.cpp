#include "base/SystemLog.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <mutex>

#include "base/LogText.h"

namespace orvex {

namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

SystemLog::Sink& currentSink() {
    static SystemLog::Sink sink;
    return sink;
}

void writeToStandardError(std::string_view line) {
    const auto now = std::chrono::system_clock::now();
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    fmt::print(stderr, "{:%Y-%m-%d %H:%M:%S}.{:03d} {}\n", local, millis, line);
    std::fflush(stderr);
}

}  // namespace

void SystemLog::write(std::string_view component, std::string_view message) {
    // Every operator line is redacted, escaped and capped here, so that no caller can let a
    // secret, a forged line or an unbounded text through to standard error or the journal.
    const std::string line =
        fmt::format("[{}] {}", LogText::forLine(component), LogText::forLine(message));
    std::lock_guard lock(sinkMutex());
    if (currentSink()) {
        currentSink()(line);
    } else {
        writeToStandardError(line);
    }
}

void SystemLog::setSink(Sink sink) {
    std::lock_guard lock(sinkMutex());
    currentSink() = std::move(sink);
}

}  // namespace orvex
