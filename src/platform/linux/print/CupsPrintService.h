#pragma once

#include <optional>
#include <string>

#include "platform/PrintService.h"

namespace orvex {

// Printing through CUPS: each file goes to the scheduler as one IPP Print-Job request over a
// connection of its own, and the scheduler (or the printer's filters) converts it. Safe from any
// thread; print() blocks its caller until the scheduler has answered.
class CupsPrintService final : public PrintService {
  public:
    // `server` is "host:port" of an IPP server for tests; the scheduler CUPS is configured to use
    // when absent (its local socket, or the server of client.conf or CUPS_SERVER).
    explicit CupsPrintService(std::optional<std::string> server = std::nullopt)
        : server_(std::move(server)) {}

    int print(const PrintRequest& request) override;

  private:
    std::optional<std::string> server_;
};

}  // namespace orvex
