#pragma once

#include <optional>
#include <string>

#include "platform/FileManager.h"

namespace orvex {

// The file manager through org.freedesktop.FileManager1 on the session bus (Nautilus, Nemo,
// Dolphin, Thunar, Caja and PCManFM answer it, the bus starting them when needed). Each request
// opens its own short connection. Any failure, a session without such a service included, is a
// decline, so that the caller's fallback shows the folder. Safe from any thread.
class FreedesktopFileManager final : public FileManager {
  public:
    // `busAddress` is the session bus's address for tests; the session's own bus when absent.
    explicit FreedesktopFileManager(std::optional<std::string> busAddress = std::nullopt)
        : busAddress_(std::move(busAddress)) {}

    bool show(const std::vector<std::string>& uris, bool reveal) override;

  private:
    std::optional<std::string> busAddress_;
};

}  // namespace orvex
