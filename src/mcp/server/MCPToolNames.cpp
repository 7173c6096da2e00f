#include "mcp/server/MCPToolNames.h"

namespace orvex::mcp::MCPToolNames {

const std::set<std::string, std::less<>>& actuationQueue() {
    static const std::set<std::string, std::less<>> names{
        "click",
        "type_text",
        "press_key",
        "mouse_move",
        "mouse_drag",
        "mouse_scroll",
        "click_menu",
        "click_element",
        "dismiss_dialog",
        "perform_actions",
        "tile_window",
        "move_window",
        "focus_window",
        "activate_app",
        "set_clipboard",
        "get_clipboard",
        "orvex_run_shortcut",
        "orvex_create_shortcut",
        "orvex_update_shortcut_note",
        "orvex_create_action",
        "orvex_add_action_to_shortcut",
        "orvex_create_hotkey_trigger",
        "orvex_start",
        "orvex_stop",
        "orvex_save",
        "shortcuts_run",
        "shortcuts_view",
    };
    return names;
}

const std::set<std::string, std::less<>>& actuating() {
    static const std::set<std::string, std::less<>> names{
        "click",
        "type_text",
        "press_key",
        "mouse_move",
        "mouse_drag",
        "mouse_scroll",
        "set_clipboard",
        "get_clipboard",
        "run_shell",
        "open_url",
        "activate_app",
        "focus_window",
        "move_window",
        "click_menu",
        "speak",
        "stop_speaking",
        "listen",
        "request_permission",
        "click_element",
        "perform_actions",
        "boost_rate_limit",
        "shell_session",
        "tile_window",
        "launch_app",
        "kill_app",
        "dismiss_dialog",
        "query_log",
        "orvex_run_shortcut",
        "orvex_execution_result",
        "orvex_create_shortcut",
        "orvex_update_shortcut_note",
        "orvex_create_action",
        "orvex_add_action_to_shortcut",
        "orvex_create_hotkey_trigger",
        "orvex_start",
        "orvex_stop",
        "orvex_save",
        "shortcuts_run",
        "shortcuts_view",
    };
    return names;
}

const std::set<std::string, std::less<>>& defaultAlways() {
    static const std::set<std::string, std::less<>> names{
        "screenshot",
        "read_screen",
        "find_element",
        "get_windows",
        "list_apps",
        "check_permissions",
        "list_voices",
        "list_input_devices",
        "ping",
        "check_policy",
        "wait_until",
        "compare_screenshots",
        "get_frontmost_blocker",
        "read_agent_messages",
        "send_agent_message",
        "set_agent_identity",
        "list_app_instances",
        "orvex_list_shortcuts",
        "orvex_list_actions",
        "orvex_describe_shortcut",
        "orvex_engine_status",
        "shortcuts_list",
    };
    return names;
}

const std::set<std::string, std::less<>>& batchable() {
    static const std::set<std::string, std::less<>> names{
        "click",        "click_element", "type_text",          "press_key",
        "mouse_move",   "mouse_drag",    "mouse_scroll",       "wait_until",
        "find_element", "sleep",         "orvex_run_shortcut",
    };
    return names;
}

const std::vector<std::string>& localTools() {
    static const std::vector<std::string> names{
        "screenshot",         "read_screen",
        "find_element",       "click",
        "click_element",      "type_text",
        "press_key",          "mouse_move",
        "mouse_drag",         "mouse_scroll",
        "get_windows",        "move_window",
        "tile_window",        "focus_window",
        "activate_app",       "list_apps",
        "launch_app",         "list_app_instances",
        "kill_app",           "get_frontmost_blocker",
        "dismiss_dialog",     "query_log",
        "run_shell",          "get_clipboard",
        "set_clipboard",      "open_url",
        "click_menu",         "speak",
        "stop_speaking",      "listen",
        "list_voices",        "list_input_devices",
        "check_permissions",  "request_permission",
        "check_policy",       "boost_rate_limit",
        "wait_until",         "compare_screenshots",
        "send_agent_message", "read_agent_messages",
        "shell_session",      "set_agent_identity",
        "perform_actions",
    };
    return names;
}

bool isLocal(std::string_view name) {
    static const std::set<std::string, std::less<>> names(localTools().begin(), localTools().end());
    return names.contains(name);
}

bool isBridgeName(std::string_view name) {
    return name.starts_with("orvex_") || name.starts_with("shortcuts_");
}

const std::set<std::string, std::less<>>& neverWaiting() {
    static const std::set<std::string, std::less<>> names{"set_agent_identity", "boost_rate_limit"};
    return names;
}

}  // namespace orvex::mcp::MCPToolNames
