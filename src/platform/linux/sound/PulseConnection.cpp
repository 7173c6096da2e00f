/*
 * Makes PulseAudio's asynchronous client calls look synchronous. A request returns an operation,
 * and wait() turns the private loop until that operation ends, with the callbacks running inside
 * the loop on the calling thread. Every wait goes through runUntil(), and each failure through
 * fail(), which throws.
 */
#include "platform/linux/sound/PulseConnection.h"

#include <pulse/pulseaudio.h>

#include <chrono>

#include "platform/SoundOutput.h"

namespace orvex {
namespace {

// How long the server may take to accept the connection or answer one request.
constexpr std::chrono::seconds kAnswerTimeout{5};

}  // namespace

PulseConnection::PulseConnection(const std::optional<std::string>& server, const std::string& what)
    : what_(what) {
    try {
        connect(server);
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the loop and
        // context are released here.
        release();
        throw;
    }
}

PulseConnection::~PulseConnection() {
    release();
}

void PulseConnection::wait(pa_operation* op) {
    // No operation means the request could not even be issued; the context holds the error.
    if (op == nullptr) {
        fail(pa_strerror(pa_context_errno(context_)));
    }
    try {
        waitUntil([op] { return pa_operation_get_state(op) != PA_OPERATION_RUNNING; });
    } catch (...) {
        // Cancelling keeps the callback from running later with a pointer to the caller's local
        // variables, which are gone once the exception has passed.
        pa_operation_cancel(op);
        pa_operation_unref(op);
        throw;
    }
    // An operation can also end by being cancelled, for instance when the connection drops; its
    // results are then not to be used.
    const bool finished = pa_operation_get_state(op) == PA_OPERATION_DONE;
    pa_operation_unref(op);
    if (!finished) {
        fail(pa_strerror(pa_context_errno(context_)));
    }
}

void PulseConnection::fail(const std::string& reason) const {
    throw SoundOutputError(what_ + ": " + reason);
}

PulseConnection::Defaults PulseConnection::defaults() {
    Defaults names;
    wait(pa_context_get_server_info(
        context_,
        [](pa_context*, const pa_server_info* info, void* out) {
            auto& names = *static_cast<Defaults*>(out);
            // The strings belong to the library and last only for the callback, so they are
            // copied. A null info leaves both names empty.
            if (info != nullptr && info->default_sink_name != nullptr) {
                names.sink = info->default_sink_name;
            }
            if (info != nullptr && info->default_source_name != nullptr) {
                names.source = info->default_source_name;
            }
        },
        &names));
    return names;
}

std::string PulseConnection::defaultSink() {
    std::string name = defaults().sink;
    if (name.empty()) {
        fail("the sound server has no output device");
    }
    return name;
}

void PulseConnection::connect(const std::optional<std::string>& server) {
    loop_ = pa_mainloop_new();
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "Orvex");
    if (context_ == nullptr) {
        fail("the sound library cannot start");
    }
    if (pa_context_connect(context_, server ? server->c_str() : nullptr, PA_CONTEXT_NOAUTOSPAWN,
                           nullptr) < 0) {
        fail(reachFailure());
    }
    waitUntil([this] {
        const pa_context_state_t state = pa_context_get_state(context_);
        // Connecting passes through several good states before ready; a failed or terminated
        // context ends the wait at once instead of using up the timeout.
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
        fail(reachFailure());
    }
}

void PulseConnection::release() {
    // The context goes first, because it works through the loop's API. Clearing the pointers makes
    // a second call harmless.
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

std::string PulseConnection::reachFailure() const {
    return "the sound server cannot be reached (" +
           std::string(pa_strerror(pa_context_errno(context_))) + ")";
}

void PulseConnection::waitUntil(const std::function<bool()>& done) {
    if (!runUntil(done, std::chrono::steady_clock::now() + kAnswerTimeout)) {
        fail("the sound server did not answer");
    }
}

bool PulseConnection::runUntil(const std::function<bool()>& done,
                               std::chrono::steady_clock::time_point deadline) {
    // The condition is tested before the deadline, so a result that is already there counts even
    // when time has run out.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // A short poll, so that a silent server meets the deadline.
        if (pa_mainloop_prepare(loop_, 100'000) < 0 || pa_mainloop_poll(loop_) < 0 ||
            pa_mainloop_dispatch(loop_) < 0) {
            fail("the connection to the sound server failed");
        }
    }
    return true;
}

}  // namespace orvex
