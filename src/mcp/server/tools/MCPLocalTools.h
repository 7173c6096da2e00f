#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "base/Clock.h"

namespace orvex {
class Accessibility;
class InputSynthesizer;
class LogStore;
class Pasteboard;
class ScreenCapture;
class SpeechRecognizer;
class SpeechSynthesizer;
class WindowServer;
class Workspace;
struct Platform;
}  // namespace orvex

namespace orvex::mcp {

class AgentMailTool;
class AppLifecycleTool;
class BlockerTool;
class ClipboardTool;
class KeyboardTool;
class LogQueryTool;
class MCPToolRegistry;
class MouseTool;
class PermissionTool;
class ScreenCompareTool;
class ScreenReaderTool;
class ScreenshotTool;
class ShellSessionTool;
class ShellTool;
class SpeechTool;
class WaitTool;
class WindowManagerTool;

// The desktop services the local tools stand on. Any may be missing (a process given no
// Platform); the tools that need a missing one are not offered, and tools/call answers for
// them that they are not available on this system.
struct MCPLocalToolServices {
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<SpeechSynthesizer> speechSynthesizer;
    std::shared_ptr<SpeechRecognizer> speechRecognizer;
    std::shared_ptr<LogStore> logStore;
    std::shared_ptr<Accessibility> accessibility;
    std::shared_ptr<ScreenCapture> screenCapture;
    // The input, clipboard and capture tools.
    std::shared_ptr<InputSynthesizer> inputSynthesizer;
    std::shared_ptr<Pasteboard> pasteboard;
    std::shared_ptr<WindowServer> windowServer;

    static MCPLocalToolServices from(const Platform& platform);
};

struct MCPLocalToolOptions {
    const Clock* clock = nullptr;
    // Holds the agent message bus ("agent-mail").
    std::filesystem::path supportFolder;
    // The sender of agent messages that name none.
    std::function<std::string()> agentName;
    // Paces waits that poll (a launched application); blocks the calling thread.
    std::function<void(Duration)> sleep;
    // The interpreter of run_shell and of sessions that name none; empty: the login shell.
    std::string shell;
    MCPLocalToolServices services;
    // When set, `services` is not read: the desktop's services are connected by this function on
    // the first call of a tool that needs them (all but run_shell, shell_session and the agent
    // messages), on the calling thread. A connection that throws fails that call, and the next
    // call tries again.
    std::function<MCPLocalToolServices()> connectServices;
};

// The tool classes of the shell, speech, application, permission, log and agent-message
// families and the input, clipboard and capture tools, created once per server process and added to
// its registry. Safe from any thread.
class MCPLocalTools {
  public:
    explicit MCPLocalTools(MCPLocalToolOptions options);
    ~MCPLocalTools();

    void registerInto(MCPToolRegistry& registry);
    // Ends every shell session's processes; the server calls it before it exits.
    void shutdown();

    // A local tool's name in MCPToolTable and the handler of the tool object that answers it.
    struct Binding {
        std::string_view name;
        std::function<nlohmann::json(const nlohmann::json&)> (*bind)(MCPLocalTools& tools);
    };

  private:
    void createDesktopTools(const MCPLocalToolServices& services);
    // Adds the tools that stand on no desktop service when `desktop` is empty; otherwise those
    // whose services `desktop` has.
    void registerTools(MCPToolRegistry& registry,
                       const std::optional<MCPLocalToolServices>& desktop);
    // The desktop tools of a server that connects its desktop on first use: connects it on the
    // first call and answers from then on.
    const MCPToolRegistry& connectedDesktopTools();

    MCPLocalToolOptions options_;
    std::once_flag desktopConnected_;
    std::unique_ptr<MCPToolRegistry> desktopTools_;
    std::unique_ptr<ShellTool> shell_;
    std::unique_ptr<ShellTool> urlOpener_;
    std::unique_ptr<ShellSessionTool> sessions_;
    std::unique_ptr<AgentMailTool> mail_;
    std::unique_ptr<PermissionTool> permissions_;
    std::unique_ptr<AppLifecycleTool> apps_;
    std::unique_ptr<SpeechTool> speech_;
    std::unique_ptr<LogQueryTool> log_;
    std::unique_ptr<ClipboardTool> clipboard_;
    std::unique_ptr<KeyboardTool> keyboard_;
    std::unique_ptr<MouseTool> mouse_;
    std::unique_ptr<ScreenshotTool> screenshot_;
    std::unique_ptr<ScreenCompareTool> screenCompare_;
    // The interface tools: each exists when the services it stands on do.
    std::unique_ptr<ScreenReaderTool> screenReader_;
    std::unique_ptr<WindowManagerTool> windowManager_;
    std::unique_ptr<BlockerTool> blockers_;
    std::unique_ptr<WaitTool> wait_;
};

}  // namespace orvex::mcp
