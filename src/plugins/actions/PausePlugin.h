#pragma once

#include <cstdint>
#include <string_view>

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

// Waits before the next step, on a timer of the main loop, so that no thread is held while it
// waits; a stop of the run ends the wait at once.
class PausePlugin final : public ActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::pause;
    static constexpr std::string_view actionTypeParameter = "actionType";
    // Seconds of a fixed delay.
    static constexpr std::string_view secondsParameter = "seconds";

    // The pause's kind: the integer reading of "actionType", or a fixed delay when it has none.
    static int64_t resolvedActionType(const Parameters& params);

    void start(const Parameters& params, const ActionContext& context,
               ActionCompletion completion) override;
};

}  // namespace orvex
