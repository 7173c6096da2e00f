#pragma once

#include <memory>
#include <nlohmann/json.hpp>

namespace orvex {
class ScreenCapture;
}

namespace orvex::mcp {

// screenshot: one capture of a window, a region or the main screen, sent back as an image
// content item in JPEG or PNG. Holds no state; safe from any thread.
class ScreenshotTool {
  public:
    explicit ScreenshotTool(std::shared_ptr<ScreenCapture> screenCapture);

    nlohmann::json screenshot(const nlohmann::json& arguments) const;

  private:
    std::shared_ptr<ScreenCapture> screenCapture_;
};

}  // namespace orvex::mcp
