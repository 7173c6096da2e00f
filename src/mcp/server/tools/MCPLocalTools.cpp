#include "mcp/server/tools/MCPLocalTools.h"

#include <unistd.h>

#include <thread>

#include "mcp/server/MCPToolNames.h"
#include "mcp/server/MCPToolRegistry.h"
#include "mcp/server/MCPToolResult.h"
#include "mcp/server/tools/AgentMailTool.h"
#include "mcp/server/tools/AppLifecycleTool.h"
#include "mcp/server/tools/BlockerTool.h"
#include "mcp/server/tools/ClipboardTool.h"
#include "mcp/server/tools/KeyboardTool.h"
#include "mcp/server/tools/LogQueryTool.h"
#include "mcp/server/tools/MouseTool.h"
#include "mcp/server/tools/PermissionTool.h"
#include "mcp/server/tools/ScreenCompareTool.h"
#include "mcp/server/tools/ScreenReaderTool.h"
#include "mcp/server/tools/ScreenshotTool.h"
#include "mcp/server/tools/ShellSessionTool.h"
#include "mcp/server/tools/ShellTool.h"
#include "mcp/server/tools/SpeechTool.h"
#include "mcp/server/tools/WaitTool.h"
#include "mcp/server/tools/WindowManagerTool.h"
#include "platform/Platform.h"

