#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "base/Clock.h"
#include "model/AnyCodable.h"
#include "plugins/ActionPlugin.h"
#include "plugins/PluginClassNames.h"

namespace orvex {

// The kinds of pause, the stored value of the parameter "actionType". Kinds up to
// untilNetworkReachable wait on time, processes, files or the clipboard; the later ones watch
// the interface of other applications and so need the Accessibility permission.
enum class PauseKind : int64_t {
    fixedDelay = 0,
    randomDelay = 1,
    untilTimeOfDay = 2,
    untilApplicationRunning = 3,
    untilApplicationQuit = 4,
    untilApplicationFrontmost = 5,
    untilFileExists = 6,
    untilClipboardChanges = 7,
    untilNetworkReachable = 8,
    untilWindowAppears = 9,
    untilElementAppears = 10,
};

// Waits before the next step.
class PausePlugin final : public ActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::pause;
    static constexpr std::string_view actionTypeParameter = "actionType";
    // Seconds of a fixed delay.
    static constexpr std::string_view secondsParameter = "seconds";

    // Blocks the calling worker thread for a duration; tests pass one that records instead.
    using Sleeper = std::function<void(Duration)>;

    explicit PausePlugin(Sleeper sleeper = {});

    // The pause's kind: the integer reading of "actionType", or a fixed delay when it has none.
    static int64_t resolvedActionType(const Parameters& params);
    // The wait of a fixed-delay pause with a valid, positive duration; nothing for any other
    // pause (those run, and fail or finish at once, as execute() does). A runner that can wait
    // without holding a thread uses this instead of execute(), which then would only sleep.
    static std::optional<Duration> fixedDelay(const Parameters& params);

    PluginResult execute(const Parameters& params) override;

  private:
    Sleeper sleeper_;
};

}  // namespace orvex
