#pragma once

#include <memory>
#include <nlohmann/json.hpp>

#include "base/RunLoop.h"
#include "control/ControlRequestHandler.h"

namespace orvex {

class ChannelManager;
struct ChannelReload;

// What a reload did to the channels, as the reload request answers it under "channels":
// "problems" (the parts of the settings file left out), "restarted" (the adapters started
// again) and "unreadable" when the file could not be read and the settings in use stayed.
nlohmann::json channelReloadFields(const ChannelReload& reload);

}  // namespace orvex
