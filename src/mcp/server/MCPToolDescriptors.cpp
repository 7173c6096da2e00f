#include "mcp/server/MCPToolDescriptors.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "mcp/protocol/MCPBridgeToolTable.h"

namespace orvex::mcp::MCPToolDescriptors {

namespace {

// The descriptors are kept as JSON text so that each description reads exactly as clients
// receive it. "@COORDINATES@" stands for the sentence about the coordinate space that several
// descriptions end with.
constexpr const char* kCoordinates =
    "Coordinates are X root-window pixels, with the origin at the top-left corner of the screen "
    "area that spans every monitor; use get_windows to obtain window frames.";

constexpr const char* kLocal = R"json([
{"name": "screenshot",
 "description": "Capture a screenshot of the entire screen, a specific region, or a single window by id. Returns a base64-encoded image. Defaults to JPEG for smaller size. For region: @COORDINATES@",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "window_id": {"type": "integer", "description": "Capture just this window (id from get_windows). Position-independent and unaffected by overlapping windows."},
   "region": {"type": "object", "description": "Optional capture region (ignored if window_id given)", "properties": {"x": {"type": "number"}, "y": {"type": "number"}, "width": {"type": "number"}, "height": {"type": "number"}}},
   "format": {"type": "string", "description": "'jpeg' (default, smaller) or 'png' (lossless)"},
   "quality": {"type": "number", "description": "JPEG quality 0.0–1.0. Default: 0.8"}}}},
{"name": "read_screen",
 "description": "Read the accessibility tree (AT-SPI) of the focused app or a specific app, with roles given by their AX names (AXButton, AXTextField...). Use flatten=true for a flat element list instead of a nested tree.",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "app_name": {"type": "string", "description": "Application name (e.g. 'Firefox'). Defaults to focused app."},
   "max_depth": {"type": "integer", "description": "Max tree depth to traverse. Default: 5."},
   "max_children": {"type": "integer", "description": "Max children per element. Default: 50."},
   "enhanced": {"type": "boolean", "description": "Accepted for compatibility; changes nothing on this system."},
   "flatten": {"type": "boolean", "description": "Return a flat list of elements instead of a nested tree."},
   "role": {"type": "string", "description": "With flatten=true: only include elements with this AX role."}}}},
{"name": "find_element",
 "description": "Find UI elements matching criteria. Returns matching elements with positions and attributes.",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "role": {"type": "string", "description": "AX role to match (e.g. 'AXButton', 'AXTextField', 'AXStaticText')"},
   "title": {"type": "string", "description": "Title text to match (case-insensitive substring)"},
   "value": {"type": "string", "description": "Value to match (case-insensitive substring)"},
   "app_name": {"type": "string", "description": "Application name. Defaults to focused app."}}}},
{"name": "click",
 "description": "Click at screen coordinates (or window-relative coordinates when window_id is given). Prefer click_element when the target has an accessibility element — it doesn't move the cursor or steal focus. @COORDINATES@",
 "inputSchema": {"type": "object", "required": ["x", "y"], "properties": {
   "x": {"type": "number", "description": "X coordinate (screen, or window-relative with window_id)"},
   "y": {"type": "number", "description": "Y coordinate (screen, or window-relative with window_id)"},
   "window_id": {"type": "integer", "description": "Interpret x/y as relative to this window's top-left (id from get_windows). Robust against window moves."},
   "button": {"type": "string", "description": "'left' (default) or 'right'"},
   "click_count": {"type": "integer", "description": "Number of clicks. Default: 1. Use 2 for double-click."}}}},
{"name": "click_element",
 "description": "Perform an accessibility action (default AXPress) on a UI element matched by find_element-style criteria. No cursor movement, no focus steal, no coordinates — the preferred way to click buttons/checkboxes/menu items. Returns ELEMENT_NOT_FOUND or ACTION_UNSUPPORTED codes for fallback logic.",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "role": {"type": "string", "description": "AX role to match (e.g. 'AXButton', 'AXCheckBox')"},
   "title": {"type": "string", "description": "Title text to match (case-insensitive substring)"},
   "value": {"type": "string", "description": "Value to match (case-insensitive substring)"},
   "app_name": {"type": "string", "description": "Application name. Defaults to focused app."},
   "index": {"type": "integer", "description": "Which match to act on when several match. Default: 0."},
   "action": {"type": "string", "description": "AX action to perform. Default: 'AXPress'. Others: 'AXShowMenu', 'AXConfirm', 'AXIncrement', 'AXDecrement'."}}}},
{"name": "type_text",
 "description": "Type a string of text at the current cursor position. Uses clipboard-paste method for Unicode reliability.",
 "inputSchema": {"type": "object", "required": ["text"], "properties": {
   "text": {"type": "string", "description": "Text to type"}}}},
{"name": "press_key",
 "description": "Press a key combination. Examples: press_key(key:'s', modifiers:['ctrl']) for Ctrl+S; press_key(key:'t', modifiers:['ctrl', 'alt']) for Ctrl+Alt+T.",
 "inputSchema": {"type": "object", "required": ["key"], "properties": {
   "key": {"type": "string", "description": "Key name: a-z, 0-9, return, escape, tab, space, delete, up/down/left/right, f1-f20, home, end, pageup, pagedown"},
   "modifiers": {"type": "array", "items": {"type": "string"}, "description": "Modifier keys: 'ctrl'/'control', 'alt'/'option', 'shift', 'super'/'command'/'cmd' (the Super key)"}}}},
{"name": "mouse_move",
 "description": "Move the mouse cursor to a screen position. @COORDINATES@",
 "inputSchema": {"type": "object", "required": ["x", "y"], "properties": {
   "x": {"type": "number", "description": "X coordinate"},
   "y": {"type": "number", "description": "Y coordinate"}}}},
{"name": "mouse_drag",
 "description": "Drag from one position to another with smooth interpolation. @COORDINATES@",
 "inputSchema": {"type": "object", "required": ["from_x", "from_y", "to_x", "to_y"], "properties": {
   "from_x": {"type": "number"},
   "from_y": {"type": "number"},
   "to_x": {"type": "number"},
   "to_y": {"type": "number"},
   "button": {"type": "string", "description": "'left' (default) or 'right'"}}}},
{"name": "mouse_scroll",
 "description": "Scroll the mouse wheel. Positive delta_y = scroll up, negative = scroll down.",
 "inputSchema": {"type": "object", "required": ["delta_y"], "properties": {
   "delta_y": {"type": "integer", "description": "Vertical scroll (positive=up, negative=down)"},
   "delta_x": {"type": "integer", "description": "Horizontal scroll (positive=left, negative=right)"},
   "x": {"type": "number", "description": "Optional: move mouse here before scrolling"},
   "y": {"type": "number", "description": "Optional: move mouse here before scrolling"}}}},
{"name": "get_windows",
 "description": "List all visible windows, optionally filtered by application. Each row includes app, title, position, size, the owning pid, and id (the window_id accepted by screenshot/click/focus_window/move_window/tile_window). @COORDINATES@",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "app_name": {"type": "string", "description": "Filter by application name"}}}},
{"name": "move_window",
 "description": "Move and/or resize a window by application name or window id. @COORDINATES@",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "app_name": {"type": "string", "description": "Application name (or use window_id)"},
   "window_id": {"type": "integer", "description": "Window id from get_windows (alternative to app_name)"},
   "window_title": {"type": "string", "description": "Window title substring. Uses first window if omitted."},
   "x": {"type": "number", "description": "New X position"},
   "y": {"type": "number", "description": "New Y position"},
   "width": {"type": "number", "description": "New width"},
   "height": {"type": "number", "description": "New height"}}}},
{"name": "tile_window",
 "description": "Tile a window to a named region of the screen: left, right, top, bottom, top_left, top_right, bottom_left, bottom_right, center, or fill. Applied through the window manager (EWMH), as a pager does.",
 "inputSchema": {"type": "object", "required": ["position"], "properties": {
   "position": {"type": "string", "description": "Tile position: left, right, top, bottom, top_left, top_right, bottom_left, bottom_right, center, fill"},
   "window_id": {"type": "integer", "description": "Window id from get_windows (preferred)"},
   "app_name": {"type": "string", "description": "Application name (if no window_id)"},
   "window_title": {"type": "string", "description": "Window title substring"},
   "screen": {"type": "integer", "description": "Screen index (0 = main). Default: main screen."}}}},
{"name": "focus_window",
 "description": "Bring a window to front and activate its application. Accepts app_name or window_id.",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "app_name": {"type": "string", "description": "Application name (or use window_id)"},
   "window_id": {"type": "integer", "description": "Window id from get_windows (alternative to app_name)"},
   "window_title": {"type": "string", "description": "Window title substring"}}}},
{"name": "activate_app",
 "description": "Activate (bring to front) an application by name.",
 "inputSchema": {"type": "object", "required": ["app_name"], "properties": {
   "app_name": {"type": "string", "description": "Application name: the name of its desktop entry or its executable (e.g. 'Firefox', 'Terminal', 'Files')"}}}},
{"name": "list_apps",
 "description": "List all running GUI applications with names, PIDs, and status. Background applications (activationPolicy 'accessory') are hidden unless include_accessory=true.",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "include_accessory": {"type": "boolean", "description": "Also include background applications (activationPolicy 'accessory'), where the desktop reports any, and add an 'activationPolicy' field to each row. Default: false."}}}},
{"name": "launch_app",
 "description": "Launch an application by path or desktop entry id (bundle_id). Detached from the launching shell — survives after run_shell returns.",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "path": {"type": "string", "description": "Path to the application's executable or its .desktop file (supports ~)"},
   "bundle_id": {"type": "string", "description": "Desktop entry id, e.g. 'org.gnome.TextEditor' (alternative to path)"},
   "args": {"type": "array", "items": {"type": "string"}, "description": "Command-line arguments"},
   "activate": {"type": "boolean", "description": "Bring to front after launch. Default: true."},
   "wait": {"type": "boolean", "description": "Wait until process is running. Default: true."},
   "timeout_s": {"type": "number", "description": "Launch/wait timeout. Default: 15, max: 120."}}}},
{"name": "list_app_instances",
 "description": "List all running instances of an app (by name or desktop entry id, bundle_id) with pid, active/hidden state, and process_state (running/stopped/traced/zombie).",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "name": {"type": "string", "description": "App name substring"},
   "bundle_id": {"type": "string", "description": "Exact desktop entry id (alternative to name)"},
   "include_accessory": {"type": "boolean", "description": "Also include background applications (activationPolicy 'accessory'), where the desktop reports any, and add an 'activationPolicy' field to each row. Default: false."}}}},
{"name": "kill_app",
 "description": "Send TERM or KILL to an app by pid, desktop entry id (bundle_id), or name. A pid must belong to a running GUI application or have been started by launch_app in this session; pid <= 1, the server and its parent are never signalled (error code TARGET_NOT_ALLOWED).",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "pid": {"type": "integer", "description": "Process id"},
   "bundle_id": {"type": "string", "description": "Kill all instances of the application with this desktop entry id"},
   "name": {"type": "string", "description": "Kill all instances with this app name"},
   "signal": {"type": "string", "description": "TERM (default) or KILL"}}}},
{"name": "get_frontmost_blocker",
 "description": "Detect modal dialogs blocking the UI (polkit authentication prompts, crash reporters such as apport, DrKonqi or ABRT, other applications' modal dialogs). Read-only.",
 "inputSchema": {"type": "object", "required": [], "properties": {}}},
{"name": "dismiss_dialog",
 "description": "Press a button on a modal dialog through the accessibility bus (AT-SPI), e.g. OK or Cancel.",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "button_title": {"type": "string", "description": "Button label to press. Default: OK."},
   "app_name": {"type": "string", "description": "Optional: scope to dialog owned by this app"}}}},
{"name": "query_log",
 "description": "Query the systemd journal (Orvex's own debug log where the journal cannot be read). Filter by process (its syslog identifier or command name), subsystem (its systemd unit), or a filter expression. Policy default is ask (reads every process's logs). A malformed filter returns INVALID_ARGS.",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "process": {"type": "string", "description": "Process name filter (syslog identifier or command name)"},
   "subsystem": {"type": "string", "description": "systemd unit filter (e.g. 'NetworkManager.service')"},
   "predicate": {"type": "string", "description": "Filter expression: clauses field op \"value\" joined by AND, where field is process, subsystem, category, level or message and op is ==, !=, CONTAINS or BEGINSWITH, e.g. process == \"sshd\" AND message CONTAINS \"Failed\". Replaces process and subsystem."},
   "last_s": {"type": "number", "description": "How many seconds back to search. Default: 60, max: 3600."},
   "limit": {"type": "integer", "description": "Max entries. Default: 100, max: 500."}}}},
{"name": "run_shell",
 "description": "Execute a shell command with the user's login shell (-c; /bin/sh when none is set) and return stdout, stderr, and exit code.",
 "inputSchema": {"type": "object", "required": ["command"], "properties": {
   "command": {"type": "string", "description": "Shell command to execute"},
   "timeout": {"type": "integer", "description": "Timeout in seconds. Default: 30"},
   "working_directory": {"type": "string", "description": "Working directory. Default: home directory."}}}},
{"name": "get_clipboard",
 "description": "Get the current text contents of the system clipboard.",
 "inputSchema": {"type": "object", "required": [], "properties": {}}},
{"name": "set_clipboard",
 "description": "Set the system clipboard text contents.",
 "inputSchema": {"type": "object", "required": ["text"], "properties": {
   "text": {"type": "string", "description": "Text to put on clipboard"}}}},
{"name": "open_url",
 "description": "Open a URL in the default browser or associated application.",
 "inputSchema": {"type": "object", "required": ["url"], "properties": {
   "url": {"type": "string", "description": "URL to open (e.g. 'https://example.com')"}}}},
{"name": "click_menu",
 "description": "Click a menu item in an application's menu bar. The app is activated first.",
 "inputSchema": {"type": "object", "required": ["app_name", "menu_path"], "properties": {
   "app_name": {"type": "string", "description": "Application name"},
   "menu_path": {"type": "array", "items": {"type": "string"}, "description": "Menu path, e.g. ['File', 'Save As...']"}}}},
{"name": "speak",
 "description": "Speak text aloud using text-to-speech. The AI's voice — use this to communicate verbally with the user. Use list_voices to see available voices.",
 "inputSchema": {"type": "object", "required": ["text"], "properties": {
   "text": {"type": "string", "description": "Text to speak aloud"},
   "voice": {"type": "string", "description": "Voice name (e.g. 'en-us', 'en-gb', 'de'). Use list_voices to see all options. Default: system default voice."},
   "rate": {"type": "integer", "description": "Speaking rate in words per minute. Default: ~175-200. Range: 50-500."},
   "wait": {"type": "boolean", "description": "If true (default), block until speech finishes. If false, speak in background and return immediately."}}}},
{"name": "stop_speaking",
 "description": "Stop any text-to-speech currently playing.",
 "inputSchema": {"type": "object", "required": [], "properties": {}}},
{"name": "listen",
 "description": "Listen for speech through the microphone and return transcribed text (speech-to-text). Needs a microphone this user may open and the offline speech model (pocketsphinx-en-us). Use check_permissions first to verify.",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "duration": {"type": "number", "description": "How many seconds to listen for speech. Default: 5. Range: 1-60."},
   "language": {"type": "string", "description": "Language/locale for recognition (e.g. 'en-US', 'es-ES', 'ja-JP', 'fr-FR'). Default: 'en-US'."}}}},
{"name": "list_voices",
 "description": "List the text-to-speech voices installed on this system (espeak-ng). Voice names can be used with the speak tool.",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "language": {"type": "string", "description": "Filter by language (e.g. 'en' for English, 'es' for Spanish). Optional — returns all voices if omitted."}}}},
{"name": "list_input_devices",
 "description": "List available audio input devices (microphones). Shows which device is the default input. Use this to diagnose audio issues with the listen tool.",
 "inputSchema": {"type": "object", "required": [], "properties": {}}},
{"name": "check_permissions",
 "description": "Check what Orvex MCP needs of this session (Accessibility: the AT-SPI accessibility bus; Screen Recording: a readable X display; Microphone; Speech Recognition: the offline speech model). Returns which are there and how to provide missing ones. Call this first when tools fail or during setup.",
 "inputSchema": {"type": "object", "required": [], "properties": {}}},
{"name": "request_permission",
 "description": "Check one permission again and say how to provide it. Linux asks no per-application consent, so nothing is granted from here: the answer names what to install or switch on.",
 "inputSchema": {"type": "object", "required": ["permission"], "properties": {
   "permission": {"type": "string", "description": "Permission to request: 'accessibility', 'screen_recording', 'microphone', or 'speech_recognition'"}}}},
{"name": "check_policy",
 "description": "No-side-effect policy probe: the effective policy level (always/ask/deny) for one tool or all tools, whether the Orvex Pro approval broker and shortcut bridge (orvex_* tools) are reachable, and current rate-limit headroom (including any active burst). Call before a test run to plan around approvals.",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "tool": {"type": "string", "description": "Tool name to check. Omit for all tools."}}}},
{"name": "boost_rate_limit",
 "description": "Temporarily lift the actuating-tool rate limit: unlimited actuations for up to 20 seconds, then the normal budget resumes automatically. Call again to extend for another burst. Policy-gated like other actuating tools, but never blocked by the rate limiter itself.",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "seconds": {"type": "number", "description": "Burst duration in seconds, 1–20. Default: 20."}}}},
{"name": "wait_until",
 "description": "Poll until a window or UI element appears (or disappears with negate=true) instead of sleep-and-screenshot loops. Returns the matched window/element, or a TIMEOUT error code.",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "window_title": {"type": "string", "description": "Wait for a window whose title contains this (case-insensitive)"},
   "role": {"type": "string", "description": "Wait for an element with this AX role (combine with title/value)"},
   "title": {"type": "string", "description": "Element title substring (element condition)"},
   "value": {"type": "string", "description": "Element value substring (element condition)"},
   "app_name": {"type": "string", "description": "Scope the search to this app"},
   "negate": {"type": "boolean", "description": "Wait for the condition to become false (disappearance). Default: false."},
   "timeout_s": {"type": "number", "description": "Max seconds to wait. Default: 10, max: 120."},
   "poll_interval_s": {"type": "number", "description": "Seconds between polls. Default: 0.5."}}}},
{"name": "compare_screenshots",
 "description": "Machine-checkable visual assertions. mode='snapshot' stores a baseline capture under a label; mode='diff' captures again and returns percent-changed, the changed-region rect, and a cropped image of what changed. Use the same window_id/region for both calls. At most 8 baselines are kept (least-recently-used label evicted).",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "mode": {"type": "string", "description": "'snapshot' (store baseline) or 'diff' (compare against baseline). Default: 'diff'."},
   "label": {"type": "string", "description": "Baseline label, for multiple concurrent comparisons. Default: 'default'."},
   "window_id": {"type": "integer", "description": "Capture this window (id from get_windows). Recommended — position-independent."},
   "region": {"type": "object", "description": "Screen region to capture (ignored if window_id given)", "properties": {"x": {"type": "number"}, "y": {"type": "number"}, "width": {"type": "number"}, "height": {"type": "number"}}},
   "tolerance": {"type": "integer", "description": "Per-channel difference (0–255) to ignore as noise. Default: 8."},
   "include_changed_crop": {"type": "boolean", "description": "Attach a JPEG crop of the changed region. Default: true."}}}},
{"name": "send_agent_message",
 "description": "Send a message to a named channel on this machine's agent message bus (persisted JSONL under $XDG_DATA_HOME/OrvexPro/agent-mail). Lets multiple AI agents on this machine coordinate.",
 "inputSchema": {"type": "object", "required": ["channel", "body"], "properties": {
   "channel": {"type": "string", "description": "Channel name (alphanumeric, dash, underscore)"},
   "body": {"type": "string", "description": "Message text (max 64 KB)"},
   "from": {"type": "string", "description": "Sender name shown to readers. Default: 'anonymous'."}}}},
{"name": "read_agent_messages",
 "description": "Read messages from a named channel on the agent message bus. Omit channel to list available channels. Use since_id for incremental reads.",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "channel": {"type": "string", "description": "Channel name. Omit to list channels."},
   "since_id": {"type": "integer", "description": "Only return messages with id greater than this. Default: 0 (all)."},
   "limit": {"type": "integer", "description": "Max messages to return (newest kept). Default: 50, max: 200."}}}},
{"name": "shell_session",
 "description": "Persistent named shell sessions on a real PTY that survive between tool calls — keep a dev server, REPL, or long build running and come back to it. Actions: start (spawn the user's login shell or the shell given, optional first command), send (type input), read (fetch output incrementally via cursor; optional timeout_s to wait for new output), kill, list. Unlike run_shell, output streams and state persists. Exited sessions are reaped after their output has been read once (or after 10 minutes). The child environment excludes ORVEX_MCP_TOKEN and other Orvex/MCP secrets.",
 "inputSchema": {"type": "object", "required": [], "properties": {
   "action": {"type": "string", "description": "'start' | 'send' | 'read' | 'kill' | 'list'. Default: 'list'."},
   "session": {"type": "string", "description": "Session name (alphanumeric, dash, underscore). Auto-generated on start if omitted; optional on other actions when exactly one session exists."},
   "shell": {"type": "string", "description": "start: interpreter path, an absolute path listed in /etc/shells (e.g. /bin/bash, /bin/sh). Default: the user's login shell."},
   "command": {"type": "string", "description": "start: run this command immediately after the shell spawns"},
   "cwd": {"type": "string", "description": "start: working directory (supports ~)"},
   "input": {"type": "string", "description": "send: text to type into the session"},
   "append_newline": {"type": "boolean", "description": "send: append \\n (press return). Default: true."},
   "since_cursor": {"type": "integer", "description": "read: only return output after this cursor (from the previous read/send). Default: 0."},
   "timeout_s": {"type": "number", "description": "read: wait up to this many seconds for new output. Default: 0 (return immediately), max 60."},
   "signal": {"type": "string", "description": "kill: 'TERM' (default) or 'KILL'"}}}},
{"name": "set_agent_identity",
 "description": "Tell Orvex who you are. Your name is stamped on every audit-log entry and used as the default 'from' on agent-bus messages. Call once at session start (e.g. 'orvex-agent' or 'pinecrest-agent'). Also settable via the ORVEX_AGENT_NAME env var.",
 "inputSchema": {"type": "object", "required": ["name"], "properties": {
   "name": {"type": "string", "description": "Agent name, 1–64 chars"}}}},
{"name": "perform_actions",
 "description": "Run a sequence of interaction steps in one tool call with a single rate-limit slot. Policy is enforced per step: a step whose tool is set to deny fails with POLICY_DENIED; the distinct ask-level tools in the batch are approved once, up front. Steps may use: click, click_element, type_text, press_key, mouse_move, mouse_drag, mouse_scroll, wait_until, find_element, sleep, orvex_run_shortcut. Returns JSON with steps_total, steps_succeeded, aborted, and results: one record per step that ran, each with step (index from 0), tool, ok, and the step's result text, or error and code when it failed.",
 "inputSchema": {"type": "object", "required": ["steps"], "properties": {
   "steps": {"type": "array", "items": {"type": "object", "properties": {"tool": {"type": "string"}, "args": {"type": "object"}}, "required": ["tool"]}, "description": "Ordered steps: [{tool: 'click', args: {x: 1, y: 2}}, {tool: 'type_text', args: {text: 'hi'}}, {tool: 'sleep', args: {seconds: 0.5}}, ...]"},
   "abort_on_failure": {"type": "boolean", "description": "Stop at the first failed step. Default: true."}}}}
])json";

