#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "support/PipedProcess.h"

namespace orvex::testing {

// A dbus-daemon of the test's own, standing in for the system or the session bus, so that fake
// services (logind, a notification server) can own their real names without touching the
// machine's buses. The daemon ends with the object.
class PrivateBus {
  public:
    static bool isInstalled() { return std::filesystem::exists("/usr/bin/dbus-daemon"); }

    PrivateBus()
        : daemon_(std::make_unique<PipedProcess>(
              "/usr/bin/dbus-daemon",
              std::vector<std::string>{"--config-file=" ORVEX_TEST_BUS_CONFIG, "--nofork",
                                       "--print-address=1"},
              std::map<std::string, std::string>{})) {
        const auto line = daemon_->readStdoutLine(std::chrono::seconds(10));
        if (!line || line->empty()) {
            throw std::runtime_error("dbus-daemon did not start");
        }
        address_ = *line;
    }

    const std::string& address() const { return address_; }

  private:
    std::unique_ptr<PipedProcess> daemon_;
    std::string address_;
};

}  // namespace orvex::testing
