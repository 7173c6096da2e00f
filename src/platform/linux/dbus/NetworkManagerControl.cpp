/*
 * Switches Wi-Fi and joins networks through blocking NetworkManager calls on the system bus. Both
 * requests are passed as callbacks to one helper, which owns the connection, the timeout and the
 * error, and turns a negative result into a NetworkControlError. Joining builds a nested settings
 * message step by step; a step runs only while the result so far is not negative, so the first
 * failure is the one reported.
 */
#include "platform/linux/dbus/NetworkManagerControl.h"

#include <systemd/sd-bus.h>

#include <functional>
#include <memory>

#include "platform/linux/dbus/BusConnection.h"

namespace orvex {
namespace {

constexpr const char* kService = "org.freedesktop.NetworkManager";
constexpr const char* kPath = "/org/freedesktop/NetworkManager";
// Twenty-five seconds.
constexpr uint64_t kCallTimeoutMicroseconds = 25'000'000;

// Runs `request` on a new connection to the system bus and turns any failure into the error
// "`what`: reason".
void withNetworkManager(const std::optional<std::string>& address, const std::string& what,
                        const std::function<int(sd_bus*, sd_bus_error*)>& request) {
    std::unique_ptr<BusConnection> connection;
    try {
        connection = std::make_unique<BusConnection>(BusConnection::Bus::system, address);
    } catch (const BusConnectionError& error) {
        throw NetworkControlError(what + ": " + error.what());
    }
    sd_bus* bus = connection->bus();
    sd_bus_set_method_call_timeout(bus, kCallTimeoutMicroseconds);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // The connection's thread is not started, so the callback may use the bus directly on the
    // caller's thread.
    const int result = request(bus, &error);
    std::string failure;
    if (result < 0) {
        // The bus itself answers with this error when nobody owns the service name, so it gets a
        // plainer text than the bus's own.
        failure = sd_bus_error_has_name(&error, SD_BUS_ERROR_SERVICE_UNKNOWN)
                      ? "NetworkManager is not running on this machine"
                      : busErrorText(result, &error);
    }
    sd_bus_error_free(&error);
    if (result < 0) {
        throw NetworkControlError(what + ": " + failure);
    }
}

// Appends one {sv} entry of a settings group whose value is text.
int appendText(sd_bus_message* m, const char* key, const std::string& value) {
    // The variant needs a type string of its own: "{sv}" consumes the key, then "s" announces the
    // value.
    return sd_bus_message_append(m, "{sv}", key, "s", value.c_str());
}

// The profile NetworkManager's AddAndActivateConnection takes: a{sa{sv}}, groups of settings.
int appendProfile(sd_bus_message* m, const WifiJoinRequest& request) {
    // `r` is shared with the lambda below: once it is negative, later groups append nothing and
    // the failure reaches the caller unchanged.
    int r = sd_bus_message_open_container(m, 'a', "{sa{sv}}");
    // Appends one outer entry, the group's name with its own dictionary, such as "connection"
    // holding "type" and "id". `entries` fills that dictionary and must close whatever it opens,
    // because the containers are closed innermost first.
    auto group = [&](const char* name, const std::function<int()>& entries) {
        if (r >= 0)
            r = sd_bus_message_open_container(m, 'e', "sa{sv}");
        if (r >= 0)
            r = sd_bus_message_append(m, "s", name);
        if (r >= 0)
            r = sd_bus_message_open_container(m, 'a', "{sv}");
        if (r >= 0)
            r = entries();
        if (r >= 0)
            r = sd_bus_message_close_container(m);
        if (r >= 0)
            r = sd_bus_message_close_container(m);
    };
    group("connection", [&] {
        const int typed = appendText(m, "type", "802-11-wireless");
        return typed < 0 ? typed : appendText(m, "id", request.ssid);
    });
    group("802-11-wireless", [&] {
        // The network's name is bytes, not text.
        int e = sd_bus_message_open_container(m, 'e', "sv");
        // The entry is opened by hand because its variant holds a byte array, which appendText()
        // cannot write.
        if (e >= 0)
            e = sd_bus_message_append(m, "s", "ssid");
        if (e >= 0)
            e = sd_bus_message_open_container(m, 'v', "ay");
        // The length is passed explicitly, so a zero byte inside the name survives and no
        // terminator is added: a four-letter ASCII name gives four bytes.
        if (e >= 0)
            e = sd_bus_message_append_array(m, 'y', request.ssid.data(), request.ssid.size());
        if (e >= 0)
            e = sd_bus_message_close_container(m);
        if (e >= 0)
            e = sd_bus_message_close_container(m);
        if (e >= 0)
            e = appendText(m, "mode", "infrastructure");
        // Left out rather than sent as false when the network is not hidden.
        if (e >= 0 && request.hidden)
            e = sd_bus_message_append(m, "{sv}", "hidden", "b", 1);
        return e;
    });
    // Without a password the profile has no security group and describes an open network. The test
    // is for presence, so an empty password still adds the group.
    if (request.password) {
        group("802-11-wireless-security", [&] {
            const int e = appendText(m, "key-mgmt", "wpa-psk");
            return e < 0 ? e : appendText(m, "psk", *request.password);
        });
    }
    if (r >= 0)
        r = sd_bus_message_close_container(m);
    return r;
}

}  // namespace

void NetworkManagerControl::setWifiEnabled(bool enabled) {
    withNetworkManager(busAddress_,
                       std::string("Wi-Fi cannot be turned ") + (enabled ? "on" : "off"),
                       [&](sd_bus* bus, sd_bus_error* error) {
                           // A D-Bus boolean travels through the variable arguments as an int.
                           return sd_bus_set_property(bus, kService, kPath, kService,
                                                      "WirelessEnabled", error, "b", int(enabled));
                       });
}

// Returns once NetworkManager has accepted the profile and begun to activate it, which is before
// the link is up; a wrong password can therefore show only later, outside this call.
void NetworkManagerControl::joinWifi(const WifiJoinRequest& request) {
    withNetworkManager(busAddress_, "The Wi-Fi network cannot be joined",
                       [&](sd_bus* bus, sd_bus_error* error) {
                           sd_bus_message* call = nullptr;
                           int r = sd_bus_message_new_method_call(
                               bus, &call, kService, kPath, kService, "AddAndActivateConnection");
                           // The profile holds the password: the message is wiped when it is freed.
                           if (r >= 0)
                               r = sd_bus_message_sensitive(call);
                           if (r >= 0)
                               r = appendProfile(call, request);
                           // "/" for the device and the access point: NetworkManager picks a Wi-Fi
                           // device and the best access point of that name.
                           if (r >= 0)
                               r = sd_bus_message_append(call, "oo", "/", "/");
                           if (r >= 0)
                               r = sd_bus_call(bus, call, 0, error, nullptr);
                           // Reached on success and failure alike, and harmless when the message
                           // was never created. If building it failed, `error` is still empty and
                           // the text comes from the errno in `r`.
                           sd_bus_message_unref(call);
                           return r;
                       });
}

}  // namespace orvex
