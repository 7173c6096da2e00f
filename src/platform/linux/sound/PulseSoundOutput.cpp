/*
 * Lists the server's outputs and changes the default one, with a fresh PulseConnection for each
 * call. Both setters go through changeDefaultSink, which looks up the default sink's name, runs
 * the given change on that connection and fails if the server did not accept it. Answers arrive in
 * callbacks that write through a void pointer to locals of the waiting function, so these locals
 * must outlive the wait.
 */
#include "platform/linux/sound/PulseSoundOutput.h"

#include <pulse/pulseaudio.h>

#include <cmath>
#include <functional>

#include "platform/linux/sound/PulseConnection.h"

namespace orvex {
namespace {

// The default's name must be filled in before the listing starts, since addSink compares against
// it to set the default flag.
struct SinkList {
    std::string defaultName;
    std::vector<AudioOutputDevice> devices;
};

// Called once for each sink and then once more with eol set and no info, which ends the list; a
// failed listing also arrives as a nonzero eol.
void addSink(pa_context*, const pa_sink_info* info, int eol, void* out) {
    if (eol != 0 || info == nullptr) {
        return;
    }
    auto& list = *static_cast<SinkList*>(out);
    // The loudest channel stands for the whole sink, so 32768 of PA_VOLUME_NORM's 65536 gives 0.5.
    // An amplified sink gives more than 1.
    list.devices.push_back({info->name, info->description ? info->description : info->name,
                            list.defaultName == info->name,
                            double(pa_cvolume_max(&info->volume)) / PA_VOLUME_NORM,
                            info->mute != 0});
}

using SinkChange = std::function<pa_operation*(PulseConnection&, const std::string& sink,
                                               pa_context_success_cb_t, void* accepted)>;

// Applies a change to the default output; the server's answer says whether it took it.
void changeDefaultSink(const std::optional<std::string>& server, const std::string& what,
                       const SinkChange& change) {
    PulseConnection connection(server, what);
    const std::string sink = connection.defaultSink();
    int accepted = 0;
    // The change only starts the operation. `accepted` is written when the answer comes, so it can
    // be read only after this wait, and it stays 0 if no success was reported.
    connection.wait(change(
        connection, sink,
        [](pa_context*, int success, void* out) { *static_cast<int*>(out) = success; }, &accepted));
    if (!accepted) {
        connection.fail(pa_strerror(pa_context_errno(connection.context())));
    }
}

}  // namespace

std::vector<AudioOutputDevice> PulseSoundOutput::devices() const {
    PulseConnection connection(server_, "The audio outputs cannot be listed");
    SinkList list;
    list.defaultName = connection.defaultSink();
    connection.wait(pa_context_get_sink_info_list(connection.context(), &addSink, &list));
    return list.devices;
}

void PulseSoundOutput::setVolume(double level) {
    changeDefaultSink(server_, "The volume cannot be changed",
                      [&](PulseConnection& connection, const std::string& sink,
                          pa_context_success_cb_t done, void* accepted) {
                          // The volume needs as many channels as the sink has, so these are asked
                          // for first. The count stays 0 when the sink is not found, and 1 is used
                          // instead because a pa_cvolume needs at least one channel.
                          uint8_t channels = 0;
                          connection.wait(pa_context_get_sink_info_by_name(
                              connection.context(), sink.c_str(),
                              [](pa_context*, const pa_sink_info* info, int eol, void* out) {
                                  if (eol == 0 && info != nullptr) {
                                      *static_cast<uint8_t*>(out) = info->volume.channels;
                                  }
                              },
                              &channels));
                          // Every channel gets the level, so that no earlier balance is kept.
                          pa_cvolume volume;
                          // A level of 0.5 becomes 32768 and 1.0 becomes PA_VOLUME_NORM, the
                          // unamplified volume.
                          pa_cvolume_set(&volume, channels == 0 ? 1 : channels,
                                         pa_volume_t(std::lround(level * PA_VOLUME_NORM)));
                          return pa_context_set_sink_volume_by_name(
                              connection.context(), sink.c_str(), &volume, done, accepted);
                      });
}

// The mute flag is separate from the volume, so unmuting brings back the level that was set
// before.
void PulseSoundOutput::setMuted(bool muted) {
    changeDefaultSink(server_, muted ? "The sound cannot be muted" : "The sound cannot be unmuted",
                      [&](PulseConnection& connection, const std::string& sink,
                          pa_context_success_cb_t done, void* accepted) {
                          return pa_context_set_sink_mute_by_name(
                              connection.context(), sink.c_str(), muted ? 1 : 0, done, accepted);
                      });
}

}  // namespace orvex
