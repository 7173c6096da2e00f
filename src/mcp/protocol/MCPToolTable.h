/*
 * Holds the tool facts as one compile-time array, with two bit masks per entry: one for how a call
 * is treated, one for the desktop services it stands on. Lookups go from a name through find() to
 * the entry, and has() tests its traits; namesWith() goes the other way, from traits to names. The
 * order of the array is part of the result, since lists built from it keep that order. The whole
 * table is constant, so it needs no set-up and can be read from several threads without locking.
 */
#pragma once

#include <cstdint>
#include <string_view>

namespace orvex::mcp {

// Every MCP tool, once: its name, what clients are told of it (description and input schema),
// how a call to it is treated, and which desktop services it stands on. The MCP server, the
// application's bridge and the coach's client all read their tool facts from here; nothing else
// lists tools. Kept free of JSON types so that any library can read it without linking one.
namespace MCPToolTable {

// How a call to a tool is treated.
enum Trait : std::uint32_t {
    // Served by the MCP server process itself; the others by the running application's bridge.
    local = 1u << 0,
    // Runs strictly one at a time, in arrival order, on the actuation queue.
    actuationQueue = 1u << 1,
    // Changes something: rate-limited, and audited when allowed.
    actuating = 1u << 2,
    // Its level is "always" when neither the policy file nor the global level says more.
    defaultAlways = 1u << 3,
    // Allowed as a perform_actions step.
    batchable = 1u << 4,
    // Only reads or sets the server's own state and never waits on anything outside it: no
    // socket, no child, no desktop. Unless the policy asks for an approval, a call ends within
    // microseconds.
    neverWaiting = 1u << 5,
    // Runs the Shortcuts command-line tool, so it is offered only where orvexd was given one.
    runsShortcutsCommand = 1u << 6,
    // Changes the document, which the application then publishes.
    changesDocument = 1u << 7,
    // The coach's agent may look with it / act with it.
    coachLooks = 1u << 8,
    // In the table each tool with this trait is also `actuating` and on the actuation queue, while
    // those with `coachLooks` are `defaultAlways`, and no tool has both coach traits. The four
    // that act are click_element, type_text, activate_app and click_menu; the tools that take bare
    // screen coordinates, and press_key, are left out. A tool without either coach trait is out of
    // the agent's reach as far as this table goes.
    coachActs = 1u << 9,
    // A local tool the server answers itself, from its own state and policy, rather than a tool
    // object.
    answeredByServer = 1u << 10,
};

// The desktop services a local tool stands on. A tool that names any is connected to the
// desktop on its first call where the server connects the desktop late, and is offered only
// where every service it names (beyond `desktop` itself) is there.
enum Service : std::uint32_t {
    // Named on its own by check_permissions and request_permission. It asks for the desktop
    // connection without tying the tool to one particular service, so these two can still be
    // offered where a service is missing, which is when their answers are needed.
    desktop = 1u << 0,
    // The service named by the largest number of tools. launch_app, list_app_instances, kill_app
    // and open_url name it alone, so they do not depend on a window server or an accessibility bus
    // being there.
    workspace = 1u << 1,
    // Named by speak, stop_speaking and list_voices, and by itself in each, so the three are
    // offered or left out together.
    speechSynthesizer = 1u << 2,
    // Named by listen and also by list_input_devices, which only lists microphones; both are
    // therefore left out where this service is not there.
    speechRecognizer = 1u << 3,
    // Stands behind query_log alone.
    logStore = 1u << 4,
    // get_clipboard and set_clipboard name it alone. type_text and press_key name it together with
    // `inputSynthesizer`, so a missing clipboard takes these two away even where keys could be
    // sent.
    pasteboard = 1u << 5,
    // Needed by the tools that produce pointer or keyboard input. click_element does not name it,
    // as it works through accessibility, and so stays available where input cannot be synthesized.
    inputSynthesizer = 1u << 6,
    // Named by screenshot and compare_screenshots, alone in both.
    screenCapture = 1u << 7,
    // In the table this is always paired with `workspace`. A new tool that looks up elements by
    // application would follow the same pattern.
    accessibility = 1u << 8,
    // Also always paired with `workspace` in the table. get_frontmost_blocker, dismiss_dialog and
    // wait_until name `accessibility` besides these two, so they need three services at once and
    // are the first to go when one is missing.
    windowServer = 1u << 9,
};

// A plain aggregate filled with designated initializers, which must follow the order of
// declaration: moving a member here breaks each entry that names it out of order. The text members
// are views that own nothing, so they must refer to storage that lasts as long as the program, as
// the string literals in the table do. Members left out of an entry take the defaults given here,
// so a new member with a default can be added without touching the entries.
struct Tool {
    // Must be unique in the table. find() stops at the first match, so the facts of a second entry
    // with the same name could not be reached by name, though namesWith() and a walk over the
    // table would still show it.
    std::string_view name;
    // Trait values joined with |. For click these are local, actuationQueue, actuating and
    // batchable: 1 + 2 + 4 + 16 = 23. Two patterns hold throughout the table and are worth keeping
    // for a new entry: each tool has exactly one of `actuating` and `defaultAlways`, and each one
    // on the actuation queue is also `actuating`. An entry without `local` belongs to the
    // application's bridge, so forgetting that bit moves a tool to the other process.
    std::uint32_t traits = 0;
    // Service values joined with |; zero means the tool can be offered without a desktop, as with
    // run_shell or check_policy. These masks concern local tools, and the bridge's entries leave
    // them at zero. The bits overlap with those of Trait (1u << 0 is both `local` and `desktop`)
    // and both masks have the same type, so the compiler will not notice when a value lands in the
    // wrong one.
    std::uint32_t needs = 0;
    // "@COORDINATES@" stands for the sentence about the coordinate space that several
    // descriptions end with.
    std::string_view description;
    // JSON text, kept as clients receive it.
    std::string_view inputSchema;
    // Arguments the tool reads though its published schema leaves them out, space-separated.
    std::string_view unlistedArguments = {};
    // For a bridge tool: a JSON merge patch over {"description", "inputSchema"} giving the
    // shorter form the MCP server lists when the application cannot be asked.
    std::string_view fallbackPatch = {};

