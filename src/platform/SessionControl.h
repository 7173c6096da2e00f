#pragma once

#include <stdexcept>
#include <string>

namespace orvex {

// The session manager refused or could not be reached.
class SessionControlError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The user's login session: lock its screen, put the machine to sleep, end the session. Safe from
// any thread; each call returns once the session manager has taken the request and throws
// SessionControlError when it refuses.
class SessionControl {
  public:
    virtual ~SessionControl() = default;

    virtual void lockScreen() = 0;
    virtual void suspend() = 0;
    virtual void logOut() = 0;
};

}  // namespace orvex
