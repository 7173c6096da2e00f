#pragma once

#include <memory>
#include <nlohmann/json.hpp>

namespace orvex {
class Pasteboard;
}

namespace orvex::mcp {

// get_clipboard and set_clipboard: the plain text of the session's clipboard. Holds no state;
// safe from any thread.
class ClipboardTool {
  public:
    explicit ClipboardTool(std::shared_ptr<Pasteboard> pasteboard);

    nlohmann::json get(const nlohmann::json& arguments) const;
    nlohmann::json set(const nlohmann::json& arguments) const;

  private:
    std::shared_ptr<Pasteboard> pasteboard_;
};

}  // namespace orvex::mcp
