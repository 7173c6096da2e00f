#include "mcp/server/tools/MCPLocalTools.h"

#include <unistd.h>

#include <thread>

#include "mcp/server/MCPToolRegistry.h"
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
    const MCPLocalToolServices& services = options_.services;
    shell_ = std::make_unique<ShellTool>(options_.shell, services.workspace);
    sessions_ = std::make_unique<ShellSessionTool>(*options_.clock, shell_->shell());
    mail_ = std::make_unique<AgentMailTool>(options_.supportFolder, *options_.clock,
                                            options_.agentName);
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
    // The tool objects live as long as this object, which the server's owner keeps for the
    // life of the process.
    const auto add = [&registry](const char* name, auto* tool, auto method) {
        registry.add(name, [tool, method](const nlohmann::json& arguments) {
            return (tool->*method)(arguments);
        });
    };
    add("run_shell", shell_.get(), &ShellTool::runShell);
    add("shell_session", sessions_.get(), &ShellSessionTool::handle);
    add("send_agent_message", mail_.get(), &AgentMailTool::send);
    add("read_agent_messages", mail_.get(), &AgentMailTool::read);
    add("check_permissions", permissions_.get(), &PermissionTool::check);
    add("request_permission", permissions_.get(), &PermissionTool::request);
    if (options_.services.workspace) {
        add("open_url", shell_.get(), &ShellTool::openURL);
        add("launch_app", apps_.get(), &AppLifecycleTool::launch);
        add("list_app_instances", apps_.get(), &AppLifecycleTool::listInstances);
        add("kill_app", apps_.get(), &AppLifecycleTool::kill);
    }
    if (options_.services.speechSynthesizer) {
        add("speak", speech_.get(), &SpeechTool::speak);
        add("stop_speaking", speech_.get(), &SpeechTool::stopSpeaking);
        add("list_voices", speech_.get(), &SpeechTool::listVoices);
    }
    if (options_.services.speechRecognizer) {
        add("listen", speech_.get(), &SpeechTool::listen);
        add("list_input_devices", speech_.get(), &SpeechTool::listInputDevices);
    }
    if (log_) {
        add("query_log", log_.get(), &LogQueryTool::query);
    }
    if (clipboard_) {
        add("get_clipboard", clipboard_.get(), &ClipboardTool::get);
        add("set_clipboard", clipboard_.get(), &ClipboardTool::set);
    }
    if (mouse_) {
        add("click", mouse_.get(), &MouseTool::click);
        add("mouse_move", mouse_.get(), &MouseTool::move);
        add("mouse_drag", mouse_.get(), &MouseTool::drag);
        add("mouse_scroll", mouse_.get(), &MouseTool::scroll);
    }
    if (keyboard_) {
        add("type_text", keyboard_.get(), &KeyboardTool::typeText);
        add("press_key", keyboard_.get(), &KeyboardTool::pressKey);
    }
    if (screenshot_) {
        add("screenshot", screenshot_.get(), &ScreenshotTool::screenshot);
        add("compare_screenshots", screenCompare_.get(), &ScreenCompareTool::compare);
    }
    if (screenReader_) {
        add("read_screen", screenReader_.get(), &ScreenReaderTool::readScreen);
        add("find_element", screenReader_.get(), &ScreenReaderTool::findElement);
        add("click_element", screenReader_.get(), &ScreenReaderTool::clickElement);
        add("click_menu", screenReader_.get(), &ScreenReaderTool::clickMenu);
    }
    if (windowManager_) {
        add("get_windows", windowManager_.get(), &WindowManagerTool::getWindows);
        add("move_window", windowManager_.get(), &WindowManagerTool::moveWindow);
        add("tile_window", windowManager_.get(), &WindowManagerTool::tileWindow);
        add("focus_window", windowManager_.get(), &WindowManagerTool::focusWindow);
        add("activate_app", windowManager_.get(), &WindowManagerTool::activateApp);
        add("list_apps", windowManager_.get(), &WindowManagerTool::listApps);
    }
    if (blockers_) {
        add("get_frontmost_blocker", blockers_.get(), &BlockerTool::getFrontmostBlocker);
        add("dismiss_dialog", blockers_.get(), &BlockerTool::dismissDialog);
        add("wait_until", wait_.get(), &WaitTool::waitUntil);
    }
}

}  // namespace orvex::mcp
