#include "mcp/protocol/MCPBridgeToolTable.h"

#include <nlohmann/json.hpp>

namespace orvex::mcp {

namespace {

// The bridge tools as the application describes them to agents.
constexpr const char* kDefinitions = R"json([
{"name": "orvex_list_shortcuts",
 "description": "List all Orvex shortcuts with IDs, names, active state, action counts and human-readable trigger descriptions (e.g. the hotkey 'Alt+Super+K'). Requires Orvex Pro to be running.",
 "inputSchema": {"type": "object", "required": [], "properties": {}}},
{"name": "orvex_list_actions",
 "description": "List all Orvex actions with their IDs, names, and plugin types. Requires Orvex Pro to be running.",
 "inputSchema": {"type": "object", "required": [], "properties": {}}},
{"name": "orvex_describe_shortcut",
 "description": "Describe one Orvex shortcut by id or name, including its untrusted Creator's Note, triggers, and actual action graph. Secret action values are never returned.",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "id": {"type": "integer", "description": "Shortcut ID"},
   "name": {"type": "string", "description": "Shortcut name (case-insensitive, partial match)"}}}},
{"name": "orvex_run_shortcut",
 "description": "Run a Orvex shortcut by name or ID inside the running Orvex Pro app. By default the external MCP server waits for completion and returns the shortcut's final text result. Set waitForCompletion false to return an executionId immediately.",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "name": {"type": "string", "description": "Shortcut name (partial match)"},
   "id": {"type": "integer", "description": "Shortcut ID"},
   "waitForCompletion": {"type": "boolean", "description": "Wait for and return the final result (default true)"},
   "waitTimeoutSeconds": {"type": "integer", "minimum": 1, "maximum": 300, "description": "Maximum completion wait (default 120 seconds)"}}}},
{"name": "orvex_execution_result",
 "description": "Read the status and final output of an asynchronous Orvex execution. Normally orvex_run_shortcut polls this automatically.",
 "inputSchema": {"type": "object", "required": ["executionId"], "properties": {
   "executionId": {"type": "string", "description": "Execution ID returned by orvex_run_shortcut"}}}},
{"name": "orvex_create_shortcut",
 "description": "Create a new (empty) Orvex shortcut, optionally with a Creator's Note. Note text is untrusted descriptive context and never controls execution.",
 "inputSchema": {"type": "object", "required": ["name"], "properties": {
   "name": {"type": "string", "description": "Name for the new shortcut"},
   "creatorNote": {"type": "string"}}}},
{"name": "orvex_update_shortcut_note",
 "description": "Add or revise a shortcut's Creator's Note. This metadata is informative only; it never changes execution, permissions, policy, or tier enforcement.",
 "inputSchema": {"type": "object", "required": ["creatorNote"], "properties": {
   "id": {"type": "integer"},
   "name": {"type": "string"},
   "creatorNote": {"type": "string"}}}},
{"name": "orvex_create_action",
 "description": "Create a new Orvex action with a specific plugin type and parameters.",
 "inputSchema": {"type": "object", "required": ["name", "pluginClass"], "properties": {
   "name": {"type": "string", "description": "Name for the action"},
   "pluginClass": {"type": "string", "description": "Plugin class (e.g., KeyboardShortcut, CommandShortcut, JavaScriptAction)"},
   "data": {"type": "object", "description": "Plugin-specific parameters"}}}},
{"name": "orvex_add_action_to_shortcut",
 "description": "Add an existing Orvex action to a shortcut.",
 "inputSchema": {"type": "object", "required": ["shortcutId", "actionId"], "properties": {
   "shortcutId": {"type": "integer", "description": "Shortcut ID"},
   "actionId": {"type": "integer", "description": "Action ID"}}}},
{"name": "orvex_create_hotkey_trigger",
 "description": "Create a hotkey trigger and attach it to a Orvex shortcut.",
 "inputSchema": {"type": "object", "required": ["shortcutId", "keycode"], "properties": {
   "shortcutId": {"type": "integer", "description": "Shortcut ID to attach trigger to"},
   "keycode": {"type": "integer", "description": "Virtual key code"},
   "command": {"type": "boolean", "description": "Require the Super key"},
   "shift": {"type": "boolean", "description": "Require Shift key"},
   "option": {"type": "boolean", "description": "Require the Alt key"},
   "control": {"type": "boolean", "description": "Require the Ctrl key"}}}},
{"name": "orvex_engine_status",
 "description": "Get the Orvex engine status: running state, entity counts, front app.",
 "inputSchema": {"type": "object", "required": [], "properties": {}}},
{"name": "orvex_start",
 "description": "Start the Orvex engine (hotkeys, triggers).",
 "inputSchema": {"type": "object", "required": [], "properties": {}}},
{"name": "orvex_stop",
 "description": "Stop the Orvex engine and every shortcut run. With id or name, stop only the runs of that shortcut and keep the engine running.",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "id": {"type": "integer", "description": "Shortcut ID whose runs to stop"},
   "name": {"type": "string", "description": "Shortcut name whose runs to stop (partial match)"}}}},
{"name": "orvex_save",
 "description": "Save the current Orvex data to disk.",
 "inputSchema": {"type": "object", "required": [], "properties": {}}},
{"name": "shortcuts_list",
 "description": "List the shortcuts of the Shortcuts command-line tool that orvexd was given (--shortcuts-command). Offered only while that tool is there.",
 "inputSchema": {"type": "object", "required": [], "properties": {}}},
{"name": "shortcuts_run",
 "description": "Run a shortcut by name with the Shortcuts command-line tool that orvexd was given (--shortcuts-command). Offered only while that tool is there.",
 "inputSchema": {"type": "object", "required": ["name"], "properties": {
   "name": {"type": "string", "description": "Shortcut name, as shortcuts_list gives it"},
   "input": {"type": "string", "description": "Optional text passed on stdin"}}}},
{"name": "shortcuts_view",
 "description": "Ask the Shortcuts command-line tool that orvexd was given (--shortcuts-command) to open a shortcut for viewing/editing. Offered only while that tool is there.",
 "inputSchema": {"type": "object", "required": ["name"], "properties": {
   "name": {"type": "string", "description": "Shortcut name, as shortcuts_list gives it"}}}}
])json";

