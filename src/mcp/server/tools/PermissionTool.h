#pragma once

#include <memory>
#include <nlohmann/json.hpp>

namespace orvex {
class Accessibility;
class ScreenCapture;
class SpeechRecognizer;
}  // namespace orvex

namespace orvex::mcp {

// check_permissions and request_permission: the four permissions the tools depend on, read
// from the services that need them. A service this system lacks counts as not granted. Safe
// from any thread.
class PermissionTool {
  public:
    // One permission: its key, what it is for and how it is granted.
    struct Entry;

    PermissionTool(std::shared_ptr<Accessibility> accessibility,
                   std::shared_ptr<ScreenCapture> screenCapture,
                   std::shared_ptr<SpeechRecognizer> speechRecognizer);

    nlohmann::json check(const nlohmann::json& arguments) const;
    nlohmann::json request(const nlohmann::json& arguments) const;

  private:
    bool isGranted(const Entry& entry) const;

    std::shared_ptr<Accessibility> accessibility_;
    std::shared_ptr<ScreenCapture> screenCapture_;
    std::shared_ptr<SpeechRecognizer> speechRecognizer_;
};

}  // namespace orvex::mcp
