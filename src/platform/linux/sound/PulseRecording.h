#pragma once

#include <chrono>
#include <cstdint>
#include <stop_token>
#include <vector>

namespace orvex {

class PulseConnection;

// What came in from an input of the sound server.
struct RecordedAudio {
    std::vector<int16_t> samples;
    // The blocks the server delivered; none when the input stayed silent or stalled.
    int bufferCount = 0;
};

// Records mono 16-bit samples at `sampleRate` from the server's default input until `length` of
// them have come in, `length` has passed (an input that delivers less, or nothing, never holds the
// caller longer), the input fails (what came before is kept), or `stop` is requested. Throws
// SoundOutputError when the server has no input to record from.
RecordedAudio recordDefaultInput(PulseConnection& connection, int sampleRate,
                                 std::chrono::steady_clock::duration length, std::stop_token stop);

}  // namespace orvex