    // True only when each bit asked for is set, not when just one is. With click's traits of 23,
    // has(actuating | batchable) computes 23 & 20 = 20 and is true, while has(local |
    // defaultAlways) computes 23 & 9 = 1, which is not 9, and is false. Asking for zero is true
    // for every tool, so a caller that uses zero to mean "no condition" in an exclusion has to
    // test for it first, as bridgeTools() does.
    constexpr bool has(std::uint32_t trait) const { return (traits & trait) == trait; }
};

// Put in place of "@COORDINATES@" when MCPToolDescriptor::of() builds a description, so tools that
// take or report positions describe the coordinate space in the same words. It is a complete
// sentence with its own full stop, so the marker belongs where a sentence would stand, with no
// punctuation after it. The two literals join without a separator; the space after "screen" keeps
// the words apart.
inline constexpr std::string_view coordinatesSentence =
    "Coordinates are X root-window pixels, with the origin at the top-left corner of the screen "
    "area that spans every monitor; use get_windows to obtain window frames.";

// The local tools in the order tools/list gives them, then the application's, in its order.
// clang-format off
inline constexpr Tool tools[] = {
    {.name = "screenshot",
     .traits = local | defaultAlways,
     .needs = screenCapture,
     .description = R"(Capture a screenshot of the entire screen, a specific region, or a single window by id. Returns a base64-encoded image. Defaults to JPEG for smaller size. For region: @COORDINATES@)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "window_id": {"type": "integer", "description": "Capture just this window (id from get_windows). Position-independent and unaffected by overlapping windows."},
   "region": {"type": "object", "description": "Optional capture region (ignored if window_id given)", "properties": {"x": {"type": "number"}, "y": {"type": "number"}, "width": {"type": "number"}, "height": {"type": "number"}}},
   "format": {"type": "string", "description": "'jpeg' (default, smaller) or 'png' (lossless)"},
   "quality": {"type": "number", "description": "JPEG quality 0.0–1.0. Default: 0.8"}}})json"},
    {.name = "read_screen",
     .traits = local | defaultAlways | coachLooks,
     .needs = workspace | accessibility,
     .description = R"(Read the accessibility tree (AT-SPI) of the focused app or a specific app, with roles given by their AX names (AXButton, AXTextField...). Use flatten=true for a flat element list instead of a nested tree.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "app_name": {"type": "string", "description": "Application name (e.g. 'Firefox'). Defaults to focused app."},
   "max_depth": {"type": "integer", "description": "Max tree depth to traverse. Default: 5."},
   "max_children": {"type": "integer", "description": "Max children per element. Default: 50."},
   "enhanced": {"type": "boolean", "description": "Accepted for compatibility; changes nothing on this system."},
   "flatten": {"type": "boolean", "description": "Return a flat list of elements instead of a nested tree."},
   "role": {"type": "string", "description": "With flatten=true: only include elements with this AX role."}}})json"},
    {.name = "find_element",
     .traits = local | defaultAlways | batchable | coachLooks,
     .needs = workspace | accessibility,
     .description = R"(Find UI elements matching criteria. Returns matching elements with positions and attributes.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "role": {"type": "string", "description": "AX role to match (e.g. 'AXButton', 'AXTextField', 'AXStaticText')"},
   "title": {"type": "string", "description": "Title text to match (case-insensitive substring)"},
   "value": {"type": "string", "description": "Value to match (case-insensitive substring)"},
   "app_name": {"type": "string", "description": "Application name. Defaults to focused app."}}})json"},
    {.name = "click",
     .traits = local | actuationQueue | actuating | batchable,
     .needs = inputSynthesizer,
     .description = R"(Click at screen coordinates (or window-relative coordinates when window_id is given). Prefer click_element when the target has an accessibility element — it doesn't move the cursor or steal focus. @COORDINATES@)",
     .inputSchema = R"json({"type": "object", "required": ["x", "y"], "properties": {
   "x": {"type": "number", "description": "X coordinate (screen, or window-relative with window_id)"},
   "y": {"type": "number", "description": "Y coordinate (screen, or window-relative with window_id)"},
   "window_id": {"type": "integer", "description": "Interpret x/y as relative to this window's top-left (id from get_windows). Robust against window moves."},
   "button": {"type": "string", "description": "'left' (default) or 'right'"},
   "click_count": {"type": "integer", "description": "Number of clicks. Default: 1. Use 2 for double-click."}}})json"},
    {.name = "click_element",
     .traits = local | actuationQueue | actuating | batchable | coachActs,
     .needs = workspace | accessibility,
     .description = R"(Perform an accessibility action (default AXPress) on a UI element matched by find_element-style criteria. No cursor movement, no focus steal, no coordinates — the preferred way to click buttons/checkboxes/menu items. Returns ELEMENT_NOT_FOUND or ACTION_UNSUPPORTED codes for fallback logic.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "role": {"type": "string", "description": "AX role to match (e.g. 'AXButton', 'AXCheckBox')"},
   "title": {"type": "string", "description": "Title text to match (case-insensitive substring)"},
   "value": {"type": "string", "description": "Value to match (case-insensitive substring)"},
   "app_name": {"type": "string", "description": "Application name. Defaults to focused app."},
   "index": {"type": "integer", "description": "Which match to act on when several match. Default: 0."},
   "action": {"type": "string", "description": "AX action to perform. Default: 'AXPress'. Others: 'AXShowMenu', 'AXConfirm', 'AXIncrement', 'AXDecrement'."}}})json"},
    {.name = "type_text",
     .traits = local | actuationQueue | actuating | batchable | coachActs,
     .needs = inputSynthesizer | pasteboard,
     .description = R"(Type a string of text at the current cursor position. Uses clipboard-paste method for Unicode reliability.)",
     .inputSchema = R"json({"type": "object", "required": ["text"], "properties": {
   "text": {"type": "string", "description": "Text to type"}}})json"},
    {.name = "press_key",
     .traits = local | actuationQueue | actuating | batchable,
     .needs = inputSynthesizer | pasteboard,
     .description = R"(Press a key combination. Examples: press_key(key:'s', modifiers:['ctrl']) for Ctrl+S; press_key(key:'t', modifiers:['ctrl', 'alt']) for Ctrl+Alt+T.)",
     .inputSchema = R"json({"type": "object", "required": ["key"], "properties": {
   "key": {"type": "string", "description": "Key name: a-z, 0-9, return, escape, tab, space, delete, up/down/left/right, f1-f20, home, end, pageup, pagedown"},
   "modifiers": {"type": "array", "items": {"type": "string"}, "description": "Modifier keys: 'ctrl'/'control', 'alt'/'option', 'shift', 'super'/'command'/'cmd' (the Super key)"}}})json"},
    {.name = "mouse_move",
     .traits = local | actuationQueue | actuating | batchable,
     .needs = inputSynthesizer,
     .description = R"(Move the mouse cursor to a screen position. @COORDINATES@)",
     .inputSchema = R"json({"type": "object", "required": ["x", "y"], "properties": {
   "x": {"type": "number", "description": "X coordinate"},
   "y": {"type": "number", "description": "Y coordinate"}}})json"},
    {.name = "mouse_drag",
     .traits = local | actuationQueue | actuating | batchable,
     .needs = inputSynthesizer,
     .description = R"(Drag from one position to another with smooth interpolation. @COORDINATES@)",
     .inputSchema = R"json({"type": "object", "required": ["from_x", "from_y", "to_x", "to_y"], "properties": {
   "from_x": {"type": "number"},
   "from_y": {"type": "number"},
   "to_x": {"type": "number"},
   "to_y": {"type": "number"},
   "button": {"type": "string", "description": "'left' (default) or 'right'"}}})json"},
    {.name = "mouse_scroll",
     .traits = local | actuationQueue | actuating | batchable,
     .needs = inputSynthesizer,
     .description = R"(Scroll the mouse wheel. Positive delta_y = scroll up, negative = scroll down.)",
     .inputSchema = R"json({"type": "object", "required": ["delta_y"], "properties": {
   "delta_y": {"type": "integer", "description": "Vertical scroll (positive=up, negative=down)"},
   "delta_x": {"type": "integer", "description": "Horizontal scroll (positive=left, negative=right)"},
   "x": {"type": "number", "description": "Optional: move mouse here before scrolling"},
   "y": {"type": "number", "description": "Optional: move mouse here before scrolling"}}})json"},
    {.name = "get_windows",
     .traits = local | defaultAlways | coachLooks,
     .needs = workspace | windowServer,
     .description = R"(List all visible windows, optionally filtered by application. Each row includes app, title, position, size, the owning pid, and id (the window_id accepted by screenshot/click/focus_window/move_window/tile_window). @COORDINATES@)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "app_name": {"type": "string", "description": "Filter by application name"}}})json"},
    {.name = "move_window",
     .traits = local | actuationQueue | actuating,
     .needs = workspace | windowServer,
     .description = R"(Move and/or resize a window by application name or window id. @COORDINATES@)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "app_name": {"type": "string", "description": "Application name (or use window_id)"},
   "window_id": {"type": "integer", "description": "Window id from get_windows (alternative to app_name)"},
   "window_title": {"type": "string", "description": "Window title substring. Uses first window if omitted."},
   "x": {"type": "number", "description": "New X position"},
   "y": {"type": "number", "description": "New Y position"},
   "width": {"type": "number", "description": "New width"},
   "height": {"type": "number", "description": "New height"}}})json"},
    {.name = "tile_window",
     .traits = local | actuationQueue | actuating,
     .needs = workspace | windowServer,
     .description = R"(Tile a window to a named region of the screen: left, right, top, bottom, top_left, top_right, bottom_left, bottom_right, center, or fill. Applied through the window manager (EWMH), as a pager does.)",
     .inputSchema = R"json({"type": "object", "required": ["position"], "properties": {
   "position": {"type": "string", "description": "Tile position: left, right, top, bottom, top_left, top_right, bottom_left, bottom_right, center, fill"},
   "window_id": {"type": "integer", "description": "Window id from get_windows (preferred)"},
   "app_name": {"type": "string", "description": "Application name (if no window_id)"},
   "window_title": {"type": "string", "description": "Window title substring"},
   "screen": {"type": "integer", "description": "Screen index (0 = main). Default: main screen."}}})json"},
    {.name = "focus_window",
     .traits = local | actuationQueue | actuating,
     .needs = workspace | windowServer,
     .description = R"(Bring a window to front and activate its application. Accepts app_name or window_id.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "app_name": {"type": "string", "description": "Application name (or use window_id)"},
   "window_id": {"type": "integer", "description": "Window id from get_windows (alternative to app_name)"},
   "window_title": {"type": "string", "description": "Window title substring"}}})json"},
    {.name = "activate_app",
     .traits = local | actuationQueue | actuating | coachActs,
     .needs = workspace | windowServer,
     .description = R"(Activate (bring to front) an application by name.)",
     .inputSchema = R"json({"type": "object", "required": ["app_name"], "properties": {
   "app_name": {"type": "string", "description": "Application name: the name of its desktop entry or its executable (e.g. 'Firefox', 'Terminal', 'Files')"}}})json"},
    {.name = "list_apps",
     .traits = local | defaultAlways | coachLooks,
     .needs = workspace | windowServer,
     .description = R"(List all running GUI applications with names, PIDs, and status. Background applications (activationPolicy 'accessory') are hidden unless include_accessory=true.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "include_accessory": {"type": "boolean", "description": "Also include background applications (activationPolicy 'accessory'), where the desktop reports any, and add an 'activationPolicy' field to each row. Default: false."}}})json"},
    {.name = "launch_app",
     .traits = local | actuating,
     .needs = workspace,
     .description = R"(Launch an application by path or desktop entry id (bundle_id). Detached from the launching shell — survives after run_shell returns.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "path": {"type": "string", "description": "Path to the application's executable or its .desktop file (supports ~)"},
   "bundle_id": {"type": "string", "description": "Desktop entry id, e.g. 'org.gnome.TextEditor' (alternative to path)"},
   "args": {"type": "array", "items": {"type": "string"}, "description": "Command-line arguments"},
   "activate": {"type": "boolean", "description": "Bring to front after launch. Default: true."},
   "wait": {"type": "boolean", "description": "Wait until process is running. Default: true."},
   "timeout_s": {"type": "number", "description": "Launch/wait timeout. Default: 15, max: 120."}}})json"},
    {.name = "list_app_instances",
     .traits = local | defaultAlways,
     .needs = workspace,
     .description = R"(List all running instances of an app (by name or desktop entry id, bundle_id) with pid, active/hidden state, and process_state (running/stopped/traced/zombie).)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "name": {"type": "string", "description": "App name substring"},
   "bundle_id": {"type": "string", "description": "Exact desktop entry id (alternative to name)"},
   "include_accessory": {"type": "boolean", "description": "Also include background applications (activationPolicy 'accessory'), where the desktop reports any, and add an 'activationPolicy' field to each row. Default: false."}}})json"},
    {.name = "kill_app",
     .traits = local | actuating,
     .needs = workspace,
     .description = R"(Send TERM or KILL to an app by pid, desktop entry id (bundle_id), or name. A pid must belong to a running GUI application or have been started by launch_app in this session; pid <= 1, the server and its parent are never signalled (error code TARGET_NOT_ALLOWED).)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "pid": {"type": "integer", "description": "Process id"},
   "bundle_id": {"type": "string", "description": "Kill all instances of the application with this desktop entry id"},
   "name": {"type": "string", "description": "Kill all instances with this app name"},
   "signal": {"type": "string", "description": "TERM (default) or KILL"}}})json"},
    {.name = "get_frontmost_blocker",
     .traits = local | defaultAlways | coachLooks,
     .needs = workspace | windowServer | accessibility,
     .description = R"(Detect modal dialogs blocking the UI (polkit authentication prompts, crash reporters such as apport, DrKonqi or ABRT, other applications' modal dialogs). Read-only.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {}})json"},
    {.name = "dismiss_dialog",
     .traits = local | actuationQueue | actuating,
     .needs = workspace | windowServer | accessibility,
     .description = R"(Press a button on a modal dialog through the accessibility bus (AT-SPI), e.g. OK or Cancel.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "button_title": {"type": "string", "description": "Button label to press. Default: OK."},
   "app_name": {"type": "string", "description": "Optional: scope to dialog owned by this app"}}})json"},
    {.name = "query_log",
     .traits = local | actuating,
     .needs = logStore,
     .description = R"(Query the systemd journal (Orvex's own debug log where the journal cannot be read). Filter by process (its syslog identifier or command name), subsystem (its systemd unit), or a filter expression. Policy default is ask (reads every process's logs). A malformed filter returns INVALID_ARGS.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "process": {"type": "string", "description": "Process name filter (syslog identifier or command name)"},
   "subsystem": {"type": "string", "description": "systemd unit filter (e.g. 'NetworkManager.service')"},
   "predicate": {"type": "string", "description": "Filter expression: clauses field op \"value\" joined by AND, where field is process, subsystem, category, level or message and op is ==, !=, CONTAINS or BEGINSWITH, e.g. process == \"sshd\" AND message CONTAINS \"Failed\". Replaces process and subsystem."},
   "last_s": {"type": "number", "description": "How many seconds back to search. Default: 60, max: 3600."},
   "limit": {"type": "integer", "description": "Max entries. Default: 100, max: 500."}}})json"},
    {.name = "run_shell",
     .traits = local | actuating,
     .description = R"(Execute a shell command with the user's login shell (-c; /bin/sh when none is set) and return stdout, stderr, and exit code.)",
     .inputSchema = R"json({"type": "object", "required": ["command"], "properties": {
   "command": {"type": "string", "description": "Shell command to execute"},
   "timeout": {"type": "integer", "description": "Timeout in seconds. Default: 30"},
   "working_directory": {"type": "string", "description": "Working directory. Default: home directory."}}})json"},
    {.name = "get_clipboard",
     .traits = local | actuationQueue | actuating,
     .needs = pasteboard,
     .description = R"(Get the current text contents of the system clipboard.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {}})json"},
    {.name = "set_clipboard",
     .traits = local | actuationQueue | actuating,
     .needs = pasteboard,
     .description = R"(Set the system clipboard text contents.)",
     .inputSchema = R"json({"type": "object", "required": ["text"], "properties": {
   "text": {"type": "string", "description": "Text to put on clipboard"}}})json"},
    {.name = "open_url",
     .traits = local | actuating,
     .needs = workspace,
     .description = R"(Open a URL in the default browser or associated application.)",
     .inputSchema = R"json({"type": "object", "required": ["url"], "properties": {
   "url": {"type": "string", "description": "URL to open (e.g. 'https://example.com')"}}})json"},
    {.name = "click_menu",
     .traits = local | actuationQueue | actuating | coachActs,
     .needs = workspace | accessibility,
     .description = R"(Click a menu item in an application's menu bar. The app is activated first.)",
     .inputSchema = R"json({"type": "object", "required": ["app_name", "menu_path"], "properties": {
   "app_name": {"type": "string", "description": "Application name"},
   "menu_path": {"type": "array", "items": {"type": "string"}, "description": "Menu path, e.g. ['File', 'Save As...']"}}})json"},
    {.name = "speak",
     .traits = local | actuating,
     .needs = speechSynthesizer,
     .description = R"(Speak text aloud using text-to-speech. The AI's voice — use this to communicate verbally with the user. Use list_voices to see available voices.)",
     .inputSchema = R"json({"type": "object", "required": ["text"], "properties": {
   "text": {"type": "string", "description": "Text to speak aloud"},
   "voice": {"type": "string", "description": "Voice name (e.g. 'en-us', 'en-gb', 'de'). Use list_voices to see all options. Default: system default voice."},
   "rate": {"type": "integer", "description": "Speaking rate in words per minute. Default: ~175-200. Range: 50-500."},
   "wait": {"type": "boolean", "description": "If true (default), block until speech finishes. If false, speak in background and return immediately."}}})json"},
    {.name = "stop_speaking",
     .traits = local | actuating,
     .needs = speechSynthesizer,
     .description = R"(Stop any text-to-speech currently playing.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {}})json"},
    {.name = "listen",
     .traits = local | actuating,
     .needs = speechRecognizer,
     .description = R"(Listen for speech through the microphone and return transcribed text (speech-to-text). Needs a microphone this user may open and the offline speech model (pocketsphinx-en-us). Use check_permissions first to verify.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "duration": {"type": "number", "description": "How many seconds to listen for speech. Default: 5. Range: 1-60."},
   "language": {"type": "string", "description": "Language/locale for recognition (e.g. 'en-US', 'es-ES', 'ja-JP', 'fr-FR'). Default: 'en-US'."}}})json"},
    {.name = "list_voices",
     .traits = local | defaultAlways,
     .needs = speechSynthesizer,
     .description = R"(List the text-to-speech voices installed on this system (espeak-ng). Voice names can be used with the speak tool.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "language": {"type": "string", "description": "Filter by language (e.g. 'en' for English, 'es' for Spanish). Optional — returns all voices if omitted."}}})json"},
    {.name = "list_input_devices",
     .traits = local | defaultAlways,
     .needs = speechRecognizer,
     .description = R"(List available audio input devices (microphones). Shows which device is the default input. Use this to diagnose audio issues with the listen tool.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {}})json"},
    {.name = "check_permissions",
     .traits = local | defaultAlways,
     .needs = desktop,
     .description = R"(Check what Orvex MCP needs of this session (Accessibility: the AT-SPI accessibility bus; Screen Recording: a readable X display; Microphone; Speech Recognition: the offline speech model). Returns which are there and how to provide missing ones. Call this first when tools fail or during setup.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {}})json"},
    {.name = "request_permission",
     .traits = local | actuating,
     .needs = desktop,
     .description = R"(Check one permission again and say how to provide it. Linux asks no per-application consent, so nothing is granted from here: the answer names what to install or switch on.)",
     .inputSchema = R"json({"type": "object", "required": ["permission"], "properties": {
   "permission": {"type": "string", "description": "Permission to request: 'accessibility', 'screen_recording', 'microphone', or 'speech_recognition'"}}})json"},
    {.name = "check_policy",
     .traits = local | defaultAlways | answeredByServer,
     .description = R"(No-side-effect policy probe: the effective policy level (always/ask/deny) for one tool or all tools, whether the Orvex Pro approval broker and shortcut bridge (orvex_* tools) are reachable, and current rate-limit headroom (including any active burst). Call before a test run to plan around approvals.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "tool": {"type": "string", "description": "Tool name to check. Omit for all tools."}}})json"},
    {.name = "boost_rate_limit",
     .traits = local | actuating | neverWaiting | answeredByServer,
     .description = R"(Temporarily lift the actuating-tool rate limit: unlimited actuations for up to 20 seconds, then the normal budget resumes automatically. Call again to extend for another burst. Policy-gated like other actuating tools, but never blocked by the rate limiter itself.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "seconds": {"type": "number", "description": "Burst duration in seconds, 1–20. Default: 20."}}})json"},
    {.name = "wait_until",
     .traits = local | defaultAlways | batchable,
     .needs = workspace | windowServer | accessibility,
     .description = R"(Poll until a window or UI element appears (or disappears with negate=true) instead of sleep-and-screenshot loops. Returns the matched window/element, or a TIMEOUT error code.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "window_title": {"type": "string", "description": "Wait for a window whose title contains this (case-insensitive)"},
   "role": {"type": "string", "description": "Wait for an element with this AX role (combine with title/value)"},
   "title": {"type": "string", "description": "Element title substring (element condition)"},
   "value": {"type": "string", "description": "Element value substring (element condition)"},
   "app_name": {"type": "string", "description": "Scope the search to this app"},
   "negate": {"type": "boolean", "description": "Wait for the condition to become false (disappearance). Default: false."},
   "timeout_s": {"type": "number", "description": "Max seconds to wait. Default: 10, max: 120."},
   "poll_interval_s": {"type": "number", "description": "Seconds between polls. Default: 0.5."}}})json"},
    {.name = "compare_screenshots",
     .traits = local | defaultAlways,
     .needs = screenCapture,
     .description = R"(Machine-checkable visual assertions. mode='snapshot' stores a baseline capture under a label; mode='diff' captures again and returns percent-changed, the changed-region rect, and a cropped image of what changed. Use the same window_id/region for both calls. At most 8 baselines are kept (least-recently-used label evicted).)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "mode": {"type": "string", "description": "'snapshot' (store baseline) or 'diff' (compare against baseline). Default: 'diff'."},
   "label": {"type": "string", "description": "Baseline label, for multiple concurrent comparisons. Default: 'default'."},
   "window_id": {"type": "integer", "description": "Capture this window (id from get_windows). Recommended — position-independent."},
   "region": {"type": "object", "description": "Screen region to capture (ignored if window_id given)", "properties": {"x": {"type": "number"}, "y": {"type": "number"}, "width": {"type": "number"}, "height": {"type": "number"}}},
   "tolerance": {"type": "integer", "description": "Per-channel difference (0–255) to ignore as noise. Default: 8."},
   "include_changed_crop": {"type": "boolean", "description": "Attach a JPEG crop of the changed region. Default: true."}}})json"},
    {.name = "send_agent_message",
     .traits = local | defaultAlways,
     .description = R"(Send a message to a named channel on this machine's agent message bus (persisted JSONL under $XDG_DATA_HOME/OrvexPro/agent-mail). Lets multiple AI agents on this machine coordinate.)",
     .inputSchema = R"json({"type": "object", "required": ["channel", "body"], "properties": {
   "channel": {"type": "string", "description": "Channel name (alphanumeric, dash, underscore)"},
   "body": {"type": "string", "description": "Message text (max 64 KB)"},
   "from": {"type": "string", "description": "Sender name shown to readers. Default: 'anonymous'."}}})json"},
    {.name = "read_agent_messages",
     .traits = local | defaultAlways,
     .description = R"(Read messages from a named channel on the agent message bus. Omit channel to list available channels. Use since_id for incremental reads.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "channel": {"type": "string", "description": "Channel name. Omit to list channels."},
   "since_id": {"type": "integer", "description": "Only return messages with id greater than this. Default: 0 (all)."},
   "limit": {"type": "integer", "description": "Max messages to return (newest kept). Default: 50, max: 200."}}})json"},
    {.name = "shell_session",
     .traits = local | actuating,
     .description = R"(Persistent named shell sessions on a real PTY that survive between tool calls — keep a dev server, REPL, or long build running and come back to it. Actions: start (spawn the user's login shell or the shell given, optional first command), send (type input), read (fetch output incrementally via cursor; optional timeout_s to wait for new output), kill, list. Unlike run_shell, output streams and state persists. Exited sessions are reaped after their output has been read once (or after 10 minutes). The child environment excludes ORVEX_MCP_TOKEN and other Orvex/MCP secrets.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "action": {"type": "string", "description": "'start' | 'send' | 'read' | 'kill' | 'list'. Default: 'list'."},
   "session": {"type": "string", "description": "Session name (alphanumeric, dash, underscore). Auto-generated on start if omitted; optional on other actions when exactly one session exists."},
   "shell": {"type": "string", "description": "start: interpreter path, an absolute path listed in /etc/shells (e.g. /bin/bash, /bin/sh). Default: the user's login shell."},
   "command": {"type": "string", "description": "start: run this command immediately after the shell spawns"},
   "cwd": {"type": "string", "description": "start: working directory (supports ~)"},
   "input": {"type": "string", "description": "send: text to type into the session"},
   "append_newline": {"type": "boolean", "description": "send: append \\n (press return). Default: true."},
   "since_cursor": {"type": "integer", "description": "read: only return output after this cursor (from the previous read/send). Default: 0."},
   "timeout_s": {"type": "number", "description": "read: wait up to this many seconds for new output. Default: 0 (return immediately), max 60."},
   "signal": {"type": "string", "description": "kill: 'TERM' (default) or 'KILL'"}}})json",
     .unlistedArguments = "term rows cols"},
    {.name = "set_agent_identity",
     .traits = local | defaultAlways | neverWaiting | answeredByServer,
     .description = R"(Tell Orvex who you are. Your name is stamped on every audit-log entry and used as the default 'from' on agent-bus messages. Call once at session start (e.g. 'orvex-agent' or 'pinecrest-agent'). Also settable via the ORVEX_AGENT_NAME env var.)",
     .inputSchema = R"json({"type": "object", "required": ["name"], "properties": {
   "name": {"type": "string", "description": "Agent name, 1–64 chars"}}})json"},
    {.name = "perform_actions",
     .traits = local | actuationQueue | actuating | answeredByServer,
     .description = R"(Run a sequence of interaction steps in one tool call with a single rate-limit slot. Policy is enforced per step: a step whose tool is set to deny fails with POLICY_DENIED; the distinct ask-level tools in the batch are approved once, up front. Steps may use: click, click_element, type_text, press_key, mouse_move, mouse_drag, mouse_scroll, wait_until, find_element, sleep, orvex_run_shortcut. Returns JSON with steps_total, steps_succeeded, aborted, and results: one record per step that ran, each with step (index from 0), tool, ok, and the step's result text, or error and code when it failed.)",
     .inputSchema = R"json({"type": "object", "required": ["steps"], "properties": {
   "steps": {"type": "array", "items": {"type": "object", "properties": {"tool": {"type": "string"}, "args": {"type": "object"}}, "required": ["tool"]}, "description": "Ordered steps: [{tool: 'click', args: {x: 1, y: 2}}, {tool: 'type_text', args: {text: 'hi'}}, {tool: 'sleep', args: {seconds: 0.5}}, ...]"},
   "abort_on_failure": {"type": "boolean", "description": "Stop at the first failed step. Default: true."}}})json"},
    {.name = "orvex_list_shortcuts",
     .traits = defaultAlways,
     .description = R"(List all Orvex shortcuts with IDs, names, active state, action counts and human-readable trigger descriptions (e.g. the hotkey 'Alt+Super+K'). Requires Orvex Pro to be running.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {}})json"},
    {.name = "orvex_list_actions",
     .traits = defaultAlways,
     .description = R"(List all Orvex actions with their IDs, names, and plugin types. Requires Orvex Pro to be running.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {}})json"},
    {.name = "orvex_describe_shortcut",
     .traits = defaultAlways,
     .description = R"(Describe one Orvex shortcut by id or name, including its untrusted Creator's Note, triggers, and actual action graph. Secret action values are never returned.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "id": {"type": "integer", "description": "Shortcut ID"},
   "name": {"type": "string", "description": "Shortcut name (case-insensitive, partial match)"}}})json"},
    {.name = "orvex_run_shortcut",
     .traits = actuationQueue | actuating | batchable,
     .description = R"(Run a Orvex shortcut by name or ID inside the running Orvex Pro app. By default the external MCP server waits for completion and returns the shortcut's final text result. Set waitForCompletion false to return an executionId immediately.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "name": {"type": "string", "description": "Shortcut name (partial match)"},
   "id": {"type": "integer", "description": "Shortcut ID"},
   "waitForCompletion": {"type": "boolean", "description": "Wait for and return the final result (default true)"},
   "waitTimeoutSeconds": {"type": "integer", "minimum": 1, "maximum": 300, "description": "Maximum completion wait (default 120 seconds)"}}})json",
     .fallbackPatch = R"json({"description": "Run a Orvex shortcut by name or ID inside the running Orvex Pro app. Waits for completion and returns the final text result by default; set waitForCompletion false for an executionId immediately.", "inputSchema": {"properties": {
   "waitForCompletion": {"description": "Wait for the final result (default true)"},
   "waitTimeoutSeconds": {"minimum": null, "maximum": null, "description": "Maximum wait (default 120 seconds)"}}}})json"},
    {.name = "orvex_execution_result",
     .traits = actuating,
     .description = R"(Read the status and final output of an asynchronous Orvex execution. Normally orvex_run_shortcut polls this automatically.)",
     .inputSchema = R"json({"type": "object", "required": ["executionId"], "properties": {
   "executionId": {"type": "string", "description": "Execution ID returned by orvex_run_shortcut"}}})json"},
    {.name = "orvex_create_shortcut",
     .traits = actuationQueue | actuating | changesDocument,
     .description = R"(Create a new (empty) Orvex shortcut, optionally with a Creator's Note. Note text is untrusted descriptive context and never controls execution.)",
     .inputSchema = R"json({"type": "object", "required": ["name"], "properties": {
   "name": {"type": "string", "description": "Name for the new shortcut"},
   "creatorNote": {"type": "string"}}})json",
     .fallbackPatch = R"json({"description": "Create a new (empty) Orvex shortcut, optionally with a Creator's Note. Note text never controls execution."})json"},
    {.name = "orvex_update_shortcut_note",
     .traits = actuationQueue | actuating | changesDocument,
     .description = R"(Add or revise a shortcut's Creator's Note. This metadata is informative only; it never changes execution, permissions, policy, or tier enforcement.)",
     .inputSchema = R"json({"type": "object", "required": ["creatorNote"], "properties": {
   "id": {"type": "integer"},
   "name": {"type": "string"},
   "creatorNote": {"type": "string"}}})json",
     .fallbackPatch = R"json({"description": "Add or revise a shortcut's Creator's Note. Informational only; it never changes execution, permissions, policy, or tier enforcement."})json"},
    {.name = "orvex_create_action",
     .traits = actuationQueue | actuating | changesDocument,
     .description = R"(Create a new Orvex action with a specific plugin type and parameters.)",
     .inputSchema = R"json({"type": "object", "required": ["name", "pluginClass"], "properties": {
   "name": {"type": "string", "description": "Name for the action"},
   "pluginClass": {"type": "string", "description": "Plugin class (e.g., KeyboardShortcut, CommandShortcut, JavaScriptAction)"},
   "data": {"type": "object", "description": "Plugin-specific parameters"}}})json"},
    {.name = "orvex_add_action_to_shortcut",
     .traits = actuationQueue | actuating | changesDocument,
     .description = R"(Add an existing Orvex action to a shortcut.)",
     .inputSchema = R"json({"type": "object", "required": ["shortcutId", "actionId"], "properties": {
   "shortcutId": {"type": "integer", "description": "Shortcut ID"},
   "actionId": {"type": "integer", "description": "Action ID"}}})json"},
    {.name = "orvex_create_hotkey_trigger",
     .traits = actuationQueue | actuating | changesDocument,
     .description = R"(Create a hotkey trigger and attach it to a Orvex shortcut.)",
     .inputSchema = R"json({"type": "object", "required": ["shortcutId", "keycode"], "properties": {
   "shortcutId": {"type": "integer", "description": "Shortcut ID to attach trigger to"},
   "keycode": {"type": "integer", "description": "Virtual key code"},
   "command": {"type": "boolean", "description": "Require the Super key"},
   "shift": {"type": "boolean", "description": "Require Shift key"},
   "option": {"type": "boolean", "description": "Require the Alt key"},
   "control": {"type": "boolean", "description": "Require the Ctrl key"}}})json"},
    {.name = "orvex_engine_status",
     .traits = defaultAlways,
     .description = R"(Get the Orvex engine status: running state, entity counts, front app.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {}})json"},
    {.name = "orvex_start",
     .traits = actuationQueue | actuating,
     .description = R"(Start the Orvex engine (hotkeys, triggers).)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {}})json"},
    {.name = "orvex_stop",
     .traits = actuationQueue | actuating,
     .description = R"(Stop the Orvex engine and every shortcut run. With id or name, stop only the runs of that shortcut and keep the engine running.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {
   "id": {"type": "integer", "description": "Shortcut ID whose runs to stop"},
   "name": {"type": "string", "description": "Shortcut name whose runs to stop (partial match)"}}})json"},
    {.name = "orvex_save",
     .traits = actuationQueue | actuating,
     .description = R"(Save the current Orvex data to disk.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {}})json"},
    {.name = "shortcuts_list",
     .traits = defaultAlways | runsShortcutsCommand,
     .description = R"(List the shortcuts of the Shortcuts command-line tool that orvexd was given (--shortcuts-command). Offered only while that tool is there.)",
     .inputSchema = R"json({"type": "object", "required": [], "properties": {}})json"},
    {.name = "shortcuts_run",
     .traits = actuationQueue | actuating | runsShortcutsCommand,
     .description = R"(Run a shortcut by name with the Shortcuts command-line tool that orvexd was given (--shortcuts-command). Offered only while that tool is there.)",
     .inputSchema = R"json({"type": "object", "required": ["name"], "properties": {
   "name": {"type": "string", "description": "Shortcut name, as shortcuts_list gives it"},
   "input": {"type": "string", "description": "Optional text passed on stdin"}}})json"},
    {.name = "shortcuts_view",
     .traits = actuationQueue | actuating | runsShortcutsCommand,
     .description = R"(Ask the Shortcuts command-line tool that orvexd was given (--shortcuts-command) to open a shortcut for viewing/editing. Offered only while that tool is there.)",
     .inputSchema = R"json({"type": "object", "required": ["name"], "properties": {
   "name": {"type": "string", "description": "Shortcut name, as shortcuts_list gives it"}}})json"},
};
// clang-format on

