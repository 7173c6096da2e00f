#pragma once

#include <string_view>

namespace orvex {

// Tells the service manager how the daemon is doing (sd_notify), when it was started as a
// notify service; does nothing otherwise. Safe from any thread.
struct ServiceNotifier {
    // Every service is up: the sockets listen and the engine is built.
    static void ready();
    // The document is being read again; ready() follows.
    static void reloading();
    static void stopping();
    // One line for `systemctl status`.
    static void status(std::string_view text);
};

}  // namespace orvex
