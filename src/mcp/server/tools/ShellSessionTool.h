#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "base/Clock.h"

namespace orvex::mcp {

// shell_session: named interactive shells on pseudo-terminals that live between tool calls.
// Each session has a reader thread that copies the terminal's output into the session's buffer;
// tool calls arrive on any scheduler thread. `mutex_` guards the sessions and their buffers;
// handle() and terminateAll() are safe from any thread.
class ShellSessionTool {
  public:
    static constexpr size_t kMaxLiveSessions = 8;
    static constexpr size_t kMaxBufferBytes = 524288;
    static constexpr size_t kMaxReadBytes = 204800;
    static constexpr double kMaxReadWaitSeconds = 60;
    // An exited session whose output nobody read is removed this long after it exited.
    static constexpr Duration kExitedLifetime = std::chrono::seconds(600);

    // `clock` times exits, expiry and read waits. `defaultShell` is the interpreter of a start
    // that names none.
    ShellSessionTool(const Clock& clock, std::string defaultShell);
    // Ends every session's processes.
    ~ShellSessionTool();
    ShellSessionTool(const ShellSessionTool&) = delete;
    ShellSessionTool& operator=(const ShellSessionTool&) = delete;

    nlohmann::json handle(const nlohmann::json& arguments);

    // Kills every process of every session and forgets them; the server calls it on its way
    // out so that no shell outlives it.
    void terminateAll();

  private:
    struct Session;

    nlohmann::json start(const nlohmann::json& arguments);
    nlohmann::json send(Session& session, const nlohmann::json& arguments);
    nlohmann::json read(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Session>& session,
                        const nlohmann::json& arguments);
    nlohmann::json kill(Session& session, const nlohmann::json& arguments);
    nlohmann::json list();

    // Removes exited sessions that were read after exit or expired; returns them so that their
    // threads are joined outside the lock.
    std::vector<std::shared_ptr<Session>> reapLocked();
    // The session a send, read or kill names, or a failure result.
    std::variant<std::shared_ptr<Session>, nlohmann::json> resolveLocked(
        const nlohmann::json& arguments);
    void readOutput(std::shared_ptr<Session> session);
    static void finish(const std::shared_ptr<Session>& session);

    const Clock& clock_;
    std::string defaultShell_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::shared_ptr<Session>> sessions_;
    uint64_t generatedNames_ = 0;
};

}  // namespace orvex::mcp
