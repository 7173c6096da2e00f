#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace orvex {

// The sound server cannot be reached or refused a change.
class SoundOutputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A place sound can be played: speakers, headphones, a network sink.
struct AudioOutputDevice {
    std::string identifier{};
    std::string name{};
    bool isDefault = false;
    double volume = 0;  // 0 to 1, the loudest channel; above 1 when amplified
    bool muted = false;
    bool operator==(const AudioOutputDevice&) const = default;
};

// The audio outputs of the session's sound server: the ones there are, and the volume and mute of
// the default one, which is where speech and sounds play. Safe from any thread; each call returns
// once the server has answered and throws SoundOutputError when it cannot.
class SoundOutput {
  public:
    virtual ~SoundOutput() = default;

    virtual std::vector<AudioOutputDevice> devices() const = 0;
    // `level` from 0 to 1, applied to every channel of the default output.
    virtual void setVolume(double level) = 0;
    virtual void setMuted(bool muted) = 0;
};

}  // namespace orvex
