/*
 * Answers whether a D-Bus name has an owner by calling NameHasOwner on the bus driver, over one
 * user-bus connection that all copies of the returned function share.
 */
#include "platform/linux/dbus/SessionBusNames.h"

#include <systemd/sd-bus.h>

#include <memory>

namespace orvex {

std::function<bool(const std::string& name)> sessionBusNameOwnerProbe() {
    struct Bus {
        sd_bus* bus = nullptr;
        bool tried = false;
        ~Bus() { sd_bus_flush_close_unref(bus); }
    };
    // std::function needs a copyable callable, so the copies share one Bus, and the last one to go
    // closes it.
    auto shared = std::make_shared<Bus>();
    return [shared](const std::string& name) {
        // Set before the attempt, so a failed open is not tried again and later calls answer false
        // at once.
        if (!shared->tried) {
            shared->tried = true;
            if (sd_bus_open_user(&shared->bus) < 0) {
                shared->bus = nullptr;
            }
        }
        if (shared->bus == nullptr) {
            return false;
        }
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int owned = 0;
        const bool asked =
            sd_bus_call_method(shared->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s",
                               name.c_str()) >= 0 &&
            sd_bus_message_read(reply, "b", &owned) >= 0;
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        return asked && owned != 0;
    };
}

}  // namespace orvex
