#pragma once

#include <stdexcept>
#include <string>

namespace orvex {

// A notification could not be shown (no notification service in the session, or it refused).
class NotifierError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct NotificationRequest {
    std::string title{};
    std::string body{};
    bool operator==(const NotificationRequest&) const = default;
};

// Shows passing notifications of the desktop, the kind that needs no answer. Safe from any
// thread; post() returns once the session has taken the notification, and throws NotifierError
// when it cannot.
class Notifier {
  public:
    virtual ~Notifier() = default;

    virtual void post(const NotificationRequest& request) = 0;
};

}  // namespace orvex
