#include "platform/linux/sound/PulseSoundOutput.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cmath>
#include <functional>

namespace orvex {
namespace {

// How long the server may take to accept the connection or answer one request.
constexpr std::chrono::seconds kAnswerTimeout{5};

// One connection to the sound server on a main loop of its own, driven by the calling thread.
class PulseConnection {
  public:
    PulseConnection(const std::optional<std::string>& server, const std::string& what)
        : what_(what) {
        try {
            connect(server);
        } catch (...) {
            release();
            throw;
        }
    }
    ~PulseConnection() { release(); }
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    pa_context* context() const { return context_; }

    // Waits until the operation `op` has ended, then releases it.
    void wait(pa_operation* op) {
        if (op == nullptr) {
            fail(pa_strerror(pa_context_errno(context_)));
        }
        try {
            runUntil([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
        } catch (...) {
            pa_operation_cancel(op);
            pa_operation_unref(op);
            throw;
        }
        const bool finished = pa_operation_get_state(op) == PA_OPERATION_DONE;
        pa_operation_unref(op);
        if (!finished) {
            fail(pa_strerror(pa_context_errno(context_)));
        }
    }

    [[noreturn]] void fail(const std::string& reason) const {
        throw SoundOutputError(what_ + ": " + reason);
    }

    // The default output's name, as the server's settings have it.
    std::string defaultSink() {
        std::string name;
        wait(pa_context_get_server_info(
            context_,
            [](pa_context*, const pa_server_info* info, void* out) {
                if (info != nullptr && info->default_sink_name != nullptr) {
                    *static_cast<std::string*>(out) = info->default_sink_name;
                }
            },
            &name));
        if (name.empty()) {
            fail("the sound server has no output device");
        }
        return name;
    }

  private:
    void connect(const std::optional<std::string>& server) {
        loop_ = pa_mainloop_new();
        context_ = pa_context_new(pa_mainloop_get_api(loop_), "Orvex");
        if (context_ == nullptr) {
            fail("the sound library cannot start");
        }
        if (pa_context_connect(context_, server ? server->c_str() : nullptr, PA_CONTEXT_NOAUTOSPAWN,
                               nullptr) < 0) {
            fail(reachFailure());
        }
        runUntil([this] {
            const pa_context_state_t state = pa_context_get_state(context_);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
            fail(reachFailure());
        }
    }

    void release() {
        if (context_ != nullptr) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
        if (loop_ != nullptr) {
            pa_mainloop_free(loop_);
            loop_ = nullptr;
        }
    }

    std::string reachFailure() const {
        return "the sound server cannot be reached (" +
               std::string(pa_strerror(pa_context_errno(context_))) + ")";
    }

    void runUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                fail("the sound server did not answer");
            }
            // A short poll, so that a silent server meets the deadline.
            if (pa_mainloop_prepare(loop_, 100'000) < 0 || pa_mainloop_poll(loop_) < 0 ||
                pa_mainloop_dispatch(loop_) < 0) {
                fail("the connection to the sound server failed");
            }
        }
    }

    std::string what_;
    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

struct SinkList {
    std::string defaultName;
    std::vector<AudioOutputDevice> devices;
};

void addSink(pa_context*, const pa_sink_info* info, int eol, void* out) {
    if (eol != 0 || info == nullptr) {
        return;
    }
    auto& list = *static_cast<SinkList*>(out);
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
                          pa_cvolume_set(&volume, channels == 0 ? 1 : channels,
                                         pa_volume_t(std::lround(level * PA_VOLUME_NORM)));
                          return pa_context_set_sink_volume_by_name(
                              connection.context(), sink.c_str(), &volume, done, accepted);
                      });
}

void PulseSoundOutput::setMuted(bool muted) {
    changeDefaultSink(server_, muted ? "The sound cannot be muted" : "The sound cannot be unmuted",
                      [&](PulseConnection& connection, const std::string& sink,
                          pa_context_success_cb_t done, void* accepted) {
                          return pa_context_set_sink_mute_by_name(
                              connection.context(), sink.c_str(), muted ? 1 : 0, done, accepted);
                      });
}

}  // namespace orvex
