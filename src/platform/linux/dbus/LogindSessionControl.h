#pragma once

#include <optional>
#include <string>

#include "platform/SessionControl.h"

namespace orvex {

// The session through logind on the system bus: the caller's own session (logind's "auto"
// session) is locked or terminated, and the machine suspended, each as logind's policy allows
// this user. Every request opens its own short connection. Safe from any thread.
class LogindSessionControl final : public SessionControl {
  public:
    // `busAddress` stands for the system bus in tests.
    explicit LogindSessionControl(std::optional<std::string> busAddress = std::nullopt)
        : busAddress_(std::move(busAddress)) {}

    void lockScreen() override;
    void suspend() override;
    void logOut() override;

  private:
    void call(const char* path, const char* interface, const char* method, const char* what,
              bool withFlag);

    std::optional<std::string> busAddress_;
};

}  // namespace orvex
