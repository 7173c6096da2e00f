#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "CommandLine.h"

namespace orvex::cli {

// Exit statuses of every command: done, failed, usage (the parser's own).
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Adds `--data-home` to `command`, for commands that talk to the daemon: a daemon started on
// another data home listens there, and is otherwise reported as absent.
std::shared_ptr<std::string> addDataHomeOption(Command& command);

// Makes `dataHome`, when given, this process's data home, as orvexd's own option does.
void useDataHome(const std::string& dataHome);

// The daemon's control socket for `dataHome` (empty: the environment's).
std::filesystem::path controlSocketFor(const std::string& dataHome);

// Sends a versioned request to the daemon of `dataHome` and returns its answer's fields.
// When the daemon cannot be reached or refuses the request, prints "orvex COMMAND: why" on
// standard error and exits with status 1.
nlohmann::json askDaemon(
    const std::string& command, const std::string& dataHome, nlohmann::json request,
    std::optional<std::chrono::seconds> answerTimeout = std::chrono::seconds(10));

// askDaemon for a request that takes as long as its work (an import, an export): it waits as
// long as the daemon works on it, and on a terminal says so after the first second
// ("orvexd is `progress`... 12 s"). When the request went out and the connection ended without
// an answer, the message is `whenUnanswered`, since the daemon may have done the work.
nlohmann::json askDaemonPatiently(const std::string& command, const std::string& dataHome,
                                  nlohmann::json request, const std::string& progress,
                                  const std::string& whenUnanswered);

// Prints "orvex COMMAND: message" on standard error and exits with `status`.
[[noreturn]] void fail(const std::string& command, const std::string& message,
                       int status = kExitFailed);

}  // namespace orvex::cli
