#include "platform/linux/dbus/FreedesktopFileManager.h"

#include <systemd/sd-bus.h>

#include <memory>

#include "platform/linux/dbus/BusConnection.h"

namespace orvex {
namespace {

// Long enough for the bus to start a file manager that was not running.
constexpr uint64_t kCallTimeoutMicroseconds = 10'000'000;

}  // namespace

bool FreedesktopFileManager::show(const std::vector<std::string>& uris, bool reveal) {
    std::unique_ptr<BusConnection> connection;
    try {
        connection = std::make_unique<BusConnection>(BusConnection::Bus::session, busAddress_);
    } catch (const BusConnectionError&) {
        return false;
    }
    sd_bus* bus = connection->bus();
    sd_bus_set_method_call_timeout(bus, kCallTimeoutMicroseconds);
    sd_bus_message* call = nullptr;
    int result = sd_bus_message_new_method_call(
        bus, &call, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", reveal ? "ShowItems" : "ShowFolders");
    if (result >= 0) {
        result = sd_bus_message_open_container(call, 'a', "s");
    }
    for (size_t i = 0; result >= 0 && i < uris.size(); ++i) {
        result = sd_bus_message_append_basic(call, 's', uris[i].c_str());
    }
    if (result >= 0) {
        result = sd_bus_message_close_container(call);
    }
    // No startup notification id: the request does not come from a window of ours.
    if (result >= 0) {
        result = sd_bus_message_append(call, "s", "");
    }
    if (result >= 0) {
        result = sd_bus_call(bus, call, 0, nullptr, nullptr);
    }
    sd_bus_message_unref(call);
    return result >= 0;
}

}  // namespace orvex
