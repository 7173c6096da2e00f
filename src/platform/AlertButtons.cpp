#include "platform/AlertButtons.h"

#include <algorithm>

#include "base/SystemLog.h"

namespace orvex {

std::optional<size_t> cancelButtonIndex(const AlertRequest& request) {
    const auto& titles = request.buttonTitles;
    const auto cancel = std::find(titles.begin(), titles.end(), "Cancel");
    if (cancel != titles.end()) {
        return static_cast<size_t>(cancel - titles.begin());
    }
    if (titles.size() >= 2) {
        return titles.size() - 1;
    }
    return std::nullopt;
}

AlertResponse answerUnseen(const AlertRequest& request, const std::string& reason) {
    const AlertResponse answer{cancelButtonIndex(request)};
    SystemLog::write("Alerts",
                     "“" + request.messageText + "” answered " +
                         (answer.buttonIndex ? "“" + request.buttonTitles[*answer.buttonIndex] + "”"
                                             : std::string("without a button")) +
                         " unseen: " + reason);
    return answer;
}

}  // namespace orvex
