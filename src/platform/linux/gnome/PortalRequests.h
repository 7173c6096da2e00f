#pragma once

#include <string>

struct sd_bus;
struct sd_bus_message;

namespace orvex::gnome {

// What every call to the desktop's portal shares: its names on the session bus, and the request
// object on which it answers a call made with a token.
inline constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
inline constexpr const char* kPortalRequest = "org.freedesktop.portal.Request";

// An sd-bus message released when it goes.
struct BusMessage {
    sd_bus_message* value = nullptr;
    BusMessage() = default;
    BusMessage(const BusMessage&) = delete;
    BusMessage& operator=(const BusMessage&) = delete;
    ~BusMessage();
};

// A token no other request of this process uses: its id and the count of requests made so far.
std::string portalRequestToken(unsigned& requests);
// Where the portal answers this connection's request made with `token`: known ahead, so that the
// match for the answer is in place before the request goes out.
std::string portalRequestPath(sd_bus* bus, const std::string& token);

}  // namespace orvex::gnome
