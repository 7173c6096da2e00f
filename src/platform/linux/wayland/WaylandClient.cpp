/*
 * Opens a connection and binds the first seat and the wanted globals within one roundtrip. During
 * it the registry calls announce for each global, which fills seat_ and globals_; what is still
 * absent afterwards becomes an exception. Both the destructor and a failing constructor give
 * everything back through release.
 */
#include "platform/linux/wayland/WaylandClient.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "platform/linux/wayland/WaylandDisplay.h"

namespace orvex::wayland {

WaylandClient::WaylandClient(const std::string& display, const std::vector<Wanted>& interfaces)
    : wanted_(interfaces) {
    std::string why;
    display_ = connectWaylandDisplay(display, why);
    if (display_ == nullptr) {
        throw std::runtime_error(why);
    }
    // Static because libwayland keeps the pointer to the listener rather than a copy.
    static const wl_registry_listener listener = {&WaylandClient::announce,
                                                  &WaylandClient::withdraw};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
    wl_display_roundtrip(display_);
    std::string missing;
    for (const Wanted& wanted : wanted_) {
        if (!globals_.contains(wanted.interface)) {
            missing += (missing.empty() ? "" : ", ") + std::string(wanted.interface->name);
        }
    }
    if (seat_ == nullptr || !missing.empty()) {
        // Worded before release, which clears seat_ and would turn each message into "no seat".
        // The explicit release is needed because a constructor that throws gets no destructor
        // call.
        const std::string why = seat_ == nullptr ? std::string("no seat") : "none of " + missing;
        release();
        throw MissingGlobals("the compositor offers " + why);
    }
}

WaylandClient::~WaylandClient() {
    release();
}

void WaylandClient::release() {
    for (auto& [interface, proxy] : globals_) {
        wl_proxy_destroy(proxy);
    }
    globals_.clear();
    if (seat_ != nullptr) {
        wl_seat_destroy(seat_);
        seat_ = nullptr;
    }
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
        registry_ = nullptr;
    }
    if (display_ != nullptr) {
        // Sends what is still queued, such as destroy requests from the objects made on this
        // connection, before it closes.
        wl_display_flush(display_);
        wl_display_disconnect(display_);
        display_ = nullptr;
    }
}

void WaylandClient::announce(void* data, wl_registry* registry, uint32_t name,
                             const char* interface, uint32_t version) {
    auto* client = static_cast<WaylandClient*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0) {
        if (client->seat_ == nullptr) {
            client->seat_ =
                static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        }
        return;
    }
    for (const Wanted& wanted : client->wanted_) {
        if (std::strcmp(interface, wanted.interface->name) == 0 &&
            !client->globals_.contains(wanted.interface)) {
            // Binding above the announced version is a protocol error: announced 1 and wanted 2
            // binds 1, announced 5 and wanted 2 binds 2. Of several globals with one interface the
            // first is kept.
            client->globals_[wanted.interface] = static_cast<wl_proxy*>(wl_registry_bind(
                registry, name, wanted.interface, std::min(version, wanted.highestVersion)));
        }
    }
}

// Must exist though it does nothing, as libwayland aborts on an event whose listener entry is
// null.
void WaylandClient::withdraw(void*, wl_registry*, uint32_t) {}

}  // namespace orvex::wayland