namespace orvex::mcp {
namespace {

// The tool objects live as long as the MCPLocalTools that made them, which the server's owner
// keeps for the life of the process.
template <typename Tool, typename Method>
void addTool(MCPToolRegistry& registry, const char* name, Tool* tool, Method method) {
    registry.add(name, [tool, method](const nlohmann::json& arguments) {
        return (tool->*method)(arguments);
    });
}

}  // namespace

MCPLocalToolServices MCPLocalToolServices::from(const Platform& platform) {
    return {platform.workspace,        platform.speechSynthesizer, platform.speechRecognizer,
            platform.logStore,         platform.accessibility,     platform.screenCapture,
            platform.inputSynthesizer, platform.pasteboard,        platform.windowServer};
}

MCPLocalTools::MCPLocalTools(MCPLocalToolOptions options) : options_(std::move(options)) {
    if (options_.clock == nullptr) {
        options_.clock = &SystemClock::instance();
    }
    if (!options_.sleep) {
        options_.sleep = [](Duration duration) { std::this_thread::sleep_for(duration); };
    }
    shell_ = std::make_unique<ShellTool>(options_.shell, nullptr);
    sessions_ = std::make_unique<ShellSessionTool>(*options_.clock, shell_->shell());
    mail_ = std::make_unique<AgentMailTool>(options_.supportFolder, *options_.clock,
                                            options_.agentName);
    if (!options_.connectServices) {
        createDesktopTools(options_.services);
    }
}

void MCPLocalTools::createDesktopTools(const MCPLocalToolServices& services) {
    urlOpener_ = std::make_unique<ShellTool>(options_.shell, services.workspace);
    permissions_ = std::make_unique<PermissionTool>(services.accessibility, services.screenCapture,
                                                    services.speechRecognizer);
    if (services.workspace) {
        apps_ =
            std::make_unique<AppLifecycleTool>(services.workspace, *options_.clock, options_.sleep);
    }
    if (services.speechSynthesizer || services.speechRecognizer) {
        speech_ =
            std::make_unique<SpeechTool>(services.speechSynthesizer, services.speechRecognizer);
    }
    if (services.logStore) {
        log_ = std::make_unique<LogQueryTool>(services.logStore, *options_.clock);
    }
    if (services.pasteboard) {
        clipboard_ = std::make_unique<ClipboardTool>(services.pasteboard);
    }
    if (services.inputSynthesizer) {
        mouse_ = std::make_unique<MouseTool>(services.inputSynthesizer, services.windowServer,
                                             options_.sleep);
    }
    if (services.inputSynthesizer && services.pasteboard) {
        keyboard_ = std::make_unique<KeyboardTool>(services.inputSynthesizer, services.pasteboard,
                                                   options_.sleep);
    }
    if (services.screenCapture) {
        screenshot_ = std::make_unique<ScreenshotTool>(services.screenCapture);
        screenCompare_ = std::make_unique<ScreenCompareTool>(services.screenCapture);
    }
    if (services.workspace && services.accessibility) {
        screenReader_ =
            std::make_unique<ScreenReaderTool>(services.workspace, services.accessibility);
    }
    if (services.workspace && services.windowServer) {
        windowManager_ =
            std::make_unique<WindowManagerTool>(services.workspace, services.windowServer);
    }
    if (services.workspace && services.windowServer && services.accessibility) {
        blockers_ = std::make_unique<BlockerTool>(services.workspace, services.windowServer,
                                                  services.accessibility, ::getpid());
        wait_ = std::make_unique<WaitTool>(services.workspace, services.windowServer,
                                           services.accessibility, *options_.clock, options_.sleep);
    }
}

MCPLocalTools::~MCPLocalTools() = default;

void MCPLocalTools::shutdown() {
    sessions_->terminateAll();
}

void MCPLocalTools::registerInto(MCPToolRegistry& registry) {
    addTool(registry, "run_shell", shell_.get(), &ShellTool::runShell);
    addTool(registry, "shell_session", sessions_.get(), &ShellSessionTool::handle);
    addTool(registry, "send_agent_message", mail_.get(), &AgentMailTool::send);
    addTool(registry, "read_agent_messages", mail_.get(), &AgentMailTool::read);
    if (!options_.connectServices) {
        registerDesktopTools(registry);
        return;
    }
    // Every other local tool stands on the desktop, which connects on the first such call.
    for (const std::string& name : MCPToolNames::localTools()) {
        if (registry.find(name)) {
            continue;
        }
        registry.add(name, [this, name](const nlohmann::json& arguments) {
            if (const auto handler = connectedDesktopTools().find(name)) {
                return handler(arguments);
            }
            return MCPToolResult::failure(
                "TOOL_FAILED", "Tool '" + name + "' is not available on this system yet");
        });
    }
}

const MCPToolRegistry& MCPLocalTools::connectedDesktopTools() {
    std::call_once(desktopConnected_, [this] {
        options_.services = options_.connectServices();
        createDesktopTools(options_.services);
        auto tools = std::make_unique<MCPToolRegistry>();
        registerDesktopTools(*tools);
        desktopTools_ = std::move(tools);
    });
    return *desktopTools_;
}

void MCPLocalTools::registerDesktopTools(MCPToolRegistry& registry) {
    const MCPLocalToolServices& services = options_.services;
    addTool(registry, "check_permissions", permissions_.get(), &PermissionTool::check);
    addTool(registry, "request_permission", permissions_.get(), &PermissionTool::request);
    if (services.workspace) {
        addTool(registry, "open_url", urlOpener_.get(), &ShellTool::openURL);
        addTool(registry, "launch_app", apps_.get(), &AppLifecycleTool::launch);
        addTool(registry, "list_app_instances", apps_.get(), &AppLifecycleTool::listInstances);
        addTool(registry, "kill_app", apps_.get(), &AppLifecycleTool::kill);
    }
    if (services.speechSynthesizer) {
        addTool(registry, "speak", speech_.get(), &SpeechTool::speak);
        addTool(registry, "stop_speaking", speech_.get(), &SpeechTool::stopSpeaking);
        addTool(registry, "list_voices", speech_.get(), &SpeechTool::listVoices);
    }
    if (services.speechRecognizer) {
        addTool(registry, "listen", speech_.get(), &SpeechTool::listen);
        addTool(registry, "list_input_devices", speech_.get(), &SpeechTool::listInputDevices);
    }
    if (log_) {
        addTool(registry, "query_log", log_.get(), &LogQueryTool::query);
    }
    if (clipboard_) {
        addTool(registry, "get_clipboard", clipboard_.get(), &ClipboardTool::get);
        addTool(registry, "set_clipboard", clipboard_.get(), &ClipboardTool::set);
    }
    if (mouse_) {
        addTool(registry, "click", mouse_.get(), &MouseTool::click);
        addTool(registry, "mouse_move", mouse_.get(), &MouseTool::move);
        addTool(registry, "mouse_drag", mouse_.get(), &MouseTool::drag);
        addTool(registry, "mouse_scroll", mouse_.get(), &MouseTool::scroll);
    }
    if (keyboard_) {
        addTool(registry, "type_text", keyboard_.get(), &KeyboardTool::typeText);
        addTool(registry, "press_key", keyboard_.get(), &KeyboardTool::pressKey);
    }
    if (screenshot_) {
        addTool(registry, "screenshot", screenshot_.get(), &ScreenshotTool::screenshot);
        addTool(registry, "compare_screenshots", screenCompare_.get(), &ScreenCompareTool::compare);
    }
    if (screenReader_) {
        addTool(registry, "read_screen", screenReader_.get(), &ScreenReaderTool::readScreen);
        addTool(registry, "find_element", screenReader_.get(), &ScreenReaderTool::findElement);
        addTool(registry, "click_element", screenReader_.get(), &ScreenReaderTool::clickElement);
        addTool(registry, "click_menu", screenReader_.get(), &ScreenReaderTool::clickMenu);
    }
    if (windowManager_) {
        addTool(registry, "get_windows", windowManager_.get(), &WindowManagerTool::getWindows);
        addTool(registry, "move_window", windowManager_.get(), &WindowManagerTool::moveWindow);
        addTool(registry, "tile_window", windowManager_.get(), &WindowManagerTool::tileWindow);
        addTool(registry, "focus_window", windowManager_.get(), &WindowManagerTool::focusWindow);
        addTool(registry, "activate_app", windowManager_.get(), &WindowManagerTool::activateApp);
        addTool(registry, "list_apps", windowManager_.get(), &WindowManagerTool::listApps);
    }
    if (blockers_) {
        addTool(registry, "get_frontmost_blocker", blockers_.get(),
                &BlockerTool::getFrontmostBlocker);
        addTool(registry, "dismiss_dialog", blockers_.get(), &BlockerTool::dismissDialog);
        addTool(registry, "wait_until", wait_.get(), &WaitTool::waitUntil);
    }
}

}  // namespace orvex::mcp
