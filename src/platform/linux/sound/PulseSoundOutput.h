#pragma once

#include <optional>
#include <string>

#include "platform/SoundOutput.h"

namespace orvex {

// The outputs of the session's sound server through libpulse, which PulseAudio and PipeWire's
// pulse server both answer. Each call opens its own short connection (no server is started for
// it) and waits at most a few seconds for each answer. Safe from any thread.
class PulseSoundOutput final : public SoundOutput {
  public:
    // `server` is a server address ("unix:/path") for tests; the session's own server when absent.
    explicit PulseSoundOutput(std::optional<std::string> server = std::nullopt)
        : server_(std::move(server)) {}

    std::vector<AudioOutputDevice> devices() const override;
    void setVolume(double level) override;
    void setMuted(bool muted) override;

  private:
    std::optional<std::string> server_;
};

}  // namespace orvex
