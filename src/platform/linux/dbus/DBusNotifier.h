#pragma once

#include <optional>
#include <string>

#include "platform/Notifier.h"

namespace orvex {

// Notifications through the session's notification server (org.freedesktop.Notifications on the
// session bus). Each post opens its own short connection, since notifications are rare and the
// server may be started on demand by the bus. Safe from any thread; post() blocks its caller for
// at most `callTimeout`.
class DBusNotifier final : public Notifier {
  public:
    // `busAddress` is the session bus's address for tests; the session's own bus when absent.
    explicit DBusNotifier(std::optional<std::string> busAddress = std::nullopt)
        : busAddress_(std::move(busAddress)) {}

    void post(const NotificationRequest& request) override;

  private:
    std::optional<std::string> busAddress_;
};

}  // namespace orvex
