#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace orvex {

// The network manager cannot be reached or refused the request.
class NetworkControlError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct WifiJoinRequest {
    std::string ssid{};
    std::optional<std::string> password{};  // WPA passphrase; an open network without it
    bool hidden = false;                    // the network does not announce itself
};

// Changes the machine's network connections through its network manager. Safe from any thread;
// each call returns once the manager has taken the request (joining goes on after that) and
// throws NetworkControlError with the manager's reason.
class NetworkControl {
  public:
    virtual ~NetworkControl() = default;

    virtual void setWifiEnabled(bool enabled) = 0;
    virtual void joinWifi(const WifiJoinRequest& request) = 0;
};

}  // namespace orvex
