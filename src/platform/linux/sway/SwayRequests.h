#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/linux/sway/SwayIpcMessage.h"

namespace orvex::sway {

class SwayIpcConnection;

// Requests to sway from any thread, one at a time over one connection, which is opened again on
// the next request once sway went away and came back at the same socket.
class SwayRequests {
  public:
    explicit SwayRequests(std::string socketPath);
    ~SwayRequests();

    // The reply's payload. Throws SwayIpcError when sway does not answer.
    std::string request(SwayMessageType type, std::string_view payload = {});
    // Runs sway commands ("[con_id=5] focus"); whether sway carried out every one. Throws
    // SwayIpcError when sway does not answer.
    bool run(const std::string& commands);

    const std::string& socketPath() const { return socketPath_; }

  private:
    std::string socketPath_;
    std::mutex mutex_;
    std::unique_ptr<SwayIpcConnection> connection_;
};

}  // namespace orvex::sway
