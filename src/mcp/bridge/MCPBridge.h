#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "base/Clock.h"
#include "engine/ExecutionOutcome.h"
#include "model/DataStore.h"

namespace orvex {
class OXEngine;
}

namespace orvex::mcp {

// The engine side of the bridge tools: lists, describes, creates and runs the user's shortcuts
// and controls the engine, on behalf of an agent connected to the MCP server.
//
// Threads: the "orvex_" tools, the execution records and the run completions belong to the
// engine's main loop. The "shortcuts_" tools touch no engine state and run on the bridge's
// request queue.
class MCPBridge : public std::enable_shared_from_this<MCPBridge> {
  public:
    struct ExecutionRecord {
        // Not ended yet; `stopRequested` once orvex_stop has told the run to stop, so that no
        // answer after the stop calls it running. (No member initializer: the record's variant
        // must be default-constructible inside the class; value-initialized it is false.)
        struct Running {
            bool stopRequested;
        };
        std::string shortcutName;
        WallTime startedAt;
        std::variant<Running, ExecutionOutcome> state;
        EntityID shortcutID = 0;
    };

    static constexpr std::size_t kMaxExecutions = 50;
    static constexpr std::size_t kMaxOutputCharacters = 100000;
    static constexpr const char* kDefaultShortcutsCommand = "/usr/bin/shortcuts";

    MCPBridge(std::weak_ptr<OXEngine> engine, Clock& clock,
              std::filesystem::path shortcutsCommand = kDefaultShortcutsCommand);

    // The tools an agent is offered: every bridge tool, but those that run the Shortcuts
    // command-line tool only while it is there to run.
    const nlohmann::json& toolDefinitions() const;
    // Runs one bridge tool; failures come back as a dictionary with an `error` member.
    nlohmann::json handleToolCall(const std::string& name, const nlohmann::json& arguments);
    // handleToolCall on the main loop, followed by the save that a successful mutating tool
    // asks for ("saved": true in its result).
    nlohmann::json callOnMainThread(const std::string& name, const nlohmann::json& arguments);

    // Used instead of the engine's document when set (tests).
    std::optional<DataStore> testDataStore;

    std::shared_ptr<OXEngine> engine() const { return engine_.lock(); }
    const std::map<std::string, ExecutionRecord>& executions() const { return executions_; }

    static const std::set<std::string>& mutatingTools();

  private:
    const DataStore& document() const;
    // Publishes an edited document.
    void publish(DataStore store);
    const Shortcut* resolveShortcut(const DataStore& store, const nlohmann::json& arguments) const;

    nlohmann::json listShortcuts() const;
    nlohmann::json listActions() const;
    nlohmann::json describeShortcut(const nlohmann::json& arguments) const;
    nlohmann::json runShortcut(const nlohmann::json& arguments);
    nlohmann::json executionResult(const nlohmann::json& arguments) const;
    nlohmann::json createShortcut(const nlohmann::json& arguments);
    nlohmann::json updateShortcutNote(const nlohmann::json& arguments);
    nlohmann::json createAction(const nlohmann::json& arguments);
    nlohmann::json addActionToShortcut(const nlohmann::json& arguments);
    nlohmann::json createHotkeyTrigger(const nlohmann::json& arguments);
    nlohmann::json stop(OXEngine& engine, const nlohmann::json& arguments);
    nlohmann::json engineStatus() const;
    nlohmann::json shortcutsCommand(const std::string& name, const nlohmann::json& arguments) const;

    std::weak_ptr<OXEngine> engine_;
    Clock& clock_;
    std::filesystem::path shortcutsCommand_;
    std::map<std::string, ExecutionRecord> executions_;
};

}  // namespace orvex::mcp
