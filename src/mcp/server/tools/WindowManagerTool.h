#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/Geometry.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace orvex::mcp {

// get_windows, move_window, tile_window, focus_window, activate_app and list_apps over the
// platform's WindowServer and Workspace. Frames are set through the window server, which on
// this desktop asks the window manager, as a pager would. Holds no state; safe from any thread.
class WindowManagerTool {
  public:
    WindowManagerTool(std::shared_ptr<Workspace> workspace,
                      std::shared_ptr<WindowServer> windowServer);

    nlohmann::json getWindows(const nlohmann::json& arguments) const;
    nlohmann::json moveWindow(const nlohmann::json& arguments) const;
    nlohmann::json tileWindow(const nlohmann::json& arguments) const;
    nlohmann::json focusWindow(const nlohmann::json& arguments) const;
    nlohmann::json activateApp(const nlohmann::json& arguments) const;
    nlohmann::json listApps(const nlohmann::json& arguments) const;

    // The frame a named tile position gives a window now at `current` on a screen whose visible
    // area is `visible`; nothing for a name that is not a position. Corner names may be written
    // with "_", "-" or nothing between their words.
    static std::optional<Rect> tiledFrame(std::string_view position, const Rect& visible,
                                          const Rect& current);

  private:
    // The window the arguments name (window_id, else app_name with an optional window_title),
    // or the failure that says why there is none.
    std::variant<WindowInfo, nlohmann::json> targetWindow(const nlohmann::json& arguments) const;

    std::shared_ptr<Workspace> workspace_;
    std::shared_ptr<WindowServer> windowServer_;
};

}  // namespace orvex::mcp
