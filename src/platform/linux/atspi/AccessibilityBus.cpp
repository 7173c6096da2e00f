#include "platform/linux/atspi/AccessibilityBus.h"

#include <systemd/sd-bus.h>

namespace orvex {

std::optional<std::string> accessibilityBusProblem(
    const std::optional<std::string>& sessionBusAddress) {
    sd_bus* session = nullptr;
    const bool opened =
        sessionBusAddress ? sd_bus_new(&session) >= 0 &&
                                sd_bus_set_address(session, sessionBusAddress->c_str()) >= 0 &&
                                sd_bus_set_bus_client(session, 1) >= 0 && sd_bus_start(session) >= 0
                          : sd_bus_open_user(&session) >= 0;
    if (!opened) {
        sd_bus_unref(session);
        return "no session bus to ask for the accessibility bus";
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    std::optional<std::string> problem;
    const char* address = nullptr;
    if (sd_bus_call_method(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                           &error, &reply, "") < 0 ||
        sd_bus_message_read(reply, "s", &address) < 0 || address == nullptr || *address == '\0') {
        problem = std::string("the session bus names no accessibility bus") +
                  (error.message != nullptr ? std::string(" (") + error.message + ")" : "");
    } else {
        sd_bus* a11y = nullptr;
        if (sd_bus_new(&a11y) < 0 || sd_bus_set_address(a11y, address) < 0 ||
            sd_bus_set_bus_client(a11y, 1) < 0 || sd_bus_start(a11y) < 0) {
            problem = std::string("the accessibility bus at ") + address + " does not answer";
        }
        sd_bus_unref(a11y);
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_unref(session);
    return problem;
}

}  // namespace orvex