nlohmann::json parseTable(const char* text) {
    auto table = nlohmann::json::parse(text);
    for (auto& descriptor : table) {
        auto& description = descriptor["description"];
        std::string value = description.get<std::string>();
        const std::string marker = "@COORDINATES@";
        if (const auto at = value.find(marker); at != std::string::npos) {
            value.replace(at, marker.size(), kCoordinates);
            description = value;
        }
    }
    return table;
}

}  // namespace

const nlohmann::json& local() {
    static const nlohmann::json table = parseTable(kLocal);
    return table;
}

const nlohmann::json& fallbackBridge() {
    return MCPBridgeToolTable::fallbackDefinitions();
}

const std::set<std::string>* acceptedArguments(std::string_view name) {
    static const auto byTool = [] {
        std::map<std::string, std::set<std::string>, std::less<>> names;
        for (const auto& descriptor : local()) {
            auto& accepted = names[descriptor.at("name").get<std::string>()];
            for (const auto& property : descriptor.at("inputSchema").at("properties").items()) {
                accepted.insert(property.key());
            }
        }
        // Read by the tool though its published schema leaves them out: the terminal a shell
        // session gets.
        names["shell_session"].insert({"term", "rows", "cols"});
        return names;
    }();
    const auto found = byTool.find(name);
    return found == byTool.end() ? nullptr : &found->second;
}

bool isApplicationBridgeTool(std::string_view name) {
    const auto& table = MCPBridgeToolTable::definitions();
    return std::any_of(table.begin(), table.end(), [name](const nlohmann::json& tool) {
        return tool.at("name").get_ref<const std::string&>() == name;
    });
}

}  // namespace orvex::mcp::MCPToolDescriptors
