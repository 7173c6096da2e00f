#include "mcp/server/tools/MCPLocalTools.h"

#include <unistd.h>

#include <optional>
#include <thread>
#include <utility>

#include "mcp/protocol/MCPToolTable.h"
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
MCPToolRegistry::Handler bound(const std::unique_ptr<Tool>& tool, Method method) {
    return [tool = tool.get(), method](const nlohmann::json& arguments) {
        return (tool->*method)(arguments);
    };
}

bool provides(const MCPLocalToolServices& services, std::uint32_t needs) {
    using namespace MCPToolTable;
    const std::pair<Service, bool> present[] = {
        {workspace, services.workspace != nullptr},
        {speechSynthesizer, services.speechSynthesizer != nullptr},
        {speechRecognizer, services.speechRecognizer != nullptr},
        {logStore, services.logStore != nullptr},
        {pasteboard, services.pasteboard != nullptr},
        {inputSynthesizer, services.inputSynthesizer != nullptr},
        {screenCapture, services.screenCapture != nullptr},
        {accessibility, services.accessibility != nullptr},
        {windowServer, services.windowServer != nullptr},
    };
    for (const auto& [service, there] : present) {
        if ((needs & service) != 0 && !there) {
            return false;
        }
    }
    return true;
}

template <size_t Count>
constexpr bool bindsEveryToolClassTool(const MCPLocalTools::Binding (&bindings)[Count]) {
    size_t matched = 0;
    for (const auto& tool : MCPToolTable::tools) {
        size_t found = 0;
        for (const auto& binding : bindings) {
            found += binding.name == tool.name ? 1 : 0;
        }
        const bool wanted =
            tool.has(MCPToolTable::local) && !tool.has(MCPToolTable::answeredByServer);
        if (found != (wanted ? 1 : 0)) {
            return false;
        }
        matched += found;
    }
    // No binding names a tool the table lacks.
    return matched == Count;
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
    registerTools(registry, std::nullopt);
    if (!options_.connectServices) {
        registerTools(registry, options_.services);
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
        registerTools(*tools, options_.services);
        desktopTools_ = std::move(tools);
    });
    return *desktopTools_;
}

