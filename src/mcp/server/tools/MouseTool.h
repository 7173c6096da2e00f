#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "base/Clock.h"

namespace orvex {
class InputSynthesizer;
class WindowServer;
}  // namespace orvex

namespace orvex::mcp {

// click, mouse_move, mouse_drag and mouse_scroll: synthesised pointer input in global points
// (X root-window pixels here). The pauses between events give applications time to see the
// pointer arrive before the button goes down; they go through the injected `sleep`. Calls arrive
// one at a time on the actuation queue.
class MouseTool {
  public:
    // `windows` resolves click's window_id; without it every window_id names no window.
    MouseTool(std::shared_ptr<InputSynthesizer> input, std::shared_ptr<WindowServer> windows,
              std::function<void(Duration)> sleep);

    nlohmann::json click(const nlohmann::json& arguments) const;
    nlohmann::json move(const nlohmann::json& arguments) const;
    nlohmann::json drag(const nlohmann::json& arguments) const;
    nlohmann::json scroll(const nlohmann::json& arguments) const;

  private:
    std::shared_ptr<InputSynthesizer> input_;
    std::shared_ptr<WindowServer> windows_;
    std::function<void(Duration)> sleep_;
};

}  // namespace orvex::mcp