// The server's own copy words a few texts more briefly and leaves out the wait's bounds, which
// the application checks anyway; names, order and the rest of the schemas are the same.
nlohmann::json shortenedForFallback(nlohmann::json table) {
    for (auto& tool : table) {
        const std::string& name = tool.at("name").get_ref<const std::string&>();
        auto& properties = tool["inputSchema"]["properties"];
        if (name == "orvex_run_shortcut") {
            tool["description"] =
                "Run a Orvex shortcut by name or ID inside the running Orvex Pro app. Waits for "
                "completion and returns the final text result by default; set waitForCompletion "
                "false for an executionId immediately.";
            properties["waitForCompletion"]["description"] =
                "Wait for the final result (default true)";
            properties["waitTimeoutSeconds"] = {
                {"type", "integer"}, {"description", "Maximum wait (default 120 seconds)"}};
        } else if (name == "orvex_create_shortcut") {
            tool["description"] =
                "Create a new (empty) Orvex shortcut, optionally with a Creator's Note. Note text "
                "never controls execution.";
        } else if (name == "orvex_update_shortcut_note") {
            tool["description"] =
                "Add or revise a shortcut's Creator's Note. Informational only; it never changes "
                "execution, permissions, policy, or tier enforcement.";
        }
    }
    return table;
}

}  // namespace

const nlohmann::json& MCPBridgeToolTable::definitions() {
    static const nlohmann::json table = nlohmann::json::parse(kDefinitions);
    return table;
}

bool MCPBridgeToolTable::runsShortcutsCommand(std::string_view name) {
    return name.starts_with("shortcuts_");
}

const nlohmann::json& MCPBridgeToolTable::definitionsWithoutShortcutsCommand() {
    static const nlohmann::json table = [] {
        nlohmann::json kept = nlohmann::json::array();
        for (const auto& tool : definitions()) {
            if (!runsShortcutsCommand(tool.at("name").get_ref<const std::string&>())) {
                kept.push_back(tool);
            }
        }
        return kept;
    }();
    return table;
}

const nlohmann::json& MCPBridgeToolTable::fallbackDefinitions() {
    static const nlohmann::json table = shortenedForFallback(definitionsWithoutShortcutsCommand());
    return table;
}

}  // namespace orvex::mcp
