#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace orvex {

// A sound could not be played (no sound server, an unknown theme sound, an unreadable file).
class SoundPlayerError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct SoundRequest {
    enum class Kind { file, themeSound, beep };
    Kind kind = Kind::beep;
    // The file's absolute path, or the theme sound's name ("complete", "bell",
    // "message-new-instant"); empty for a beep.
    std::string name{};
    bool operator==(const SoundRequest&) const = default;
};

// Plays short sounds through the session's sound server. Safe from any thread; play() returns
// once the sound has started and throws SoundPlayerError when it cannot start.
class SoundPlayer {
  public:
    virtual ~SoundPlayer() = default;

    virtual void play(const SoundRequest& request) = 0;
};

}  // namespace orvex
