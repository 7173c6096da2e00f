#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/ScreenCapture.h"

namespace orvex::mcp {

// compare_screenshots: stores baseline captures under labels and compares later captures with
// them pixel by pixel. At most kMaxBaselines are kept; storing another drops the label used least
// recently. Safe from any thread: the baselines sit behind one lock, and captures and comparisons
// run outside it.
class ScreenCompareTool {
  public:
    static constexpr size_t kMaxBaselines = 8;

    explicit ScreenCompareTool(std::shared_ptr<ScreenCapture> screenCapture);

    nlohmann::json compare(const nlohmann::json& arguments);

  private:
    nlohmann::json snapshot(const std::string& label, CapturedImage image);
    nlohmann::json diff(const std::string& label, const CapturedImage& after, int tolerance,
                        bool includeCrop);

    std::shared_ptr<ScreenCapture> screenCapture_;
    std::mutex lock_;
    std::map<std::string, std::shared_ptr<const CapturedImage>> snapshots_;
    std::list<std::string> lruOrder_;  // least recently used first
};

}  // namespace orvex::mcp
