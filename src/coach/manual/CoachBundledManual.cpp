#include "coach/manual/CoachBundledManual.h"

#include "coach/CoachText.h"
#include "coach/manual/CoachManualCache.h"

namespace orvex::CoachBundledManual {

std::string text() {
    return {};
}

bool isCompleteManual(const std::string& text) {
    return text.size() >= CoachManualCache::kShortestManual && !CoachText::trimmed(text).empty();
}

}  // namespace orvex::CoachBundledManual