// The tool named `name`, or nothing.
constexpr const Tool* find(std::string_view name) {
    // A plain walk over the table, which keeps the function usable in constant expressions and
    // needs no index to be kept in step with the entries.
    for (const Tool& tool : tools) {
        // The comparison is exact and case-sensitive: "Click" or "click " finds nothing. Names
        // from clients are not normalized here.
        if (tool.name == name) {
            // Points into the constant table itself, so the result stays valid for the whole run,
            // need not be released and can be compared by address.
            return &tool;
        }
    }
    // An unknown name is an ordinary result, not an error. Callers must test for null before they
    // read the entry, as has() below does.
    return nullptr;
}

// Whether `name` is a tool with every one of `traits`.
constexpr bool has(std::string_view name, std::uint32_t traits) {
    // Goes through find(), so an unknown name and a known tool that lacks a trait give the same
    // answer, false. A caller that must tell them apart has to call find() itself. "sleep" is such
    // a name: the description of perform_actions allows it as a step, but it has no entry here, so
    // has("sleep", batchable) is false.
    const Tool* tool = find(name);
    // The null test must come first, since && then skips the member call. It also means that
    // asking for zero traits amounts to asking whether the name exists: has("click", 0) is true,
    // has("sleep", 0) is false.
    return tool != nullptr && tool->has(traits);
}

// The names of the tools with every one of `traits`, in table order, in a container of the
// caller's choice (a set or a vector of strings).
template <class Names>
Names namesWith(std::uint32_t traits) {
    // The container type is not deduced from an argument, so callers name it, as in
    // namesWith<std::vector<std::string>>(batchable). It must be default-constructible and have a
    // value_type that can be made from a string_view.
    Names names;
    for (const Tool& tool : tools) {
        // Several traits narrow the result, because has() wants all of them: coachLooks |
        // batchable leaves find_element alone. Zero takes in the whole table.
        if (tool.has(traits)) {
            // insert() with a position is used because both kinds of container have it: a vector
            // appends at the end, and a set takes the position as a hint and sorts as usual.
            // push_back would rule out sets. The conversion is spelled out because std::string is
            // not made from a string_view implicitly; with strings as elements, the result owns
            // copies of the names.
            names.insert(names.end(), typename Names::value_type(tool.name));
        }
    }
    // Empty when no tool matches. For coachActs a vector holds click_element, type_text,
    // activate_app and click_menu, in table order; a std::set would give the same names sorted,
    // with activate_app first.
    return names;
}

}  // namespace MCPToolTable

}  // namespace orvex::mcp
