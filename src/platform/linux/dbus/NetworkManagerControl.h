#pragma once

#include <optional>
#include <string>

#include "platform/NetworkControl.h"

namespace orvex {

// Wi-Fi through NetworkManager on the system bus: its "WirelessEnabled" switch, and a new
// connection profile for a network that is joined (NetworkManager picks the device and keeps the
// profile, so the network is joined again later without the action). Each request opens its own
// short connection; NetworkManager's policy decides what this user may change. Safe from any
// thread.
class NetworkManagerControl final : public NetworkControl {
  public:
    // `busAddress` stands for the system bus in tests.
    explicit NetworkManagerControl(std::optional<std::string> busAddress = std::nullopt)
        : busAddress_(std::move(busAddress)) {}

    void setWifiEnabled(bool enabled) override;
    void joinWifi(const WifiJoinRequest& request) override;

  private:
    std::optional<std::string> busAddress_;
};

}  // namespace orvex
