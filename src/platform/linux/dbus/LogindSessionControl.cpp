/*
 * Sends each session request through one helper that opens a system-bus connection, makes a
 * blocking logind call on the caller's thread and reports a missing bus or a refusal as a
 * SessionControlError.
 */
#include "platform/linux/dbus/LogindSessionControl.h"

#include <systemd/sd-bus.h>

#include <memory>

#include "platform/linux/dbus/BusConnection.h"

namespace orvex {
namespace {

constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kOwnSession = "/org/freedesktop/login1/session/auto";
// Ten seconds.
constexpr uint64_t kCallTimeoutMicroseconds = 10'000'000;

}  // namespace

// `what` completes the sentence "The session cannot ...", so it must be a bare verb phrase: "log
// out" gives "The session cannot log out: reason". `withFlag` must match the method's signature,
// one boolean or no arguments, or the call is rejected.
void LogindSessionControl::call(const char* path, const char* interface, const char* method,
                                const char* what, bool withFlag) {
    std::unique_ptr<BusConnection> connection;
    try {
        connection = std::make_unique<BusConnection>(BusConnection::Bus::system, busAddress_);
    } catch (const BusConnectionError& error) {
        throw SessionControlError(std::string("The session cannot ") + what + ": " + error.what());
    }
    sd_bus* bus = connection->bus();
    sd_bus_set_method_call_timeout(bus, kCallTimeoutMicroseconds);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // Suspend takes "interactive": false, so that logind refuses rather than waits for a
    // password prompt nobody sees.
    const int result =
        withFlag
            ? sd_bus_call_method(bus, kService, path, interface, method, &error, nullptr, "b", 0)
            : sd_bus_call_method(bus, kService, path, interface, method, &error, nullptr, "");
    // Taken before the free below, which releases the message text.
    const std::string failure = result < 0 ? busErrorText(result, &error) : "";
    sd_bus_error_free(&error);
    if (result < 0) {
        throw SessionControlError(std::string("The session cannot ") + what + ": " + failure);
    }
}

void LogindSessionControl::lockScreen() {
    call(kOwnSession, "org.freedesktop.login1.Session", "Lock", "lock its screen", false);
}

void LogindSessionControl::suspend() {
    // Suspending concerns the whole machine, so it goes to the manager object rather than to a
    // session, and it is the one request here that takes the flag.
    call("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "Suspend", "suspend", true);
}

void LogindSessionControl::logOut() {
    call(kOwnSession, "org.freedesktop.login1.Session", "Terminate", "log out", false);
}

}  // namespace orvex
