/*
 * Releases portal messages and builds the token and object path that tie a portal request to its
 * answer.
 */
#include "platform/linux/gnome/PortalRequests.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>

namespace orvex::gnome {

BusMessage::~BusMessage() {
    sd_bus_message_unref(value);
}

// Raises the caller's counter in place: process 4242 with a counter at 0 gets "orvex4242_1".
std::string portalRequestToken(unsigned& requests) {
    return "orvex" + std::to_string(::getpid()) + "_" + std::to_string(++requests);
}

// The portal derives the path from the connection's unique name without its colon and with dots as
// underscores: ":1.42" becomes "1_42", giving ".../request/1_42/<token>".
std::string portalRequestPath(sd_bus* bus, const std::string& token) {
    const char* unique = nullptr;
    sd_bus_get_unique_name(bus, &unique);
    std::string sender = unique != nullptr ? unique + 1 : "";
    std::replace(sender.begin(), sender.end(), '.', '_');
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

}  // namespace orvex::gnome
