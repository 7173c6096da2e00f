#pragma once

#include <sys/types.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace orvex::mcp {

// get_frontmost_blocker and dismiss_dialog. A blocker is an on-screen window of another process
// that holds the interface until answered: a modal or dialog window, or any window of a system
// agent that asks the user something (the authentication agent, crash reporters, notification
// overlays). Its buttons are read and pressed through Accessibility. Holds no state; safe from
// any thread.
class BlockerTool {
  public:
    // `ownPid`: this server's process, whose own dialogs never count as blocking the agent.
    BlockerTool(std::shared_ptr<Workspace> workspace, std::shared_ptr<WindowServer> windowServer,
                std::shared_ptr<Accessibility> accessibility, pid_t ownPid);

    nlohmann::json getFrontmostBlocker(const nlohmann::json& arguments) const;
    nlohmann::json dismissDialog(const nlohmann::json& arguments) const;

    // Whether windows of an application of this name always count as blockers.
    static bool isSystemAgent(std::string_view name);

  private:
    // The blocking windows, front to back. Throws WindowServerError when the window list is
    // unavailable.
    std::vector<WindowInfo> blockers() const;
    // The accessibility element of the window, found among its application's windows by title.
    std::optional<ElementId> windowElement(const WindowInfo& window) const;
    std::vector<AccessibilityElement> buttons(ElementId window) const;
    bool ownerAnswersTo(const WindowInfo& window, std::string_view name) const;

    std::shared_ptr<Workspace> workspace_;
    std::shared_ptr<WindowServer> windowServer_;
    std::shared_ptr<Accessibility> accessibility_;
    pid_t ownPid_;
};

}  // namespace orvex::mcp
