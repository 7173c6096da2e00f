#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/SoundPlayer.h"

struct ca_context;

namespace orvex {

// Sounds through libcanberra: theme sounds of the freedesktop sound theme by name, files by path,
// and the theme's "bell" as the beep. One context serves every call, under a lock, and keeps
// playing what it started after play() returned. Safe from any thread.
class CanberraSoundPlayer final : public SoundPlayer {
  public:
    static std::shared_ptr<CanberraSoundPlayer> create();
    ~CanberraSoundPlayer() override;

    void play(const SoundRequest& request) override;
    // Why no sound can play, when the context could not be made.
    std::optional<std::string> unavailableReason() const { return unavailableReason_; }

  private:
    CanberraSoundPlayer() = default;

    std::mutex mutex_;
    ca_context* context_ = nullptr;
    uint32_t nextId_ = 1;
    std::optional<std::string> unavailableReason_;
};

}  // namespace orvex
