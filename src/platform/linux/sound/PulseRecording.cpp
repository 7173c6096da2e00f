/*
 * Records by letting libpulse push blocks into a local Capture while the caller waits on the
 * connection. recordDefaultInput creates the stream, installs takeSamples as its read callback,
 * connects it to the default input and waits for it to be ready. It then keeps the connection
 * running until enough samples, a stop, a stream failure or the deadline ends the wait. The
 * surplus is trimmed and the samples are moved out, after which StreamRelease takes the stream
 * down.
 */
#include "platform/linux/sound/PulseRecording.h"

#include <pulse/pulseaudio.h>

#include <cstring>
#include <memory>

#include "platform/linux/sound/PulseConnection.h"

namespace orvex {
namespace {

struct Capture {
    RecordedAudio audio;
    size_t wanted = 0;
};

// A successful peek has to be paired with a drop, but a peek of size 0 found nothing to drop, so
// the function returns at once.
void takeSamples(pa_stream* stream, size_t, void* out) {
    auto& capture = *static_cast<Capture*>(out);
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        size_t size = 0;
        if (pa_stream_peek(stream, &data, &size) < 0 || size == 0) {
            return;
        }
        // A hole (no data) is audio the server lost; it is left out rather than made up.
        if (data != nullptr) {
            auto& samples = capture.audio.samples;
            const size_t start = samples.size();
            samples.resize(start + size / sizeof(int16_t));
            // The division rounds down to whole samples, so 3201 bytes would give 1600 samples and
            // leave the odd byte out. The vector is grown first, as memcpy needs the room to
            // exist.
            std::memcpy(samples.data() + start, data, size / sizeof(int16_t) * sizeof(int16_t));
            ++capture.audio.bufferCount;
        }
        // Holes are dropped too; without this the next peek would return the same block and the
        // loop would not end.
        pa_stream_drop(stream);
    }
}

// The Capture is declared after the stream and so is destroyed before it. The callback that points
// to it is therefore detached before the disconnect.
struct StreamRelease {
    void operator()(pa_stream* stream) const {
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        if (pa_stream_get_state(stream) != PA_STREAM_UNCONNECTED) {
            pa_stream_disconnect(stream);
        }
        pa_stream_unref(stream);
    }
};

}  // namespace

RecordedAudio recordDefaultInput(PulseConnection& connection, int sampleRate,
                                 std::chrono::steady_clock::duration length, std::stop_token stop) {
    const pa_sample_spec format{PA_SAMPLE_S16LE, uint32_t(sampleRate), 1};
    std::unique_ptr<pa_stream, StreamRelease> stream(
        pa_stream_new(connection.context(), "listen", &format, nullptr));
    if (!stream) {
        connection.fail(pa_strerror(pa_context_errno(connection.context())));
    }
    Capture capture;
    // Half a second at 16000 Hz makes 8000 samples.
    capture.wanted = size_t(std::chrono::duration<double>(length).count() * sampleRate);
    pa_stream_set_read_callback(stream.get(), &takeSamples, &capture);
    // Blocks of a tenth of a second, so that samples arrive as they are recorded rather than in
    // the server's much larger default fragments.
    pa_buffer_attr attributes;
    // Setting all bits makes each field the value that libpulse reads as "server's choice"; only
    // fragsize is then chosen here, 3200 bytes at 16000 Hz.
    std::memset(&attributes, 0xff, sizeof attributes);
    attributes.fragsize = uint32_t(sampleRate / 10 * sizeof(int16_t));
    if (pa_stream_connect_record(stream.get(), nullptr, &attributes, PA_STREAM_ADJUST_LATENCY) <
        0) {
        connection.fail(pa_strerror(pa_context_errno(connection.context())));
    }
    connection.waitUntil([&stream] {
        const pa_stream_state_t state = pa_stream_get_state(stream.get());
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
    });
    if (pa_stream_get_state(stream.get()) != PA_STREAM_READY) {
        connection.fail("the sound server has no input to record from (" +
                        std::string(pa_strerror(pa_context_errno(connection.context()))) + ")");
    }
    connection.runUntil(
        [&] {
            return capture.audio.samples.size() >= capture.wanted || stop.stop_requested() ||
                   !PA_STREAM_IS_GOOD(pa_stream_get_state(stream.get()));
        },
        std::chrono::steady_clock::now() + length);
    // Blocks arrive whole, so the last one can overshoot the wanted count.
    if (capture.audio.samples.size() > capture.wanted) {
        capture.audio.samples.resize(capture.wanted);
    }
    // A member of a local is not moved implicitly, so without std::move the samples would be
    // copied.
    return std::move(capture.audio);
}

}  // namespace orvex