void MCPLocalTools::registerTools(MCPToolRegistry& registry,
                                  const std::optional<MCPLocalToolServices>& desktop) {
    // The tool-class method that answers each local tool the server does not answer itself.
    static constexpr Binding bindings[] = {
        {"screenshot",
         [](MCPLocalTools& t) { return bound(t.screenshot_, &ScreenshotTool::screenshot); }},
        {"read_screen",
         [](MCPLocalTools& t) { return bound(t.screenReader_, &ScreenReaderTool::readScreen); }},
        {"find_element",
         [](MCPLocalTools& t) { return bound(t.screenReader_, &ScreenReaderTool::findElement); }},
        {"click", [](MCPLocalTools& t) { return bound(t.mouse_, &MouseTool::click); }},
        {"click_element",
         [](MCPLocalTools& t) { return bound(t.screenReader_, &ScreenReaderTool::clickElement); }},
        {"type_text", [](MCPLocalTools& t) { return bound(t.keyboard_, &KeyboardTool::typeText); }},
        {"press_key", [](MCPLocalTools& t) { return bound(t.keyboard_, &KeyboardTool::pressKey); }},
        {"mouse_move", [](MCPLocalTools& t) { return bound(t.mouse_, &MouseTool::move); }},
        {"mouse_drag", [](MCPLocalTools& t) { return bound(t.mouse_, &MouseTool::drag); }},
        {"mouse_scroll", [](MCPLocalTools& t) { return bound(t.mouse_, &MouseTool::scroll); }},
        {"get_windows",
         [](MCPLocalTools& t) { return bound(t.windowManager_, &WindowManagerTool::getWindows); }},
        {"move_window",
         [](MCPLocalTools& t) { return bound(t.windowManager_, &WindowManagerTool::moveWindow); }},
        {"tile_window",
         [](MCPLocalTools& t) { return bound(t.windowManager_, &WindowManagerTool::tileWindow); }},
        {"focus_window",
         [](MCPLocalTools& t) { return bound(t.windowManager_, &WindowManagerTool::focusWindow); }},
        {"activate_app",
         [](MCPLocalTools& t) { return bound(t.windowManager_, &WindowManagerTool::activateApp); }},
        {"list_apps",
         [](MCPLocalTools& t) { return bound(t.windowManager_, &WindowManagerTool::listApps); }},
        {"launch_app", [](MCPLocalTools& t) { return bound(t.apps_, &AppLifecycleTool::launch); }},
        {"list_app_instances",
         [](MCPLocalTools& t) { return bound(t.apps_, &AppLifecycleTool::listInstances); }},
        {"kill_app", [](MCPLocalTools& t) { return bound(t.apps_, &AppLifecycleTool::kill); }},
        {"get_frontmost_blocker",
         [](MCPLocalTools& t) { return bound(t.blockers_, &BlockerTool::getFrontmostBlocker); }},
        {"dismiss_dialog",
         [](MCPLocalTools& t) { return bound(t.blockers_, &BlockerTool::dismissDialog); }},
        {"query_log", [](MCPLocalTools& t) { return bound(t.log_, &LogQueryTool::query); }},
        {"run_shell", [](MCPLocalTools& t) { return bound(t.shell_, &ShellTool::runShell); }},
        {"get_clipboard",
         [](MCPLocalTools& t) { return bound(t.clipboard_, &ClipboardTool::get); }},
        {"set_clipboard",
         [](MCPLocalTools& t) { return bound(t.clipboard_, &ClipboardTool::set); }},
        {"open_url", [](MCPLocalTools& t) { return bound(t.urlOpener_, &ShellTool::openURL); }},
        {"click_menu",
         [](MCPLocalTools& t) { return bound(t.screenReader_, &ScreenReaderTool::clickMenu); }},
        {"speak", [](MCPLocalTools& t) { return bound(t.speech_, &SpeechTool::speak); }},
        {"stop_speaking",
         [](MCPLocalTools& t) { return bound(t.speech_, &SpeechTool::stopSpeaking); }},
        {"listen", [](MCPLocalTools& t) { return bound(t.speech_, &SpeechTool::listen); }},
        {"list_voices", [](MCPLocalTools& t) { return bound(t.speech_, &SpeechTool::listVoices); }},
        {"list_input_devices",
         [](MCPLocalTools& t) { return bound(t.speech_, &SpeechTool::listInputDevices); }},
        {"check_permissions",
         [](MCPLocalTools& t) { return bound(t.permissions_, &PermissionTool::check); }},
        {"request_permission",
         [](MCPLocalTools& t) { return bound(t.permissions_, &PermissionTool::request); }},
        {"wait_until", [](MCPLocalTools& t) { return bound(t.wait_, &WaitTool::waitUntil); }},
        {"compare_screenshots",
         [](MCPLocalTools& t) { return bound(t.screenCompare_, &ScreenCompareTool::compare); }},
        {"send_agent_message",
         [](MCPLocalTools& t) { return bound(t.mail_, &AgentMailTool::send); }},
        {"read_agent_messages",
         [](MCPLocalTools& t) { return bound(t.mail_, &AgentMailTool::read); }},
        {"shell_session",
         [](MCPLocalTools& t) { return bound(t.sessions_, &ShellSessionTool::handle); }},
    };
    static_assert(bindsEveryToolClassTool(bindings),
                  "each local tool the server does not answer itself needs exactly one binding, "
                  "and each binding a tool of that name in MCPToolTable");
    for (const Binding& binding : bindings) {
        const MCPToolTable::Tool& tool = *MCPToolTable::find(binding.name);
        // Without a desktop only the tools that stand on none; with one, those whose services
        // it has.
        if (desktop ? tool.needs != 0 && provides(*desktop, tool.needs) : tool.needs == 0) {
            registry.add(std::string(binding.name), binding.bind(*this));
        }
    }
}

}  // namespace orvex::mcp
