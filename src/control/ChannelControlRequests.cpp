#include "control/ChannelControlRequests.h"

#include "channels/ChannelManager.h"

namespace orvex {

nlohmann::json channelReloadFields(const ChannelReload& reload) {
    return {{"problems", reload.problems},
            {"restarted", reload.restarted},
            {"unreadable", reload.unreadable}};
}

}  // namespace orvex
