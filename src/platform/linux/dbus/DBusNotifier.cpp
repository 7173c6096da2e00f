/*
 * Sends each notification as one blocking call on the posting thread, over a connection whose own
 * thread is not started, and turns a missing bus or a failed call into a NotifierError.
 */
#include "platform/linux/dbus/DBusNotifier.h"

#include <systemd/sd-bus.h>

#include <memory>

#include "platform/linux/dbus/BusConnection.h"

namespace orvex {
namespace {

// Five seconds.
constexpr uint64_t kCallTimeoutMicroseconds = 5'000'000;

}  // namespace

void DBusNotifier::post(const NotificationRequest& request) {
    std::unique_ptr<BusConnection> connection;
    try {
        connection = std::make_unique<BusConnection>(BusConnection::Bus::session, busAddress_);
    } catch (const BusConnectionError& error) {
        throw NotifierError(std::string("Notifications cannot be shown: ") + error.what());
    }
    sd_bus* bus = connection->bus();
    sd_bus_set_method_call_timeout(bus, kCallTimeoutMicroseconds);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // In the call below 0u replaces no earlier notification, the two zeros after the body are the
    // lengths of the empty actions and hints arrays, and -1 leaves the expiry to the server.
    sd_bus_message* reply = nullptr;
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout).
    const int result = sd_bus_call_method(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "Notify", &error, &reply, "susssasa{sv}i", "Orvex", 0u, "",
        request.title.c_str(), request.body.c_str(), 0, 0, -1);
    // Copied out first, because freeing the error frees its message.
    const std::string failure = result < 0 ? busErrorText(result, &error) : "";
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    if (result < 0) {
        throw NotifierError("Notifications cannot be shown: " + failure);
    }
}

}  // namespace orvex
